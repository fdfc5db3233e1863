/*
 * Turns the J1939 and NMEA 2000 settings into parameter block fields and one image of CAN frame
 * records, the receive table followed by the transmit table. A family's key reader runs first: it
 * returns the time-out for the receive rows and leaves the peer-to-peer bit in the main block,
 * where readFrames picks it up. Each table sums the bytes of its rows, and the running sum is the
 * data offset of the next row. Totals and counts end up in the main block and, for J1939, in the
 * second one too.
 */
#include "compiler/pgn_tables.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"
#include "tables/pgn_frames.h"
#include "tables/row_reader.h"

#include <cstring>

namespace compiler {

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;
namespace pgn = tables::pgn;
using tables::Row;

// Decides the identifier layout, which flags apply and whether the totals are copied to the second
// block; the record offsets are common to both.
enum class Bus { J1939, Nmea2000 };

// All bits set. It fills the first three words of an unused record, and the word at 8 of a
// transmit record even when a row fills it.
constexpr uint32_t kNotWritten = 0xFFFFFFFF;
// These bits share byte 30 of a record and are combined: a transmit row sent on timer and on data
// change holds 0x31.
constexpr uint8_t kTransmit = 0x01;
constexpr uint8_t kOnTimer = 0x10;
constexpr uint8_t kOnDataChange = 0x20;
constexpr uint8_t kOnRequestTx = 0x40;

// A record no row fills: the three first fields "not written"; a transmit record keeps its kind bit.
void clearRecord(std::span<uint8_t> rec, bool transmit)
{
    // Covers bytes 0 to 11; the rest keep the zeros that readTable pads the image with.
    for (size_t off : {0, 4, 8}) common::putU32(rec, off, kNotWritten);
    if (transmit) common::putU8(rec, 30, kTransmit);
}

// Optional numbers of a row: a missing or non-numeric value takes the default.
int32_t number(const Row& row, const char* name, int32_t def)
{
    return row.number(name).value_or(def);
}

// While a table is read, bytes is also the offset at which the next row's data starts.
struct Totals {
    uint32_t bytes = 0;
    uint32_t count = 0;
};

// What a receive record depends on besides its own row; the same for the whole table, with the
// time-out in milliseconds.
struct ReceiveRules {
    Bus bus;
    bool peerToPeer;
    uint32_t timeout;
};

// Returns the bytes the row takes in the input data.
uint32_t putReceive(std::span<uint8_t> rec, const Row& row, const ReceiveRules& r, uint32_t offset)
{
    // J1939 rows give the data page apart from the 16-bit PGN: PGN 65280 on page 1 makes 130816.
    // An NMEA 2000 row's PGN is taken whole.
    uint32_t id = r.bus == Bus::J1939 ? uint32_t(number(row, pgn::PGN, 0)) + uint32_t(number(row, pgn::DP, 0)) * 65536
                                      : uint32_t(number(row, pgn::PGN, 0));
    // Between peers the source address is left out of the identifier.
    id = r.peerToPeer ? id * 256 : id * 256 + uint32_t(number(row, pgn::SA, 0));
    // The PGN sits above an 8-bit source address: PGN 61444 (0xF004) with address 3 gives
    // 0xF00403, or 0xF00400 between peers.
    common::putU32(rec, 0, id);
    // The match is exact, so a lower-case "y" leaves the time-out at 0.
    common::putU32(rec, 8, row.equals(pgn::Delete, "Y") ? r.timeout : 0);

    uint8_t flags = 0;
    const bool tp = row.equals(pgn::TP, "Y");
    const bool fp = r.bus == Bus::Nmea2000 && row.equals(pgn::FP, "Y");
    if (r.bus == Bus::Nmea2000) flags |= (tp ? 0x02 : 0) | (fp ? 0x04 : 0);
    common::putU16(rec, 12, offset);
    uint32_t start = 0;
    // Without other data in the row, it covers one full CAN frame of 8 bytes.
    uint32_t bytes = 8;
    // Here a missing start or length counts as 0, and the 8-byte default does not apply.
    if (tp || fp) {
        common::putU16(rec, 28, 1);
        start = uint32_t(number(row, pgn::TP_Start, 0));
        bytes = uint32_t(number(row, pgn::TP_NByte, 0));
    } else {
        const auto s = row.number(pgn::TP_Start);
        const auto n = row.number(pgn::TP_NByte);
        // For a single frame, start and length count only as a pair: a row with a start of 2 and
        // no length still covers 8 bytes from 0.
        if (s && n) {
            start = uint32_t(*s);
            bytes = uint32_t(*n);
        }
    }
    common::putU16(rec, 14, start);
    common::putU16(rec, 16, bytes);
    if (r.bus == Bus::J1939) {
        if (row.upperIs(pgn::OnRequest, "Y")) flags |= 0x80;
        common::putU32(rec, 20, uint32_t(number(row, pgn::OnReq_Time, 0)));
    }
    common::putU8(rec, 30, flags);
    return bytes;
}

// The sending flags and the period; the older J1939 form names one mode in T_Type, which NMEA 2000
// files never had.
uint8_t sendingMode(const Row& row, Bus bus, uint32_t& period)
{
    // Cleared first, because the paths without a timer return without setting it.
    period = 0;
    if (bus == Bus::J1939 && row.has(pgn::T_Type)) {
        if (row.upperIs(pgn::T_Type, "ON DATA CHANGE")) return kOnDataChange;
        // Without a numeric SendTimer the row falls through to the separate flags below, even
        // though it has T_Type.
        if (const auto t = row.number(pgn::SendTimer)) {
            period = uint32_t(*t);
            return kOnTimer;
        }
    }
    // Unlike T_Type, these attributes combine: request and timer together give 0x50. The period is
    // read only when the timer is on.
    uint8_t flags = 0;
    if (row.upperIs(pgn::On_Request, "Y")) flags |= kOnRequestTx;
    if (row.upperIs(pgn::On_Data_Change, "Y")) flags |= kOnDataChange;
    if (row.upperIs(pgn::On_Timer, "Y")) {
        flags |= kOnTimer;
        period = uint32_t(number(row, pgn::SendTimer, 0));
    }
    return flags;
}

// Returns the bytes the row takes in the output data.
uint32_t putTransmit(std::span<uint8_t> rec, const Row& row, Bus bus, uint32_t offset)
{
    // Priority, PGN, SA and, on J1939, DP must be present here, while a receive row counts a
    // missing number as 0.
    const uint32_t priority = uint32_t(row.required(pgn::Priority));
    uint32_t id = 0;
    if (bus == Bus::J1939) {
        const uint32_t dp = uint32_t(row.required(pgn::DP));
        // Builds the 29-bit CAN identifier: priority from bit 26, data page at bit 24, PGN from
        // bit 8. Priority 6, page 0 and PGN 61444 give 0x18F00400, and the source address fills
        // the low byte afterwards.
        id = ((priority * 4 + dp) * 65536 + uint32_t(row.required(pgn::PGN))) * 256;
    } else {
        // 262144 is 4 x 65536, so the priority again starts at bit 26 while the PGN brings its own
        // page bits: priority 2 with PGN 129025 gives 0x09F80100.
        id = (priority * 262144 + uint32_t(row.required(pgn::PGN))) * 256;
    }
    common::putU32(rec, 0, id + uint32_t(row.required(pgn::SA)));
    common::putU32(rec, 8, kNotWritten);

    uint32_t period = 0;
    // This call also sets period through its reference, so it must come before the period is
    // stored.
    uint8_t flags = kTransmit | sendingMode(row, bus, period);
    common::putU32(rec, 4, period);
    // Signed: a negative count is no multi-packet one.
    int32_t bytes = 8;
    bool multi = false;
    if (bus == Bus::Nmea2000 && row.equals(pgn::FP, "Y")) {
        // Checked before the length is read, as the default of 8 would otherwise hide a missing
        // one.
        row.require(pgn::TP_NByte);
        bytes = number(row, pgn::TP_NByte, 8);
        flags |= 0x04 | (bytes > 233 ? 0x02 : 0);
        multi = true;
    } else {
        bytes = number(row, pgn::TP_NByte, 8);
        // Without FP the length alone decides: 8 bytes is a single frame, 9 is multi-packet and,
        // on NMEA 2000, also sets 0x02.
        multi = bytes > 8;
        if (multi && bus == Bus::Nmea2000) flags |= 0x02;
    }
    common::putU16(rec, 12, offset);
    common::putU16(rec, 16, uint32_t(bytes));
    common::putU16(rec, 28, multi ? 1 : 0);
    common::putU8(rec, 30, flags);
    return uint32_t(bytes);
}

// One table of the image: the file's rows from record 0, the rest cleared; nothing when the file is missing.
template <typename PutRow>
Totals readTable(const tables::Schema& schema, const BuildContext& c, bool transmit, QByteArray& out, PutRow put)
{
    const tables::StrictFile file(schema, c.files, raiseBuildError);
    // A separate image per table, so record numbers start at 0 in both and the finished halves are
    // simply joined.
    QByteArray image;
    RecordTable records(image, kPgnRecordSize, kPgnRecords, file.fileName(), QStringLiteral("rows"));
    Totals t;
    // The rows are the root's elements, whatever their name; a file that opens with a declaration or a
    // comment has no root and is an empty table.
    int n = 0;
    for (pugi::xml_node node : file.root().children()) {
        if (node.type() != pugi::node_element) continue;
        const Row row = file.row(pgn::kRows, node, ++n);
        // The sum so far is passed as the offset before the row's own bytes are added: rows of 8,
        // 20 and 8 bytes start at 0, 8 and 28.
        t.bytes += put(records.next(), row, t.bytes);
    }
    t.count = records.count();
    // The image must reach its full 16384 bytes before the loop, which writes straight into the
    // unused records.
    image.resize(kPgnRecords * kPgnRecordSize, '\0');
    for (int i = int(t.count); i < kPgnRecords; ++i)
        clearRecord(std::span(reinterpret_cast<uint8_t*>(image.data()) + i * kPgnRecordSize, kPgnRecordSize), transmit);
    out.append(image);
    return t;
}

void readFrames(BuildContext& c, Bus bus, uint32_t timeout)
{
    const bool j1939 = bus == Bus::J1939;
    // Relies on the key reader having set bit 0 from PEER_TO_PEER, so the keys have to be read
    // before the frames.
    const ReceiveRules rules{bus, (c.main.get(152, U32) & 1) != 0, timeout};
    QByteArray& image = c.tables[Table::PgnTables];
    // readTable appends, so leftover content would push both tables out of place.
    image.clear();
    // The order of these two calls fixes the layout: receive records from byte 0, transmit records
    // from byte 16384.
    const Totals rx = readTable(j1939 ? pgn::j1939Receive() : pgn::nmeaReceive(), c, false, image,
                                [&](std::span<uint8_t> rec, const Row& row, uint32_t offset) { return putReceive(rec, row, rules, offset); });
    const Totals tx = readTable(j1939 ? pgn::j1939Send() : pgn::nmeaSend(), c, true, image,
                                [&](std::span<uint8_t> rec, const Row& row, uint32_t offset) { return putTransmit(rec, row, bus, offset); });
    // The agent reports empty process data as 0; the PROFINET devices need at least one byte.
    const bool atLeastOne = !products::isSnmpAgent(c.product);
    c.main.u32(116, rx.bytes == 0 && atLeastOne ? 1 : rx.bytes);
    c.main.u32(120, tx.bytes == 0 && atLeastOne ? 1 : tx.bytes);
    // The counts stay as read, so a table without rows shows 0 here even where its byte total was
    // raised to 1.
    c.main.u32(144, rx.count);
    c.main.u32(148, tx.count);
    // Copied back from the main block, so the second one gets the raised totals as well.
    if (j1939)
        for (size_t off : {116, 120, 144, 148}) c.second.u32(off, c.main.get(off, U32));
}
} // namespace

