/*
 * Turns a project's settings into the bank images of its product and writes them to the project's
 * bin folder. A row of kBuilds says, for a group of products, which values go into the two blocks
 * and which tables make up each bank file. Build_Banks finds the row, fills one BuildContext in a
 * fixed order (port, early values, family readers, SNMP tables, late addresses) and then joins the
 * tables into files. Later steps write over what earlier ones set at the same offset, so that
 * order is part of the result. compileProject wraps the whole run for the user interface, and
 * Write_Banks replaces the files as one set.
 */
#include "compiler/build.h"

#include "common/file.h"
#include "compiler/build_context.h"
#include "compiler/can.h"
#include "compiler/canopen.h"
#include "compiler/devicenet_master.h"
#include "compiler/devicenet_slave.h"
#include "compiler/dmx.h"
#include "compiler/ethernet.h"
#include "compiler/ethernet_ip.h"
#include "compiler/kit/snmp_tables.h"
#include "compiler/mbus.h"
#include "compiler/modbus_master.h"
#include "compiler/modbus_slave.h"
#include "compiler/modbus_tcp.h"
#include "compiler/pgn_tables.h"
#include "compiler/profibus_slave.h"
#include "compiler/profinet_snmp.h"
#include "compiler/serial.h"
#include "platform/ui.h"
#include "products/products.h"

#include <QDir>
#include <algorithm>
#include <initializer_list>
#include <optional>

