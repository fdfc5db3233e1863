#pragma once
// The product table: one row per product index. A new product is a row here, not a new branch.
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>

namespace products {

// The field side: products of one family share windows, project files and image layouts.
enum class Family {
    CAN,
    DeviceNetMaster,
    DeviceNetSlave,
    ProfibusSlave,
    ModbusMaster,
    ModbusSlave,
    J1939,
    Nmea2000,
    CANopen,
    Serial,
    MBus,
    ModbusTcpMaster,
    ModbusTcpSlave,
    EtherNetIP,
    SnmpAgent,  // the PROFINET slave beside an SNMP agent (product 20)
    DMX,
    Ethernet,
};
inline constexpr int kFamilyCount = int(Family::Ethernet) + 1;

enum class EthernetSide { Profinet, SnmpAgent };
enum class Edition { Maker, Oem };

// Where the SNMP map type comes from.
enum class SnmpMapType {
    None,    // the product has no SNMP_MapType
    Chosen,  // the user's choice, saved as SNMP_MapType in ParGen.xml
    Fixed,   // always 1, whatever the file says
};

inline constexpr int kTitlePointSize = 24;
inline constexpr int kSnmpPrivacyLength = 16;

struct ProductRow {
    int index;
    Family family;
    EthernetSide side = EthernetSide::Profinet;
    Edition edition = Edition::Maker;
    SnmpMapType snmpMapType = SnmpMapType::None;
    bool tunnelPort = false;  // the Ethernet side listens on a tunnelling port (2000 by default)
    int titlePointSize = kTitlePointSize;  // the software code in the dialogs' titles
    // The row whose code, version and device code the new-version check uses; -1: this one. The
    // maker's server knows the OEM editions only under the product they are built on.
    int versionCheckAs = -1;
    const char* SW_Code;
    const char* SW_Desc;
    const char* SW_Version;
    const char* Device_Code = "";
    const char* Document_Code = "";
    // Capabilities; new fields go at the end.
    bool modbusPolls = false;     // its process data can carry the Modbus polls (an enable and an address)
    bool diagnosticRow = false;   // a diagnostic area in the PROFINET data (an enable and an address)
    bool nodeGuarding = false;    // guards and restarts the CANopen nodes
    bool snmpConversion = false;  // SNMP entries carry a data conversion (float / int)
    uint16_t productId = 0;       // the ID the device reports and its GSDML file and update job name; 0: none
    int applicationPort = 0;      // the port of the device's application, in its blocks and its update job
    bool newBootLoader = false;   // the boot loader with the addresses at 0x07xxx: its own update job
    const char* oemName = nullptr;  // the OEM customer's name in captions and the updater's title
    const char* updater = "Ferrolift";  // the program that flashes the job file
    bool oemSite = false;         // the OEM edition links to its customer's site, whose address heads the updater's title
    // settings window facts
    bool byteCounts = false;       // the main box sets both PROFINET data sizes ("Number Byte IN" and "Number Byte Out")
    bool canopenCommands = false;  // the PROFINET data carries a CANopen command, a status byte, a sync time-out
                                   // and the value of a missing node
    bool mapTypeRow = false;       // the SNMP agent's map type is chosen in the window; without the row it is dynamic
    int snmpPrivacyLength = kSnmpPrivacyLength;  // the longest SNMPv3 privacy pass phrase the main box takes (twice that in hex)
    // wizard, compiler and editor facts
    bool snmpTablesAlways = false;  // the image takes the SNMP tables from SNMP_Trap.xml whatever SNMP_MapType says
    bool ignoresOnCommand = false;  // the agent has no "on command" trigger: the image leaves On_Command out
    bool hidesOnCmd = false;        // the SNMP table editor hides the read grid's "On CMD" column
    bool noSnmpTables = false;      // an SNMP agent that carries no SNMP tables, so its wizard has no SNMP steps
    // The edition opens the projects its customer delivers: no New step and none of its family's table steps.
    bool openOnly = false;
    bool noGsdmlWriter = false;     // a PROFINET device without a GSDML file, so its wizard has no PROFINET XML step
    bool ownGsdmlName = false;      // an OEM edition whose GSDML file is named after its own firm and software code
    bool tunnelPortUnchecked = false;  // the settings checks leave the tunnelling port as typed
};

std::span<const ProductRow> productTable();
// The row of a product index; nullptr for an index that is not in the table.
const ProductRow* findProduct(int productIndex);
// The row of a product index that must exist (throws std::invalid_argument otherwise).
const ProductRow& product(int productIndex);

// Predicates on the table; an index that is not in the table has none of these properties.
bool inFamily(int productIndex, Family family);
bool isSnmpAgent(int productIndex);
bool isOem(int productIndex);
bool hasTunnelPort(int productIndex);
SnmpMapType snmpMapType(int productIndex);
int titlePointSize(int productIndex);  // kTitlePointSize for an index that is not in the table
bool hasModbusPolls(int productIndex);
bool hasDiagnosticRow(int productIndex);
bool hasNodeGuarding(int productIndex);
bool hasSnmpConversion(int productIndex);
bool hasNewBootLoader(int productIndex);
bool hasByteCounts(int productIndex);
bool hasCanopenCommands(int productIndex);
bool hasMapTypeRow(int productIndex);
int snmpPrivacyLength(int productIndex);  // kSnmpPrivacyLength for an index that is not in the table
bool takesSnmpTablesAlways(int productIndex);
bool ignoresOnCommand(int productIndex);
bool hidesOnCmd(int productIndex);
// The SNMP agents and the PROFINET slave beside one, except those that carry no SNMP tables.
bool hasSnmpTables(int productIndex);
bool isOpenOnly(int productIndex);
// The PROFINET devices, except those without a GSDML file.
bool hasGsdmlWriter(int productIndex);
bool hasOwnGsdmlName(int productIndex);
bool isTunnelPortUnchecked(int productIndex);
// The product ID as "0x7F" (the update job) or, with `digits`, zero-padded ("0x007F", GSDML).
QString productIdText(int productIndex, int digits = 0);

// A set of products, named by index, by family (optionally of one Ethernet side), by a predicate of
// this table, or all of them.
// The set holds exactly what was put in: an empty set holds no product; ProductSet::all() holds every
// index, also one that is not in the table.
class ProductSet {
public:
    constexpr ProductSet() = default;
    constexpr ProductSet(std::initializer_list<int> indexes)
    {
        if (indexes.size() > indexes_.size()) throw std::length_error("too many products in a set");
        for (int p : indexes) indexes_[count_++] = p;
    }
    constexpr explicit ProductSet(bool (*predicate)(int)) : predicate_(predicate) {}
    static constexpr ProductSet all()
    {
        ProductSet s;
        s.all_ = true;
        return s;
    }
    static constexpr ProductSet of(Family family) { return of(family, EthernetSide::Profinet).withSide(family, EthernetSide::SnmpAgent); }
    static constexpr ProductSet of(Family family, EthernetSide side) { return ProductSet().withSide(family, side); }
    // The maker's own products of a family and side: its OEM editions left out.
    static constexpr ProductSet ofMaker(Family family, EthernetSide side)
    {
        ProductSet s;
        s.makerKinds_ = bit(family, side);
        return s;
    }
    // The union of two sets.
    constexpr ProductSet operator|(const ProductSet& other) const
    {
        ProductSet s = *this;
        s.all_ = all_ || other.all_;
        s.kinds_ = kinds_ | other.kinds_;
        s.makerKinds_ = makerKinds_ | other.makerKinds_;
        if (predicate_ && other.predicate_) throw std::logic_error("one predicate per product set");
        if (other.predicate_) s.predicate_ = other.predicate_;
        for (size_t i = 0; i < other.count_; ++i) {
            if (s.count_ == s.indexes_.size()) throw std::length_error("too many products in a set");
            s.indexes_[s.count_++] = other.indexes_[i];
        }
        return s;
    }
    bool contains(int productIndex) const;

private:
    static constexpr uint64_t bit(Family family, EthernetSide side) { return uint64_t(1) << (2 * int(family) + int(side)); }
    constexpr ProductSet withSide(Family family, EthernetSide side) const
    {
        ProductSet s = *this;
        s.kinds_ |= bit(family, side);
        return s;
    }

    std::array<int, 16> indexes_{};
    size_t count_ = 0;
    uint64_t kinds_ = 0;       // one bit per (family, side)
    uint64_t makerKinds_ = 0;  // the same, for the maker's edition only
    bool (*predicate_)(int) = nullptr;
    bool all_ = false;
};

} // namespace products