uint32_t Read_ParGen_817(BuildContext& c)
{
    namespace key = tables::pargen::j1939;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return 0;
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool agent = products::isSnmpAgent(c.product);

    writeBothAddresses(c, k);
    if (agent)
        writeStationName(k, StationField::Agent, m, nullptr);
    else
        writeStationName(k, StationField::Profinet, m, &s);
    // Starting values only; readFrames replaces them with the totals of the rows.
    for (size_t off : {116, 120}) {
        m.u32(off, 0);
        s.u32(off, 0);
    }
    if (agent) {
        writeSnmpV3(k, m, nullptr);
        m.u16(300, 0);
        writeSnmpTexts(k, m, nullptr);
        writeSnmpPorts(k, m, &s);
    }
    // The key is an index into the rate table, not the rate itself.
    const uint32_t baud = kCanBusBaud.at(k.integer(key::BAUDRATE));
    m.u32(0, baud);
    s.u32(0, baud);
    s.u32(4, baud);
    if (k.flag(key::PEER_TO_PEER)) {
        m.setBits(152, U32, 1);
        s.setBits(152, U32, 1);
    }
    const uint32_t id = uint32_t(k.integer(key::ID));
    m.u32(28, id);
    s.u32(28, id);
    const bool cancelGate = k.flag(key::EN_NOT_STANDARD_CANCEL_DATA);
    // With the option off the byte is 255, whatever value the file holds.
    m.u8(131, cancelGate ? uint32_t(k.integer(key::NOT_STANDARD_CANCEL_DATA_VALUE)) : 255);
    // The second block repeats the family byte as the main block holds it.
    s.u8(1789, m.get(131, U8));
    if (!agent && k.flag(key::EN_WHEN_PROFINET_OK)) {
        m.setBits(58, U16, 0x08);
        s.setBits(97, U8, 0x80);
    }
    // The key is in seconds: 5 gives 5000 ms.
    return uint32_t(k.integer(key::TIMEOUT)) * 1000;
}