namespace compiler {

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

using products::Family;
using PS = products::ProductSet;
constexpr products::EthernetSide PN = products::EthernetSide::Profinet;
constexpr products::EthernetSide SNMP = products::EthernetSide::SnmpAgent;

enum class Block { Main, Second };

// One value bound for one block. The field holds the byte offset, the width and the value, so {M,
// {96, U8, 2}} puts the single byte 2 at offset 96 of the main block.
struct BlockValue {
    Block block;
    Field field;
};

// The order of `parts` fixes the address of each table in the device. Moving a part, or putting
// one ahead of it, also means changing the addresses in the row's `after` list that point into
// this bank.
struct BankSpec {
    const char* name;
    std::initializer_list<Table> parts;  // concatenated in this order, nothing between them
};

// The blocks that carry the product's application port (at 52) ahead of the readers.
enum class Port { None, Main, Second, Both };

// One row per group of products that build and write alike: a family, or a family's Ethernet side. Where
// the devices of one side lay out their images apart (how many banks, where the second processor keeps
// its tables) each product has its row, an OEM edition sharing the row of the product it is built on.
// `before`: values the family sets ahead of its readers; `after`: the table addresses the build step owns.
struct ProductBuild {
    products::ProductSet products;
    Port port;
    // An initializer_list only points at its elements. These stay alive because the rows are
    // brace-initialized in place at namespace scope; a row assembled inside a function and
    // returned would be left with dangling lists.
    std::initializer_list<BlockValue> before;
    std::initializer_list<BlockValue> after;
    std::initializer_list<BankSpec> banks;
};

constexpr Block M = Block::Main;
constexpr Block S = Block::Second;
using T = Table;

// The addresses in `after` must agree with `banks`. For product 4, bank2.bin holds the polls alone
// and the address at 196 is 0x80000. For product 18 the SNMP tables come first in bank2.bin and
// take 24576 (0x6000) bytes, so the polls start at 0x80000 + 0x6000 = 0x86000. Product 30 has no
// second bank and needs no such address.
const ProductBuild kBuilds[] = {
    {{0}, Port::Main, {{M, {96, U8, 2}}}, {{S, {200, U32, 0x80000}}},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::CanFrames}}, {"bank3.bin", {T::Second}}}},
    {{27}, Port::Main, {{M, {96, U8, 2}}}, {{S, {200, U32, 0x80000}}},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::CanFrames}}}},
    {PS::of(Family::CAN, SNMP), Port::Main, {}, {{S, {200, U32, 0x80000}}},
     {{"bank1.bin", {T::Main, T::SnmpTables}}, {"bank2.bin", {T::CanFrames}}}},
    {PS::of(Family::DeviceNetMaster), Port::Main, {}, {}, {{"bank.bin", {T::DnetmTables, T::Main}}}},
    {PS::of(Family::DeviceNetSlave), Port::Main, {{M, {96, U8, 192}}, {M, {99, U8, 4}}}, {}, {{"bank.bin", {T::Main}}}},
    {PS::of(Family::ProfibusSlave, PN), Port::None, {}, {}, {{"bank.bin", {T::Profibus}}}},
    {{4, 2004, 3004}, Port::Both, {{M, {96, U8, 2}}, {M, {97, U8, 16}}, {S, {96, U8, 2}}, {S, {97, U8, 16}}},
     {{S, {196, U32, 0x80000}}},
     {{"bank.bin", {T::Main, T::ModbusPolls}}, {"bank1.bin", {T::Second}}, {"bank2.bin", {T::ModbusPolls}}}},
    {{25}, Port::Both, {{M, {96, U8, 2}}, {M, {97, U8, 16}}, {S, {96, U8, 2}}, {S, {97, U8, 16}}},
     {},
     {{"bank.bin", {T::Main, T::ModbusPolls}}}},
    {{18, 1018}, Port::Main, {},
     {{S, {196, U32, 0x86000}}},
     {{"bank.bin", {T::SnmpTables, T::Main, T::ModbusPolls}},
      {"bank1.bin", {T::Second}},
      {"bank2.bin", {T::SnmpTables, T::ModbusPolls}}}},
    {{30}, Port::Main, {}, {}, {{"bank.bin", {T::SnmpTables, T::Main, T::ModbusPolls}}}},
    {PS::of(Family::ModbusSlave, PN), Port::Main, {{M, {96, U8, 2}}, {M, {97, U8, 64}}}, {}, {{"bank.bin", {T::Main}}}},
    {PS::of(Family::ModbusSlave, SNMP), Port::Main, {}, {}, {{"bank.bin", {T::Main, T::SnmpTables}}}},
    {{6}, Port::Both, {{M, {96, U8, 2}}, {M, {99, U8, 16}}, {S, {96, U8, 2}}, {S, {99, U8, 16}}},
     {{S, {204, U32, 0x80000}}, {S, {208, U32, 0x84000}}},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::PgnTables}}, {"bank3.bin", {T::Second}}}},
    {{14}, Port::Both, {{M, {96, U8, 2}}, {M, {99, U8, 16}}, {S, {96, U8, 2}}, {S, {99, U8, 16}}}, {},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::PgnTables}}}},
    {PS::of(Family::J1939, SNMP), Port::Main, {}, {{M, {204, U32, 0x58000}}, {M, {208, U32, 0x5C000}}},
     {{"bank1.bin", {T::Main, T::SnmpTables}}, {"bank2.bin", {T::PgnTables}}}},
    {PS::of(Family::Nmea2000), Port::Main, {{M, {96, U8, 2}}, {M, {99, U8, 48}}}, {},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::PgnTables}}}},
    {{8}, Port::None, {{M, {96, U8, 2}}, {M, {99, U8, 2}}, {M, {131, U8, 0}}, {S, {1789, U8, 0}}},
     {{S, {224, U32, 0x80000}}, {S, {228, U32, 0x84000}}, {S, {232, U32, 0x88000}}, {S, {236, U32, 0x8A000}},
      {S, {240, U32, 0x8C000}}, {S, {244, U32, 0x8D000}}},
     {{"bank1.bin", {T::Main, T::NodeGuard}},
      {"bank2.bin", {T::CanopenTables}},
      {"bank3.bin", {T::Second}},
      {"bank4.bin", {T::CanopenTables, T::NodeGuard}}}},
    {{24}, Port::None, {{M, {96, U8, 2}}, {M, {99, U8, 2}}, {M, {131, U8, 0}}, {S, {1789, U8, 0}}}, {},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::CanopenTables}}}},
    {PS::of(Family::CANopen, SNMP), Port::None, {{M, {96, U8, 2}}, {M, {99, U8, 2}}, {M, {131, U8, 0}}, {S, {1789, U8, 0}}},
     {{M, {224, U32, 0x56000}}, {M, {228, U32, 0x5A000}}, {M, {232, U32, 0x5E000}}, {M, {236, U32, 0x60000}},
      {M, {240, U32, 0x62000}}, {M, {244, U32, 0x63000}}},
     {{"bank1.bin", {T::Main, T::NodeGuard, T::SnmpTables}}, {"bank2.bin", {T::CanopenTables}}}},
    {PS::of(Family::Serial), Port::None, {{M, {96, U8, 2}}, {M, {97, U8, 8}}}, {}, {{"bank.bin", {T::Main}}, {"bank_K64.bin", {T::Second}}}},
    {PS::of(Family::MBus), Port::None, {}, {},
     {{"bank.bin", {T::MBus0}}, {"bank1.bin", {T::MBus1}}, {"bank2.bin", {T::MBus2}}, {"bank3.bin", {T::MBus3}}}},
    {PS::of(Family::ModbusTcpMaster, PN), Port::Main, {},
     {{M, {76, U32, 0x58000}}, {M, {196, U32, 0x58000}}, {S, {76, U32, 0x80000}}, {S, {196, U32, 0x80000}}},
     {{"bank1.bin", {T::Main}}, {"bank2.bin", {T::ModbusTcpPolls}}, {"bank3.bin", {T::Second}}}},
    {PS::of(Family::ModbusTcpMaster, SNMP), Port::Main, {{M, {96, U8, 3}}},
     {{M, {76, U32, 0x68800}}, {M, {196, U32, 0x68800}}, {S, {76, U32, 0x80000}}, {S, {196, U32, 0x80000}}}, {{"bank.bin", {T::SnmpTables, T::Main, T::ModbusTcpPolls}}}},
    {PS::of(Family::ModbusTcpSlave, PN), Port::Main, {{M, {96, U8, 66}}}, {}, {{"bank.bin", {T::Main}}, {"bank1.bin", {T::Second}}}},
    {PS::of(Family::ModbusTcpSlave, SNMP), Port::Main, {}, {},
     {{"bank.bin", {T::Main, T::SnmpTables}},
      {"bank1.bin", {T::Second}},
      {"bank1_K64.bin", {T::Second}},
      {"bank2_K64.bin", {T::SnmpTables}}}},
    {PS::of(Family::EtherNetIP, PN), Port::Both, {{M, {54, U16, 0}}, {M, {56, U16, 0}}, {S, {54, U16, 0}}, {S, {56, U16, 0}}}, {},
     {{"bank.bin", {T::Main}}, {"bank1.bin", {T::Second}}}},
    {PS::of(Family::EtherNetIP, SNMP), Port::Main, {{M, {54, U16, 0}}, {M, {56, U16, 0}}, {S, {54, U16, 0}}, {S, {56, U16, 0}}}, {},
     {{"bank.bin", {T::Main}}, {"bank1.bin", {T::Second}}, {"bank2.bin", {T::SnmpTables}}}},
    {PS::of(Family::SnmpAgent), Port::Main, {{M, {54, U16, 44818}}, {M, {56, U16, 44818}}}, {},
     {{"bank.bin", {T::Main, T::SnmpTables}}}},
    {{22}, Port::Second, {}, {}, {{"bank.bin", {T::Second, T::DmxTable}}}},
    {{29}, Port::Second, {}, {}, {{"bank1.bin", {T::Second}}, {"bank2.bin", {T::DmxTable}}}},
    {PS::of(Family::ProfibusSlave, SNMP), Port::Main, {}, {}, {{"bank.bin", {T::Main}}}},
    {PS::of(Family::Ethernet), Port::None, {}, {}, {{"bank.bin", {T::Ethernet}}}},
};

