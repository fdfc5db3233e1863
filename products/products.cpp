/*
 * Keeps one constant row per converter model and answers from it what a model is and can do.
 * Callers hold just a product index; findProduct turns it into a row, and the question functions
 * build on that lookup. An index without a row makes product() throw, while the yes/no questions
 * answer false and the value questions a default. ProductSet tests an index against a set
 * described by predicate, by listed indexes or by kind. The rows use designated initializers,
 * which must follow the declaration order of ProductRow's fields, or the table does not compile.
 */
#include "products/products.h"

#include <stdexcept>
#include <string>

namespace products {

namespace {
using F = Family;
// Short name for the rows below. It is a side of the converter, not the family of the same name:
// product 20 has the family SnmpAgent, while product 15 has this side and the family CAN.
constexpr EthernetSide SNMP = EthernetSide::SnmpAgent;

// Product 35's manual code follows the model number like every other maker model.
constexpr ProductRow kProducts[] = {
    {.index = 0, .family = F::CAN, .tunnelPort = true, .SW_Code = "GS48811", .SW_Desc = "PROFINET / CAN - Converter", .SW_Version = "1.115", .Device_Code = "GX48811", .Document_Code = "GM48811", .modbusPolls = true, .diagnosticRow = true, .productId = 0x71, .applicationPort = 5000, .byteCounts = true},
    {.index = 1, .family = F::DeviceNetMaster, .SW_Code = "GS48814", .SW_Desc = "PROFINET / DeviceNet Master - Converter", .SW_Version = "1.103", .Device_Code = "GX48814", .Document_Code = "GM48814", .diagnosticRow = true, .productId = 0x73, .applicationPort = 5000, .byteCounts = true},
    {.index = 2, .family = F::DeviceNetSlave, .SW_Code = "GS48815", .SW_Desc = "PROFINET / DeviceNet Slave - Converter", .SW_Version = "1.104", .Device_Code = "GX48815", .Document_Code = "GM48815", .productId = 0x74, .applicationPort = 5000},
    {.index = 3, .family = F::ProfibusSlave, .SW_Code = "GS48809", .SW_Desc = "PROFINET / PROFIBUS Slave - Converter", .SW_Version = "1.205", .Device_Code = "GX48809", .Document_Code = "GM48809", .productId = 0x76},
    {.index = 4, .family = F::ModbusMaster, .tunnelPort = true, .SW_Code = "GS48805", .SW_Desc = "PROFINET / Modbus Master - Converter", .SW_Version = "1.817", .Device_Code = "GX48805", .Document_Code = "GM48805", .modbusPolls = true, .diagnosticRow = true, .productId = 0x78, .applicationPort = 5000, .byteCounts = true},
    {.index = 5, .family = F::ModbusSlave, .SW_Code = "GS48806", .SW_Desc = "PROFINET / Modbus Slave - Converter", .SW_Version = "1.207", .Device_Code = "GX48806", .Document_Code = "GM48806", .productId = 0x79, .applicationPort = 5000, .byteCounts = true},
    {.index = 6, .family = F::J1939, .SW_Code = "GS48817", .SW_Desc = "PROFINET / J1939 - Converter", .SW_Version = "1.209", .Device_Code = "GX48817", .Document_Code = "GM48817", .productId = 0x7A, .applicationPort = 5000},
    {.index = 7, .family = F::Nmea2000, .SW_Code = "GS48802", .SW_Desc = "PROFINET / NMEA 2000 - Converter", .SW_Version = "1.004", .Device_Code = "GX48802", .Document_Code = "GM48802", .productId = 0x7B, .applicationPort = 5000},
    {.index = 8, .family = F::CANopen, .tunnelPort = true, .SW_Code = "GS48812", .SW_Desc = "PROFINET / CANopen - Converter", .SW_Version = "1.512", .Device_Code = "GX48812", .Document_Code = "GM48812", .diagnosticRow = true, .nodeGuarding = true, .productId = 0x7F, .applicationPort = 10000, .byteCounts = true, .canopenCommands = true},
    {.index = 9, .family = F::Serial, .SW_Code = "GS48803", .SW_Desc = "PROFINET / Serial - Converter", .SW_Version = "1.102", .Device_Code = "GX48803", .Document_Code = "GM48803", .productId = 0x80, .applicationPort = 10000, .byteCounts = true},
    {.index = 10, .family = F::MBus, .SW_Code = "GS48226", .SW_Desc = "PROFINET / M-Bus - Converter", .SW_Version = "1.310", .Device_Code = "GX48226", .Document_Code = "GM48226", .productId = 0x81, .applicationPort = 10000},
    {.index = 11, .family = F::ModbusTcpMaster, .SW_Code = "GS48818", .SW_Desc = "PROFINET / Modbus TCP Master - Converter", .SW_Version = "1.205", .Device_Code = "GX48818", .Document_Code = "GM48818", .diagnosticRow = true, .productId = 0xD5, .applicationPort = 5000, .byteCounts = true},
    {.index = 12, .family = F::ModbusTcpSlave, .SW_Code = "GS48821", .SW_Desc = "PROFINET / Modbus TCP Slave - Converter", .SW_Version = "1.301", .Device_Code = "GX48821", .Document_Code = "GM48821", .productId = 0xD6, .applicationPort = 5000, .byteCounts = true},
    {.index = 13, .family = F::EtherNetIP, .SW_Code = "GS48848", .SW_Desc = "PROFINET / EtherNet/IP - Converter", .SW_Version = "1.101", .Device_Code = "GX48848", .Document_Code = "GM48848", .productId = 0xFD, .applicationPort = 5000, .byteCounts = true},
    {.index = 14, .family = F::J1939, .SW_Code = "GS48347", .SW_Desc = "PROFINET / J1939 - Converter", .SW_Version = "1.100", .Device_Code = "GX48347", .Document_Code = "GM48347", .productId = 0xE7, .applicationPort = 5000},
    {.index = 15, .family = F::CAN, .side = SNMP, .tunnelPort = true, .SW_Code = "GS48244", .SW_Desc = "CAN / SNMP - Converter", .SW_Version = "1.202", .Device_Code = "GX48244", .Document_Code = "GM48244", .productId = 0xF8, .applicationPort = 10000, .snmpPrivacyLength = 15},
    {.index = 16, .family = F::ModbusSlave, .side = SNMP, .snmpMapType = SnmpMapType::Chosen, .SW_Code = "GS48267", .SW_Desc = "Modbus Slave / SNMP - Converter", .SW_Version = "1.103", .Device_Code = "GX48267", .Document_Code = "GM48267", .productId = 0xFB, .applicationPort = 10000, .mapTypeRow = true},
    {.index = 17, .family = F::ModbusTcpSlave, .side = SNMP, .snmpMapType = SnmpMapType::Chosen, .SW_Code = "GS48269", .SW_Desc = "Modbus TCP Slave / SNMP - Converter", .SW_Version = "1.200", .Device_Code = "GX48269", .Document_Code = "GM48269", .snmpConversion = true, .productId = 0xFC, .applicationPort = 10000, .mapTypeRow = true},
    {.index = 18, .family = F::ModbusMaster, .side = SNMP, .snmpMapType = SnmpMapType::Chosen, .SW_Code = "GS48265", .SW_Desc = "Modbus Master / SNMP - Converter", .SW_Version = "1.701", .Device_Code = "GX48265", .Document_Code = "GM48265", .snmpConversion = true, .productId = 0xFF, .applicationPort = 10000, .mapTypeRow = true, .hidesOnCmd = true},
    {.index = 19, .family = F::ModbusTcpMaster, .side = SNMP, .snmpMapType = SnmpMapType::Chosen, .SW_Code = "GS48268", .SW_Desc = "Modbus TCP Master / SNMP - Converter", .SW_Version = "1.506", .Device_Code = "GX48268", .Document_Code = "GM48268", .snmpConversion = true, .productId = 0x100, .applicationPort = 10000, .mapTypeRow = true, .hidesOnCmd = true},
    {.index = 20, .family = F::SnmpAgent, .SW_Code = "GS48822", .SW_Desc = "PROFINET Slave / SNMP - Converter", .SW_Version = "1.200", .Device_Code = "GX48822", .Document_Code = "GM48822", .productId = 0xE8, .applicationPort = 5000, .byteCounts = true, .ignoresOnCommand = true, .hidesOnCmd = true},
    {.index = 21, .family = F::MBus, .side = SNMP, .SW_Code = "GS48264", .SW_Desc = "M-Bus Master / SNMP Agent - Converter", .SW_Version = "1.202", .Device_Code = "GX48264", .Document_Code = "GM48264", .snmpConversion = true, .applicationPort = 10000, .snmpPrivacyLength = 15, .ignoresOnCommand = true, .hidesOnCmd = true},
    {.index = 22, .family = F::DMX, .SW_Code = "GS48824", .SW_Desc = "DMX / PROFINET - Converter", .SW_Version = "1.002", .Device_Code = "GX48824", .Document_Code = "GM48824", .productId = 0x12B, .applicationPort = 5000},
    {.index = 23, .family = F::ProfibusSlave, .side = SNMP, .SW_Code = "GS48271", .SW_Desc = "PROFIBUS slave / SNMP Agent - Converter", .SW_Version = "1.000", .Device_Code = "GX48271", .Document_Code = "GM48271", .applicationPort = 10000, .noSnmpTables = true},
    {.index = 24, .family = F::CANopen, .tunnelPort = true, .SW_Code = "GS48334", .SW_Desc = "PROFINET / CANopen - Converter", .SW_Version = "1.000", .Device_Code = "GX48334", .Document_Code = "GM48334", .productId = 0x151, .byteCounts = true},
    {.index = 25, .family = F::ModbusMaster, .tunnelPort = true, .SW_Code = "GS489-K911", .SW_Desc = "PROFINET / Modbus Master - Converter", .SW_Version = "1.003", .Device_Code = "GX489-K911", .Document_Code = "GM489-K911", .modbusPolls = true, .diagnosticRow = true, .productId = 0x1AB, .applicationPort = 5000, .byteCounts = true},
    {.index = 26, .family = F::ModbusSlave, .SW_Code = "GS489-K912", .SW_Desc = "PROFINET / Modbus Slave - Converter", .SW_Version = "1.000", .Device_Code = "GX489-K912", .Document_Code = "GM489-K912", .productId = 0x1AC, .applicationPort = 5000, .byteCounts = true},
    {.index = 27, .family = F::CAN, .tunnelPort = true, .SW_Code = "GS48323", .SW_Desc = "PROFINET / CAN - Converter", .SW_Version = "1.000", .Device_Code = "GX48323", .Document_Code = "GM48323", .diagnosticRow = true, .productId = 0x1BF, .applicationPort = 5000, .byteCounts = true},
    {.index = 28, .family = F::Nmea2000, .SW_Code = "GS48353", .SW_Desc = "PROFINET / NMEA 2000 - Converter", .SW_Version = "1.002", .Device_Code = "GX48353", .Document_Code = "GM48353", .productId = 0x1E1, .applicationPort = 5000},
    {.index = 29, .family = F::DMX, .SW_Code = "GS489-K939", .SW_Desc = "DMX / PROFINET - Converter", .SW_Version = "1.000", .Device_Code = "GX489-K939", .Document_Code = "GM489-K939", .productId = 0x28A, .applicationPort = 5000, .newBootLoader = true},
    {.index = 30, .family = F::ModbusMaster, .side = SNMP, .snmpMapType = SnmpMapType::Fixed, .SW_Code = "GS489-K914", .SW_Desc = "Modbus Master / SNMP Agent - Converter", .SW_Version = "1.002", .Device_Code = "GX489-K914", .Document_Code = "GM489-K914", .snmpConversion = true, .productId = 0x2BC, .applicationPort = 10000, .hidesOnCmd = true},
    {.index = 31, .family = F::Ethernet, .SW_Code = "GS48846", .SW_Desc = "Ethernet / PROFINET - Converter", .SW_Version = "1.005", .Device_Code = "GX48846", .Document_Code = "GM48846", .productId = 0x247, .applicationPort = 5000, .newBootLoader = true, .byteCounts = true},
    {.index = 32, .family = F::J1939, .side = SNMP, .SW_Code = "GS48263", .SW_Desc = "J1939 / SNMP Agent - Converter", .SW_Version = "1.001", .Device_Code = "GX48263", .Document_Code = "GM48263", .productId = 0x2D2, .applicationPort = 10000},
    {.index = 33, .family = F::CANopen, .side = SNMP, .SW_Code = "GS48246", .SW_Desc = "CANopen / SNMP Agent - Converter", .SW_Version = "1.002", .Device_Code = "GX48246", .Document_Code = "GM48246", .nodeGuarding = true, .snmpConversion = true, .productId = 0x4A4, .applicationPort = 10000, .hidesOnCmd = true},
    {.index = 34, .family = F::CAN, .side = SNMP, .tunnelPort = true, .SW_Code = "GS48327", .SW_Desc = "CAN / SNMP Agent - Converter", .SW_Version = "1.000", .Device_Code = "GX48327", .Document_Code = "GM48327", .productId = 0x4A8, .applicationPort = 10000, .snmpPrivacyLength = 15},
    {.index = 35, .family = F::EtherNetIP, .side = SNMP, .SW_Code = "GS48251", .SW_Desc = "SNMP Agent / EtherNet/IP Slave - Converter", .SW_Version = "1.000", .Device_Code = "GX48251", .Document_Code = "GM48251", .snmpConversion = true, .productId = 0x115, .applicationPort = 10000, .ignoresOnCommand = true, .hidesOnCmd = true},
    {.index = 36, .family = F::Serial, .SW_Code = "GS489-K933", .SW_Desc = "PROFINET / Serial - Converter", .SW_Version = "1.000", .Device_Code = "GX489-K933", .Document_Code = "GM489-K933", .productId = 0x1C5, .applicationPort = 10000, .byteCounts = true},
    {.index = 37, .family = F::ModbusSlave, .side = SNMP, .snmpMapType = SnmpMapType::Chosen, .SW_Code = "GS489-K915", .SW_Desc = "Modbus Slave / SNMP Agent - Converter", .SW_Version = "1.000", .Device_Code = "GX489-K915", .Document_Code = "GM489-K915", .productId = 0x4F5, .applicationPort = 10000, .snmpTablesAlways = true},
    {.index = 1018, .family = F::ModbusMaster, .side = SNMP, .edition = Edition::Oem, .snmpMapType = SnmpMapType::Fixed, .versionCheckAs = 0, .SW_Code = "QVX-DLT Desktop", .SW_Desc = "Modbus Master / SNMP - Converter", .SW_Version = "1.701", .snmpConversion = true, .productId = 0xFF, .applicationPort = 10000, .oemName = "Brennholt", .updater = "Ferrolift_BRH", .hidesOnCmd = true},
    {.index = 2004, .family = F::ModbusMaster, .edition = Edition::Oem, .tunnelPort = true, .titlePointSize = 18, .versionCheckAs = 0, .SW_Code = "DX-QM27VT-220817", .SW_Desc = "PROFINET / Modbus Master - Converter", .SW_Version = "1.817", .modbusPolls = true, .diagnosticRow = true, .productId = 0x78, .applicationPort = 5000, .oemName = "Dravik", .updater = "Ferrolift_DRK", .openOnly = true, .noGsdmlWriter = true},
    {.index = 3004, .family = F::ModbusMaster, .edition = Edition::Oem, .tunnelPort = true, .versionCheckAs = 0, .SW_Code = "SWQLT417", .SW_Desc = "Solvanta PROFINET Converter", .SW_Version = "1.001", .modbusPolls = true, .diagnosticRow = true, .productId = 0x78, .applicationPort = 5000, .oemName = "Solvanta", .updater = "Ferrolift_Solvanta", .oemSite = true, .openOnly = true, .ownGsdmlName = true, .tunnelPortUnchecked = true},
};
} // namespace

// The span views the constant table itself, so it stays valid for the whole run and nothing is
// copied. The product id is no key to it: 4, 2004 and 3004 share 0x78, and 18 and 1018 share 0xFF.
// Only the index tells such rows apart.
std::span<const ProductRow> productTable()
{
    return kProducts;
}

// Searches by the index field, because an index is not a position: 1018, 2004 and 3004 come
// straight after 37. The first match wins, so a new row needs an index of its own or it would
// never be found. The pointer refers to the constant table and needs no release; it is null for an
// unknown index, which callers have to check.
const ProductRow* findProduct(int productIndex)
{
    for (const ProductRow& row : kProducts)
        if (row.index == productIndex) return &row;
    return nullptr;
}

// For callers that cannot go on without a row. Where the questions below quietly answer false for
// an unknown index, this throws.
const ProductRow& product(int productIndex)
{
    if (const ProductRow* row = findProduct(productIndex)) return *row;
    // The number is put into the text because a handler run through platform::guarded shows what()
    // in the error box.
    throw std::invalid_argument("unknown product index " + std::to_string(productIndex));
}

// An unknown index belongs to no family, so this is false for each family asked. Editions are not
// told apart: 4 and 2004 are both ModbusMaster.
bool inFamily(int productIndex, Family family)
{
    const ProductRow* row = findProduct(productIndex);
    return row && row->family == family;
}

// Looks at the side alone. The family SnmpAgent, which product 20 has, is not considered here;
// hasSnmpTables is the question that accepts either.
bool isSnmpAgent(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row && row->side == EthernetSide::SnmpAgent;
}

// Reads the edition rather than testing for a high index, so an OEM row may be given any free
// number.
bool isOem(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row && row->edition == Edition::Oem;
}

bool hasTunnelPort(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row && row->tunnelPort;
}

// None stands for an unknown index too, so it does not prove that the product exists. Product 16
// gives Chosen and product 30 Fixed.
SnmpMapType snmpMapType(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row ? row->snmpMapType : SnmpMapType::None;
}

// An unknown index still gets a usable size, the common default; product 2004 sets 18 in its row.
int titlePointSize(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row ? row->titlePointSize : kTitlePointSize;
}

namespace {
// The shared body of the flag questions: `field` is a pointer to a bool member of ProductRow, so a
// caller picks the column and the lookup is written once. The null test has to come before the
// member is read, which makes an unknown index answer false. A new flag needs a field in
// ProductRow and a one-line function like those below.
bool has(int productIndex, bool ProductRow::* field)
{
    const ProductRow* row = findProduct(productIndex);
    return row && row->*field;
}
} // namespace

// Not to be derived from the family: product 0 sets this flag and is of the family CAN, while the
// row of product 18, a ModbusMaster, does not name it.
bool hasModbusPolls(int productIndex) { return has(productIndex, &ProductRow::modbusPolls); }
bool hasDiagnosticRow(int productIndex) { return has(productIndex, &ProductRow::diagnosticRow); }
// Set for products 8 and 33. Product 24 is of the family CANopen as well, but its row does not
// name the flag, so a family test would not do.
bool hasNodeGuarding(int productIndex) { return has(productIndex, &ProductRow::nodeGuarding); }
bool hasSnmpConversion(int productIndex) { return has(productIndex, &ProductRow::snmpConversion); }
// Goes by model, not by family: of the two DMX rows, 29 names this flag and 22 does not.
bool hasNewBootLoader(int productIndex) { return has(productIndex, &ProductRow::newBootLoader); }
bool hasByteCounts(int productIndex) { return has(productIndex, &ProductRow::byteCounts); }
bool hasCanopenCommands(int productIndex) { return has(productIndex, &ProductRow::canopenCommands); }
// Narrower than snmpMapType: products 16 to 19 are Chosen and set this flag, while 37 is Chosen
// without naming it. Testing for Chosen instead would take in 37.
bool hasMapTypeRow(int productIndex) { return has(productIndex, &ProductRow::mapTypeRow); }

// An unknown index gets the common default rather than 0. Products 15, 21 and 34 set a length of
// 15 in their rows.
int snmpPrivacyLength(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    return row ? row->snmpPrivacyLength : kSnmpPrivacyLength;
}

bool takesSnmpTablesAlways(int productIndex) { return has(productIndex, &ProductRow::snmpTablesAlways); }
// The rows that set this flag, 20, 21 and 35, set hidesOnCmd as well, but the reverse does not
// hold: 18 names hidesOnCmd alone. The two questions therefore cannot replace each other.
bool ignoresOnCommand(int productIndex) { return has(productIndex, &ProductRow::ignoresOnCommand); }
bool hidesOnCmd(int productIndex) { return has(productIndex, &ProductRow::hidesOnCmd); }
// Not the same as isOem: 2004 and 3004 set this flag, while 1018 is an OEM row that does not name
// it.
bool isOpenOnly(int productIndex) { return has(productIndex, &ProductRow::openOnly); }
bool hasOwnGsdmlName(int productIndex) { return has(productIndex, &ProductRow::ownGsdmlName); }
bool isTunnelPortUnchecked(int productIndex) { return has(productIndex, &ProductRow::tunnelPortUnchecked); }

bool hasSnmpTables(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    // Either the side or the family is enough, and noSnmpTables overrules both. Product 15 passes
    // by its side and product 20 by its family; product 23 has the SNMP side but is refused by its
    // flag. The parentheses matter, since without them the flag would bind to the family test
    // alone and 23 would pass.
    return row && (row->side == EthernetSide::SnmpAgent || row->family == Family::SnmpAgent) && !row->noSnmpTables;
}

bool hasGsdmlWriter(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    // Both conditions are needed: product 15 is refused for its SNMP side, and product 2004 for
    // its own noGsdmlWriter flag, which an inverted sense makes easy to misread. An unknown index
    // has no writer.
    return row && row->side == EthernetSide::Profinet && !row->noGsdmlWriter;
}

// Goes through product(), so an unknown index throws instead of giving a text that looks like an
// id.
QString productIdText(int productIndex, int digits)
{
    // `digits` is a least width filled with zeros, not a limit: 0x1AB with 4 digits gives "0x01AB"
    // and with 2 digits "0x1AB". The number comes out in lower case, so the whole text is
    // upper-cased and the prefix, by then "0X", is put back. X is no hex digit, so the replacement
    // can touch nothing but the prefix.
    return QStringLiteral("0x%1").arg(product(productIndex).productId, digits, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

// The ways of describing a set add up, and one match is enough; none of them can exclude an index
// that another lets in.
bool ProductSet::contains(int productIndex) const
{
    // Decided before the table is consulted, so a set of everything also contains an index that
    // has no row. The predicate is tested for being set first, as calling an empty one would fail.
    if (all_ || (predicate_ && predicate_(productIndex))) return true;
    // Just the first count_ entries are in use. Listed indexes are compared as plain numbers, so
    // they too match without a row.
    for (size_t i = 0; i < count_; ++i)
        if (indexes_[i] == productIndex) return true;
    const ProductRow* row = findProduct(productIndex);
    // From here on the kind of the product decides, and an index without a row has none.
    if (!row) return false;
    const uint64_t b = bit(row->family, row->side);
    // Both masks use the same bit for a family and side, but makerKinds_ also asks for the Maker
    // edition. Products 18 and 1018 are both ModbusMaster on the SNMP side and share a bit: in
    // kinds_ it lets both in, while in makerKinds_ it keeps out 1018, an OEM row.
    return (kinds_ & b) || ((makerKinds_ & b) && row->edition == Edition::Maker);
}

} // namespace products