uint32_t Read_ParGen_802(BuildContext& c)
{
    namespace key = tables::pargen::nmea2000;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return 0;
    ParameterBlock& m = c.main;
    // Unlike Read_ParGen_817, this family writes to the main block alone.
    writeAddresses(m, readAddresses(k));
    writeStationName(k, StationField::Profinet, m, nullptr);
    m.u32(116, 0);
    m.u32(120, 0);
    m.u32(0, kCanBusBaud.at(k.integer(key::BAUDRATE)));
    if (k.flag(key::PEER_TO_PEER)) m.setBits(152, U32, 1);
    return uint32_t(k.integer(key::TIMEOUT)) * 1000;
}

void Read_J1939_Frames(BuildContext& c, uint32_t timeout)
{
    readFrames(c, Bus::J1939, timeout);
}

void Read_NMEA_Frames(BuildContext& c, uint32_t timeout)
{
    readFrames(c, Bus::Nmea2000, timeout);
}

void readJ1939(BuildContext& c)
{
    // The nested call sets the order: the keys are read and the blocks filled before the first
    // frame row is looked at.
    Read_J1939_Frames(c, Read_ParGen_817(c));
}

void readNmea2000(BuildContext& c)
{
    // Same order as for J1939. Without ParGen.xml the time-out is 0, but the frame files are still
    // read.
    Read_NMEA_Frames(c, Read_ParGen_802(c));
}

} // namespace compiler