// The family's readers; a family without a row here has none until its tables are compiled.
struct FamilyReader {
    Family family;
    void (*read)(BuildContext&);
};
// Build_Banks runs the reader of every family the product belongs to, in this order, without
// stopping at the first. hasBuild consults the same rows, so adding one here can also make a
// product buildable.
constexpr FamilyReader kReaders[] = {
    {Family::ModbusMaster, readModbusMaster},
    {Family::J1939, readJ1939},
    {Family::Nmea2000, readNmea2000},
    {Family::CAN, readCan},
    {Family::MBus, readMBus},
    {Family::CANopen, readCanopen},
    {Family::ModbusSlave, readModbusSlave},
    {Family::DeviceNetMaster, readDeviceNetMaster},
    {Family::DeviceNetSlave, readDeviceNetSlave},
    {Family::ProfibusSlave, readProfibusSlave},
    {Family::Serial, readSerial},
    {Family::Ethernet, readEthernet},
    {Family::ModbusTcpMaster, readModbusTcpMaster},
    {Family::ModbusTcpSlave, readModbusTcpSlave},
    {Family::EtherNetIP, readEtherNetIp},
    {Family::SnmpAgent, readProfinetSnmp},
    {Family::DMX, readDmx},
};

// The first row whose set contains the product wins, so a product must not be put in two rows. The
// pointer leads into the static table and stays valid; null means the product has no build.
const ProductBuild* findBuild(int productIndex)
{
    for (const ProductBuild& b : kBuilds)
        if (b.products.contains(productIndex)) return &b;
    return nullptr;
}

