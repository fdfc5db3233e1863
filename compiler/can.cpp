/*
 * Fills the main and second parameter blocks and the CAN frame image of one build from ParGen.xml
 * and the frame and info files. readCan hands the same BuildContext to the key reader and then to
 * the frame reader, and both leave their results in it. Several keys go into main first and are
 * read back from there for second, so main has to be written before the copy. For the frames,
 * putFrame lays out a record with its byte positions unmapped, and readInfo then fills them in,
 * relying on the length putFrame stored.
 */
#include "compiler/can.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"
#include "tables/can_frames.h"
#include "tables/can_info.h"
#include "tables/row_reader.h"

namespace compiler {

namespace {
namespace key = tables::pargen::can;
namespace pn = tables::pargen::profinet;
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;

constexpr uint32_t kCanRates[] = {10000, 20000, 50000, 62500, 100000, 125000, 250000, 500000, 800000, 1000000};
constexpr RateTable kCanBaud{kCanRates, 1000000};

// The function bytes and ports the family sets whether or not ParGen.xml is there.
void setFixedFields(BuildContext& c, bool agent)
{
    ParameterBlock& m = c.main;
    m.set({{58, U16, 0}, {97, U8, 0}, {98, U8, 0}, {99, U8, 0}});
    if (agent) {
        m.u8(96, 0);
        return;
    }
    // Not reached for SNMP agents: they get 0 in byte 96 above and return.
    copyPortAndFunctions(c);
}

void readProfinetTail(BuildContext& c, const ParGenKeys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const uint32_t nbIn = uint32_t(k.integer(key::NB_IN));
    const uint32_t nbOut = uint32_t(k.integer(key::NB_OUT));
    m.u32(116, nbIn);
    s.u32(116, nbIn);
    m.u32(120, nbOut);
    s.u32(120, nbOut);
    // The device takes these addresses one higher than entered, so that 0 means off.
    if (k.flag(pn::ENABLE_DIAGNOSTIC)) m.u16(300, uint32_t(k.integer(pn::DIAGNOSTIC_ADDRESS) + 1));
    // Outside the condition on purpose of the copy: with diagnostics off, second still takes
    // whatever main holds at 300.
    s.u16(384, m.get(300, U16));
    if (products::hasModbusPolls(c.product)) {
        if (k.flag(pn::ENABLE_MODBUS_POLLS)) m.u32(672, uint32_t(k.integer(pn::MODBUS_POLLS_ADDRESS) + 1));
        s.u32(1748, m.get(672, Width::U32));
    }
}
} // namespace

void Read_ParGen_811(BuildContext& c)
{
    // The fixed fields come before the existence check, so a project without ParGen.xml still gets
    // them and nothing more from here.
    const bool agent = products::isSnmpAgent(c.product);
    setFixedFields(c, agent);
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;

    writeBothAddresses(c, k);
    const uint32_t port = profinetPort(k, key::PORT);
    m.u16(104, port);
    s.u16(104, port);
    if (agent)
        writeStationName(k, StationField::Agent, m, nullptr);
    else
        writeStationName(k, StationField::Profinet, m, &s);

    // Replaces the 0 from setFixedFields with two flag bits: bit 0 for sending back, bit 1 for the
    // replay. Both enabled gives 3.
    m.u8(99, (k.flag(key::SEND_BACK_CAN_MESS) ? 1u : 0u) | (k.flag(key::SEND_REPLAY_TUNNEL_PORT) ? 2u : 0u));
    s.u8(99, m.get(99, U8));

    if (agent) {
        writeSnmpV3(k, m, nullptr);
        writeSnmpTexts(k, m, nullptr);
        writeSnmpPorts(k, m, &s);
        // Agents take a fixed 1024 for both sizes, where the other products read NB_IN and NB_OUT
        // in readProfinetTail.
        m.u32(116, 1024);
        m.u32(120, 1024);
    } else {
        readProfinetTail(c, k);
    }

    const uint32_t rate = kCanBaud.at(k.integer(key::BAUDRATE));
    // Second holds the rate twice, at 0 and at 4; main holds it once.
    m.u32(0, rate);
    s.u32(0, rate);
    s.u32(4, rate);
}

namespace {
namespace key = tables::pargen::can;
namespace pn = tables::pargen::profinet;
namespace cf = tables::can_frames;
namespace ci = tables::can_info;
using tables::Row;

// Decides which attributes a frame row must have and which record fields putFrame writes.
enum class Direction { Receive, Send };

// Record layout: COB-ID u32 at 0, send period u32 at 4, receive time-out u32 at 8, flags at 13,
// data length at 14, the eight byte positions i16 from 16.
constexpr size_t kPositions = 16;

void putFrame(std::span<uint8_t> rec, Direction d, const Row& row)
{
    uint32_t cobId = uint32_t(row.required(cf::Cob_Id));
    // Bit 31 of the stored id marks an extended frame: 0x18FF0001 becomes 0x98FF0001. Because the
    // mark is added and not ORed, the entered id has to come without that bit.
    if (row.equals(cf::Type, cf::kExtendedType)) cobId += 0x80000000u;
    common::putU32(rec, 0, cobId);
    common::putU8(rec, 14, uint32_t(row.required(cf::Dimension)));
    if (d == Direction::Receive) {
        common::putU32(rec, 8, uint32_t(row.required(cf::TimeOut)));
    } else {
        // The period is required even when the row sends on data change and 0 is stored in its
        // place, so a row without it stops the build.
        const uint32_t period = uint32_t(row.required(cf::Timer_Send));
        row.require(cf::Send_Type);
        common::putU32(rec, 4, row.upperIs(cf::Send_Type, "ON DATA CHANGE") ? 0 : period);
        row.require(cf::RTR);
        // Bit 0 is set for each send frame and stays clear for receive frames, which never write
        // this byte here. With RTR the value is 0x11.
        common::putU8(rec, 13, 1u | (row.upperIs(cf::RTR, "Y") ? 1u << 4 : 0u));
    }
    // Start with no byte mapped, so a frame without an info row, or the bytes past its length,
    // keep kNone.
    for (int k = 0; k < ci::kBytes; ++k) common::putU16(rec, kPositions + 2 * size_t(k), ci::kNone);
}

// Row i of the info file maps the bytes of frame i of its direction; extra rows are ignored.
void readInfo(const tables::Schema& schema, const products::ProjectFiles& files, std::span<uint8_t> frames,
              uint32_t count)
{
    const tables::StrictFile file(schema, files, raiseBuildError);
    if (!file.exists()) return;
    uint32_t i = 0;
    for (pugi::xml_node node : file.group(ci::kRows).children()) {
        // Has to come before the subspan below: index `count` is already past the last frame of
        // this direction.
        if (i == count) break;
        std::span<uint8_t> rec = frames.subspan(i * kCanFrameRecordSize, kCanFrameRecordSize);
        // The record above is picked with the index from 0; the increment here makes the row
        // number passed on start at 1.
        const Row row = file.row(ci::kRows, node, int(++i));
        const uint32_t length = rec[14];
        // Only the positions within the frame's length are required. A length of 3 reads B[0] to
        // B[2] into offsets 16, 18 and 20; a length above kBytes stops at kBytes.
        for (uint32_t k = 0; k < uint32_t(ci::kBytes) && k < length; ++k)
            common::putU16(rec, kPositions + 2 * k, uint32_t(row.required(ci::B[k])));
    }
}

struct DirectionFiles {
    Direction direction;
    const tables::Schema& frames;
    const tables::Schema& info;
};
} // namespace

void Read_CAN_Frames(BuildContext& c)
{
    QByteArray& image = c.tables[Table::CanFrames];
    RecordTable table(image, kCanFrameRecordSize, kCanFrameRecords, QString(), QStringLiteral("frames"));
    const DirectionFiles directions[] = {{Direction::Receive, cf::receiveSchema(), ci::receiveSchema()},
                                         {Direction::Send, cf::sendSchema(), ci::sendSchema()}};
    for (const DirectionFiles& d : directions) {
        // Both directions share one table, so this marks where the records of the current one
        // begin.
        const uint32_t first = table.count();
        {
            // The frames file goes before its info file is read: one document held at a time.
            const tables::StrictFile file(d.frames, c.files, raiseBuildError);
            // Without the frames file its info file is not read either, as there would be no
            // records to map.
            if (!file.exists()) continue;
            table.setFileName(file.fileName());
            int number = 0;
            for (pugi::xml_node node : file.group(cf::kFrames).children()) {
                if (node.type() != pugi::node_element) continue;
                putFrame(table.next(), d.direction, file.row(cf::kFrames, node, ++number));
            }
        }
        // Taken only after the rows are in, since a QByteArray that grows may move its bytes and
        // leave an earlier span dangling.
        std::span<uint8_t> all(reinterpret_cast<uint8_t*>(image.data()), size_t(image.size()));
        // With 10 receive and 4 send frames, the send pass starts at byte 320 and maps at most 4
        // rows.
        readInfo(d.info, c.files, all.subspan(first * kCanFrameRecordSize), table.count() - first);
    }
    // The total of both directions, 14 in that example.
    c.main.u32(112, table.count());
    c.second.u32(112, table.count());
}

void readCan(BuildContext& c)
{
    Read_ParGen_811(c);
    Read_CAN_Frames(c);
}

} // namespace compiler
