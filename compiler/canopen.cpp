/*
 * Builds the CANopen part of a product: the keys of ParGen.xml in the main and second blocks, then
 * the table images with their counts. readCanopen runs both steps on one BuildContext. The key
 * step writes defaults first, so they hold without a ParGen.xml, and mostly mirrors main into
 * second, often at another offset. The table step walks three files of two groups through a shared
 * loop, where a put function per file lays out the record, and pads the six tables to fixed sizes
 * so that their places in the image never shift. Products with node guarding also get a guard
 * table and a bit map of restart rows.
 */
#include "compiler/canopen.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"
#include "tables/canopen.h"
#include "tables/row_reader.h"

#include <cstring>

namespace compiler {

namespace {
namespace co = tables::canopen;
namespace key = tables::pargen::canopen;
namespace pn = tables::pargen::profinet;
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

using PS = products::ProductSet;
// Products with the PROFINET-only keys.
const PS kProfinetSide = PS::of(products::Family::CANopen, products::EthernetSide::Profinet);
// The one product index that goes through readFullProductKeys and takes the restart bit, the reset
// data bit and the heartbeat time.
constexpr int kFullProduct = 8;
// One bit per row: 16 bytes, main 540 to 555 and second 1724 to 1739. The guard row counts follow
// directly at 556 and 1740, so a larger map would run into them.
constexpr int kRestartBits = 128;

constexpr uint32_t kMainGuardAddress = 0x68800;    // right behind the main block in bank1.bin
constexpr uint32_t kSecondGuardAddress = 0x8E000;  // right behind the six tables in bank4.bin

void setBeforeFile(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    m.set({{58, U16, 0}, {96, U8, 2}, {97, U8, 0}, {98, U8, 0}, {99, U8, 2}});
    copyPortAndFunctions(c);
    // The two blocks point at the guard table in different bank files, hence two addresses. They
    // are set even when ParGen.xml is missing.
    if (products::hasNodeGuarding(c.product)) {
        m.u32(560, kMainGuardAddress);
        s.u32(1744, kSecondGuardAddress);
    }
}

// The device takes these positions one higher than entered, so that 0 means off.
uint32_t gatedPlusOne(const ParGenKeys& k, const ParGenKeys::Key& gate, const ParGenKeys::Key& key)
{
    return k.flag(gate) ? uint32_t(k.integer(key) + 1) : 0;
}

void readFullProductKeys(BuildContext& c, const ParGenKeys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    // With diagnostics off, the address and the byte at 131 keep what the block already held; only
    // the address is still copied to second below.
    if (k.flag(pn::ENABLE_DIAGNOSTIC)) {
        m.u16(300, uint32_t(k.integer(pn::DIAGNOSTIC_ADDRESS) + 1));
        m.u8(131, uint32_t(k.integer(key::WHEN_NODE_IS_NOT_PRESENT)));
        s.u8(1789, m.get(131, U8));
    }
    s.u16(384, m.get(300, U16));
    m.u32(436, gatedPlusOne(k, key::ENABLE_CMD, key::CMD_INDEX));
    s.u32(1696, m.get(436, U32));
    if (k.flag(key::ENABLE_STATUS_BYTE)) m.u16(302, uint32_t(k.integer(key::STATUS_BYTE) + 1));
    s.u16(386, m.get(302, U16));
    // Goes the other way round from its neighbours: second is written first and main copies from
    // it, so these two lines cannot be swapped.
    s.u32(280, k.flag(key::ENABLE_TIMEOUT_SYNC) ? uint32_t(k.integer(key::TIMEOUT_SYNC)) : 0);
    m.u32(356, s.get(280, U32));
}

struct Copy {
    uint16_t main;
    uint16_t second;
    Width width;
};

// Copies what main holds at the moment of the call, so the main fields have to be written before
// it.
void copyToSecond(BuildContext& c, std::initializer_list<Copy> copies)
{
    for (const Copy& f : copies) c.second.set({f.second, f.width, c.main.get(f.main, f.width)});
}

void readCanopenKeys(BuildContext& c, const ParGenKeys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool full = c.product == kFullProduct;
    m.u32(156, uint32_t(k.integer(key::ID_DEV)));
    const uint32_t rate = kCanBusBaud.at(k.integer(key::BAUDRATE));
    m.u32(0, rate);
    s.u32(0, rate);
    s.u32(4, rate);

    // `taken` tells whether this product uses the key at all; a key not taken leaves its bit 0
    // even when the file enables it.
    struct Bit {
        const ParGenKeys::Key& key;
        uint32_t mask;
        bool taken;
    };
    const Bit bits[] = {{key::SET_OPERATIONAL, 1u << 0, true}, {key::NETWORK_START, 1u << 1, true},
                        {key::SYNC_ENABLE, 1u << 2, true},     {key::ENABLE_RESTART, 1u << 3, full},
                        {key::ENABLE_RESET_DATA, 1u << 4, full}, {key::TSDO_ENABLE, 1u << 5, true}};
    // setBits only adds bits, so the field is cleared first. With SET_OPERATIONAL and SYNC_ENABLE
    // alone the result is 1 + 4 = 5.
    m.u32(160, 0);
    for (const Bit& b : bits)
        if (b.taken && k.flag(b.key)) m.setBits(160, U32, b.mask);

    // DELAY and SYNC_TIME are stored times 1000, so an entered 3 becomes 3000; SDO_TIMEOUT goes in
    // as entered.
    m.u32(164, uint32_t(k.integer(key::DELAY)) * 1000u);
    m.u32(168, uint32_t(k.integer(key::SDO_TIMEOUT)));
    m.u32(360, uint32_t(k.integer(key::SYNC_TIME)) * 1000u);
    m.u32(580, uint32_t(k.integer(key::TSDO_ADDRESS_INPUT)));
    m.u32(584, uint32_t(k.integer(key::TSDO_ADDRESS_OUTPUT)));
    copyToSecond(c, {{156, 156, U32}, {164, 164, U32}, {168, 168, U32}, {360, 1708, U32}, {580, 1712, U32},
                     {584, 1716, U32}});
    if (full) {
        m.u16(668, uint32_t(k.integer(key::HEARTBEAT_TIME)));
        s.u16(1790, m.get(668, U16));
    }
    if (kProfinetSide.contains(c.product)) {
        // Bits are added here and not assigned, because both fields may carry other flags. Main
        // and second use different offsets and masks for the same setting.
        if (k.flag(key::RESET_DATA_PROFINET_FAULT)) {
            m.setBits(58, U16, 0x400);
            s.setBits(1520, U32, 0x20);
        }
        m.u32(676, gatedPlusOne(k, key::ENABLE_ID_BAUD_PROFINET, key::ID_BAUD_PROFINET));
        s.u32(1752, m.get(676, U32));
    }
    // Copied once the loop above has put in its bits; an earlier copy would miss them.
    s.u32(160, m.get(160, U32));
}
} // namespace

void Read_ParGen_812(BuildContext& c)
{
    // Runs before the file check, so these defaults stand when there is no ParGen.xml.
    setBeforeFile(c);
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool agent = products::isSnmpAgent(c.product);

    writeBothAddresses(c, k);
    m.u16(104, profinetPort(k, key::PORT));
    s.u16(104, m.get(104, U16));
    // Both kinds of product write the name to both blocks; the SNMP fields below go to main alone.
    writeStationName(k, agent ? StationField::Short : StationField::Profinet, m, &s);
    if (agent) {
        writeSnmpV3(k, m, nullptr);
        writeSnmpTexts(k, m, nullptr);
        writeSnmpPorts(k, m, nullptr);
    }
    m.u32(116, uint32_t(k.integer(key::NB_IN)));
    m.u32(120, uint32_t(k.integer(key::NB_OUT)));
    copyToSecond(c, {{116, 116, U32}, {120, 120, U32}});
    if (c.product == kFullProduct) readFullProductKeys(c, k);
    readCanopenKeys(c, k);
}

namespace {
using tables::Row;

// The six tables in image order: records, the main block offset of their count.
struct TablePlace {
    int records;
    uint16_t countOffset;
};
// Read_CANopen_Files appends in this order, so a changed size moves each table behind it. The
// client read table, for example, starts at record 512 + 512 = 1024.
constexpr TablePlace kPlaces[] = {{512, 172}, {512, 176}, {256, 180}, {256, 184}, {128, 188}, {128, 192}};
// Indexes into kPlaces, so the two must keep the same order, with the read or receive table
// directly before its write or transmit partner.
enum Place { ServerRead, ServerWrite, ClientRead, ClientWrite, ReceivePdo, TransmitPdo };

// Bits of the record's byte at 29. A read or receive record has no Transmit bit.
enum Mode : uint8_t { Transmit = 1, OnChange = 2, AddId = 4, Synchronous = 8 };

uint32_t u(const Row& row, const char* name) { return uint32_t(row.required(name)); }
// Identifiers and times: the 64-bit conversion, so "2147484160" or 0x80000000 keeps its low 32 bits.
uint32_t wide(const Row& row, const char* name) { return uint32_t(row.required64(name)); }

// The addresses a row takes, from `at`, two bytes each; the others stay 0.
void putAddresses(std::span<uint8_t> rec, size_t at, const Row& row, int first, int taken)
{
    // `taken` counts from address 0 and not from `first`. A PDO of dimension 6 writes addresses 0
    // to 3 in its first call and 4 and 5 in its second. Attributes that are not taken may be
    // missing from the row.
    for (int k = first; k < first + 4; ++k)
        if (k < taken) common::putU16(rec, at + size_t(2 * (k - first)), u(row, co::Address_B[k]));
}

// Rounds down to 4, 2 or 1 addresses: 3 bytes take two, 8 bytes take four, and 0 still takes one.
// The record keeps the entered byte count itself at 28.
int sdoAddressesTaken(int32_t nByte) { return nByte >= 4 ? 4 : nByte >= 2 ? 2 : 1; }

// Offset 8 and the four positions from 12 are not written for SDO rows; their addresses start at
// 20.
void putServer(std::span<uint8_t> rec, const Row& row, bool write)
{
    common::putU16(rec, 4, u(row, co::Index));
    common::putU8(rec, 6, u(row, co::SubIndex));
    const int32_t nByte = row.required(co::NByte);
    putAddresses(rec, 20, row, 0, sdoAddressesTaken(nByte));
    common::putU8(rec, 28, uint32_t(nByte));
    common::putU8(rec, 29, write ? Transmit : 0);
}

void putClient(std::span<uint8_t> rec, const Row& row, bool write)
{
    common::putU8(rec, 7, u(row, co::Device_ID));
    common::putU16(rec, 4, u(row, co::Index));
    common::putU8(rec, 6, u(row, co::SubIndex));
    const int32_t nByte = row.required(co::NByte);
    common::putU32(rec, 8, wide(row, co::Poll_Time));
    uint8_t mode = 0;
    // On_Change counts only for write rows; a read row has mode 0 whatever the attribute says.
    if (write) mode = row.equals(co::On_Change, "Y") ? Transmit | OnChange : Transmit;
    putAddresses(rec, 20, row, 0, sdoAddressesTaken(nByte));
    common::putU8(rec, 28, uint32_t(nByte));
    common::putU8(rec, 29, mode);
}

void putPdo(std::span<uint8_t> rec, const Row& row, bool transmit)
{
    // Read in the file's attribute order.
    common::putU32(rec, 0, wide(row, co::COB_ID));
    uint8_t addId = row.equals(co::ADD_ID, "Y") ? AddId : 0;
    const int32_t dimension = row.required(co::Dimension);
    putAddresses(rec, 12, row, 0, dimension);
    putAddresses(rec, 20, row, 4, dimension);
    common::putU8(rec, 28, uint32_t(dimension));
    // One field with two meanings: the send time of a transmit PDO, the time-out of a receive PDO.
    common::putU32(rec, 8, wide(row, transmit ? co::Send_Time : co::TimeOut));
    uint8_t mode = 0;
    if (transmit) {
        mode = row.equals(co::On_Change, "Y") ? Transmit | OnChange : Transmit;
        if (row.equals(co::EnableSync, "Y")) {
            // Synchronous sending replaces the mode, so OnChange is dropped, and NumSync
            // overwrites the send time just stored, with 0 when it has no value. Send_Time must be
            // present all the same.
            mode = Transmit | Synchronous;
            common::putU32(rec, 8, uint32_t(row.number64(co::NumSync).value_or(0)));
        }
    }
    // AddId is joined in last because the synchronous case assigns the mode anew. Transmit,
    // Synchronous and AddId together give 1 + 8 + 4 = 13.
    common::putU8(rec, 29, mode | addId);
}

using PutRecord = void (*)(std::span<uint8_t>, const Row&, bool);

struct TableSource {
    const tables::Schema& (*schema)();
    PutRecord put;
    Place first;  // the place of the file's first group; the second follows it
};

// Pads a table to its capacity with empty records: 0xFFFF in the eight positions, 0 elsewhere.
void appendEmpty(QByteArray& out, int used, int records)
{
    QByteArray empty(kCanopenRecordSize, '\0');
    // Bytes 12 to 27 are the eight two-byte positions.
    for (int i = 12; i < 28; ++i) empty[i] = char(0xFF);
    for (int i = used; i < records; ++i) out.append(empty);
}

// Lenient: a missing or non-numeric value is 0.
uint32_t lenient(pugi::xml_node row, const char* name) { return uint32_t(tables::attrInt(row.attribute(name)).value_or(0)); }

void readGuardAndRestart(BuildContext& c)
{
    {
        const tables::StrictFile file(co::nodeGuard(), c.files, raiseBuildError);
        QByteArray& image = c.tables[Table::NodeGuard];
        RecordTable table(image, 4, kNodeGuardRecords, file.fileName(), QStringLiteral("rows"));
        if (file.exists())
            for (pugi::xml_node node : file.group(0).children()) {
                if (node.type() != pugi::node_element) continue;
                const std::span<uint8_t> rec = table.next();
                // Unlike the six tables, a guard row with a missing attribute does not stop the
                // build: it stays in the table with 0 there and is counted.
                common::putU16(rec, 0, lenient(node, co::GuardTime));
                common::putU8(rec, 2, lenient(node, co::NodeID));
                common::putU8(rec, 3, lenient(node, co::LifeTimeFactor));
            }
        // Guard records are padded with zeros, not 0xFFFF. This also runs without a file, so the
        // image has its full size and the count is 0.
        image.append(QByteArray(qsizetype(kNodeGuardRecords - int(table.count())) * 4, '\0'));
        c.main.u32(556, table.count());
        c.second.u32(1740, table.count());
    }
    const tables::StrictFile file(co::restart(), c.files, raiseBuildError);
    if (!file.exists()) return;
    int row = 0;
    for (pugi::xml_node node : file.group(0).children()) {
        if (node.type() != pugi::node_element) continue;
        // Checked ahead of the Enable test, so a 129th row stops the build even when it is not
        // enabled.
        if (row == kRestartBits)
            throw BuildError(QStringLiteral("%1 holds more than %2 rows").arg(file.fileName(), QString::number(kRestartBits)));
        if (std::strcmp(node.attribute(co::Enable_ReStart).value(), "Y") == 0) {
            // Row 10, counted from 0, is bit 2 of byte 1: mask 4 at main 541 and second 1725.
            const uint32_t bit = 1u << (row % 8);
            c.main.setBits(size_t(540 + row / 8), U8, bit);
            c.second.setBits(size_t(1724 + row / 8), U8, bit);
        }
        // Rows that are not enabled count too, since the bit stands for the row's place in the
        // file.
        ++row;
    }
}
} // namespace

void Read_CANopen_Files(BuildContext& c)
{
    const TableSource sources[] = {{co::sdoServer, putServer, ServerRead},
                                   {co::sdoClient, putClient, ClientRead},
                                   {co::pdo, putPdo, ReceivePdo}};
    // This reference stays valid when readGuardAndRestart adds its own table, because inserting
    // into a std::map does not move the existing entries.
    QByteArray& image = c.tables[Table::CanopenTables];
    image.clear();
    image.reserve(kCanopenTablesSize);
    for (const TableSource& src : sources) {
        const tables::StrictFile file(src.schema(), c.files, raiseBuildError);
        // Group 0 is the read or receive table and group 1 the write or transmit one; `g == 1`
        // below passes that on to the put function.
        for (int g : {0, 1}) {
            // For the client file, group 1 gives index 2 + 1 = 3: 256 records with their count at
            // 184.
            const TablePlace& place = kPlaces[src.first + g];
            QByteArray records;
            RecordTable table(records, kCanopenRecordSize, size_t(place.records), file.fileName(), QStringLiteral("rows"));
            // A missing file is not an error: both of its tables come out as empty records with
            // count 0.
            if (file.exists()) {
                int number = 0;
                for (pugi::xml_node node : file.group(g).children()) {
                    if (node.type() != pugi::node_element) continue;
                    src.put(table.next(), file.row(g, node, ++number), g == 1);
                }
            }
            // The used records go first and the padding after them. With 500 of 512 used, 12 empty
            // ones follow, and the count written below remains 500.
            image.append(records);
            appendEmpty(image, int(table.count()), place.records);
            c.main.u32(place.countOffset, table.count());
            c.second.u32(place.countOffset, table.count());
        }
    }
    if (products::hasNodeGuarding(c.product)) readGuardAndRestart(c);
}

void readCanopen(BuildContext& c)
{
    Read_ParGen_812(c);
    Read_CANopen_Files(c);
}

} // namespace compiler