// Tables of a fixed size that are written whole even when nothing fills them; the others are as long
// as their records.
qsizetype fixedSize(Table t)
{
    // These sizes also serve partSize as offsets, so a reader that stores one of these tables must
    // store it at exactly this length: appendTable neither pads nor cuts it.
    switch (t) {
    case Table::SnmpTables: return 24576;
    case Table::NodeGuard: return 512;
    case Table::DmxTable: return 512;
    case Table::ModbusTcpPolls: return 30720;
    // 57344 is 0xE000. With the tables loaded at 0x80000 the last of the six addresses of product
    // 8, 0x8D000, still falls inside, and the NodeGuard part of its bank4.bin begins right after,
    // at 0x8E000.
    case Table::CanopenTables: return 57344;
    default: return 0;
    }
}

// SNMP agent tables, for every product whose banks hold them. The main block sits at 0x68000 in the
// device, so a table in a bank with the main block lies at 0x68000 + its distance from it; a bank
// that starts with the tables and has no main block is loaded at 0x80000.
qsizetype partSize(Table t)
{
    // A table of variable length counts as 0 here. Such a table may therefore stand only after the
    // SNMP tables and the main block in a bank that has the SNMP tables, as the rows of kBuilds
    // have it; ahead of them it would shift their real place but not the computed one.
    return t == Table::Main || t == Table::Second ? qsizetype(common::kBlockSize) : fixedSize(t);
}

// Empty when no bank of the row holds the SNMP tables. Otherwise it gathers the places from all
// banks, since a product can carry the tables both beside its main block and in a bank of their
// own.
std::optional<SnmpPlacement> snmpPlacement(const ProductBuild& b)
{
    std::optional<SnmpPlacement> at;
    for (const BankSpec& bank : b.banks) {
        // -1 marks a part not found, because 0 is a real offset: the tables often open the bank.
        qsizetype off = 0, tables = -1, main = -1;
        for (Table t : bank.parts) {
            if (t == Table::SnmpTables) tables = off;
            if (t == Table::Main) main = off;
            off += partSize(t);
        }
        if (tables < 0) continue;
        if (!at) at.emplace();
        // The distance can be negative, hence the signed sizes. For {SnmpTables, Main,
        // ModbusPolls} the tables are at 0 and the block at 24576, which gives 0x68000 - 0x6000 =
        // 0x62000. For {Main, SnmpTables} the result is 0x68000 plus the block's size. A bank
        // without a main block counts as the second place only when the tables open it.
        if (main >= 0) at->main = uint32_t(0x68000 + tables - main);
        else if (tables == 0) at->second = true;
    }
    return at;
}

// Needs a context the family readers have already been through. When the tables are not taken from
// the file, the fields at 416 and 420 of the main block are zeroed, and the bank keeps its full
// length because appendTable writes zeros for a table nobody stored.
void readSnmpAgentTables(BuildContext& c, const ProductBuild& b)
{
    const std::optional<SnmpPlacement> at = snmpPlacement(b);
    if (!at) return;
    // Any one of the three is enough: the product leaves no choice of map type, the project's
    // choice is 1, or the product takes the tables whatever the choice.
    const bool fromFile = products::snmpMapType(c.product) != products::SnmpMapType::Chosen || c.SNMP_Map_Type == 1 ||
                          products::takesSnmpTablesAlways(c.product);
    if (fromFile)
        Read_SNMP_Trap(c, *at);
    else
        c.main.set({{416, U32, 0}, {420, U32, 0}});
}

// Values go in by list order, so of two for the same bytes the later one stays.
void apply(BuildContext& c, std::initializer_list<BlockValue> values)
{
    for (const BlockValue& v : values) (v.block == Block::Main ? c.main : c.second).set(v.field);
}

// Only copies out of the context, so one table can go into several banks, as the polls of product
// 4 go into bank.bin and bank2.bin.
void appendTable(const BuildContext& c, Table t, QByteArray& out)
{
    switch (t) {
    case Table::Main: c.main.appendTo(out); return;
    case Table::Second: c.second.appendTo(out); return;
    case Table::Ethernet: c.ethernet.appendTo(out); return;
    case Table::Profibus: c.profibus.appendTo(out); return;
    default: break;
    }
    // The lookup must not insert, as operator[] would: a missing table has to be told from a
    // stored one. A missing table of fixed size becomes zeros, 512 bytes for NodeGuard, and one of
    // variable length adds nothing.
    const auto it = c.tables.find(t);
    if (it != c.tables.end())
        out.append(it->second);
    else
        out.append(QByteArray(fixedSize(t), '\0'));
}
} // namespace

// Both halves are needed: a row without a reader would give images holding only the preset values,
// and a reader without a row has no banks to go to.
bool hasBuild(int productIndex)
{
    return findBuild(productIndex) &&
           std::ranges::any_of(kReaders, [&](const FamilyReader& r) { return products::inFamily(productIndex, r.family); });
}

// Comes from the table alone, without reading a project, and in the order Build_Banks puts the
// files. Empty for a product without a row.
std::vector<QString> bankFileNames(int productIndex)
{
    std::vector<QString> names;
    if (const ProductBuild* b = findBuild(productIndex))
        for (const BankSpec& bank : b->banks) names.push_back(QString::fromLatin1(bank.name));
    return names;
}

// The name must match exactly, case included. The pointer leads into `files`, so it lasts only
// while that vector is unchanged; null when no bank has the name.
const BankFile* Banks::find(const QString& name) const
{
    for (const BankFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

// Gives no files at all for a product without a row; check with hasBuild first to tell that case
// apart.
Banks Build_Banks(int productIndex, const products::ProjectFiles& files)
{
    Banks banks;
    const ProductBuild* build = findBuild(productIndex);
    if (!build) return banks;
    BuildContext c(productIndex, files);
    const uint32_t port = uint32_t(products::product(productIndex).applicationPort);
    if (build->port == Port::Main || build->port == Port::Both) c.main.set({52, U16, port});
    if (build->port == Port::Second || build->port == Port::Both) c.second.set({52, U16, port});
    // Set ahead of the readers so that they act as defaults a reader may replace.
    apply(c, build->before);
    for (const FamilyReader& r : kReaders)
        if (products::inFamily(productIndex, r.family)) r.read(c);
    readSnmpAgentTables(c, *build);
    // Comes last so that no reader's value is left at the offsets of the table addresses, which
    // depend on the bank layout and not on the project.
    apply(c, build->after);
    for (const BankSpec& desc : build->banks) {
        BankFile f{QString::fromLatin1(desc.name), {}};
        for (Table t : desc.parts) appendTable(c, t, f.bytes);
        banks.files.push_back(std::move(f));
    }
    return banks;
}

QString binFolder(const QString& projectPath)
{
    return products::binFolder(projectPath);
}

QString bankPath(const QString& projectPath, const QString& bankName)
{
    return binFolder(projectPath) + u'/' + bankName;
}

// Throws BuildError when the folder or the files cannot be written. An empty set returns before
// the folder is made, leaving the disk as it was.
void Write_Banks(const QString& projectPath, const Banks& banks, const std::function<void(common::InPlaceStage)>& stage)
{
    if (banks.files.empty()) return;
    const QString folder = binFolder(projectPath);
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) throw BuildError(QStringLiteral("The folder %1 cannot be created").arg(folder));
    // The updater flashes the files together, so they are replaced as one set; whatever else bin/ holds
    // stays where it is.
    std::vector<common::NamedBytes> set;
    for (const BankFile& f : banks.files) set.push_back({f.name, f.bytes});
    QString error;
    if (!common::replaceFilesInPlace(folder, set, &error, stage)) throw BuildError(error);
}

bool compileProject(state::AppState& state)
{
    // Turns true only after Write_Banks has returned, so an exception from settling, building or
    // writing leaves the result false.
    bool ok = false;
    platform::guarded(state.ui, [&] {
        // The build reads the set a killed save committed, never half of it, nor one another program places.
        products::ProjectRead read = products::settleProject(state.Project_Path);
        if (!read) throw BuildError(*read.why);
        const Banks banks = Build_Banks(state);
        // The read is finished once the images are in memory and before anything is written to
        // bin. If the build throws, this line is not reached.
        read.done();
        Write_Banks(state.Project_Path, banks);
        ok = true;
    });
    return ok;
}

} // namespace compiler
