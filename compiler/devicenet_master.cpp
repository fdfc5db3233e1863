/*
 * Builds the DeviceNet master's node table and byte maps and fills its fields of the main block.
 * The node rows are read first, because their order and their byte counts decide which slave rows
 * of the second file are used and how many bytes of each. The tables grow in separate arrays that
 * are then padded to fixed sizes and joined, so each part starts at a fixed offset. The ParGen.xml
 * keys are read last.
 */
#include "compiler/devicenet_master.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "tables/dnetm_defoff.h"
#include "tables/dnetm_net.h"
#include "tables/row_reader.h"

namespace compiler {

namespace {
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

namespace net = tables::dnetm_net;
namespace off = tables::dnetm_defoff;
using tables::elements;

struct Node {
    uint32_t id;
    int32_t nbIn;
    int32_t nbOut;
};

// Fills `image` with a record per node and returns the same nodes in file order for the byte maps.
// Without the file both stay empty and the caller writes a node count of 0.
std::vector<Node> readNodes(BuildContext& c, QByteArray& image)
{
    const tables::StrictFile file(net::schema(), c.files, raiseBuildError);
    RecordTable nodes(image, kDnetmNodeSize, kDnetmNodes, file.fileName(), QStringLiteral("slaves"));
    std::vector<Node> out;
    if (!file.exists()) return out;
    uint32_t inAt = 0;
    uint32_t outAt = 0;
    int number = 0;
    for (pugi::xml_node node : elements(file.group(net::kSlaves))) {
        const tables::Row row = file.row(net::kSlaves, node, ++number);
        const Node n{uint32_t(row.required(net::ID)), row.required(net::NB_IN), row.required(net::NB_OUT)};
        std::span<uint8_t> rec = nodes.next();
        common::putU8(rec, 0, n.id);
        common::putU16(rec, 4, uint32_t(n.nbIn));
        common::putU16(rec, 6, uint32_t(n.nbOut));
        uint32_t flags = 0;
        // Each reset is a bit of its own, so a node with both set to "Y" gets 3.
        if (row.choiceIs(net::Reset_DeviceNet, "Y")) flags |= 1;
        if (row.choiceIs(net::Reset_PROFINET, "Y")) flags |= 2;
        common::putU16(rec, 10, flags);
        // The start offsets are the sums of the counts before this node: input counts of 4, 2 and
        // 8 give starts of 0, 4 and 6.
        common::putU16(rec, 12, inAt);
        common::putU16(rec, 14, outAt);
        inAt += uint32_t(n.nbIn);
        outAt += uint32_t(n.nbOut);
        out.push_back(n);
    }
    return out;
}

// Appends an entry per mapped byte of one direction; "None" (or any negative offset) maps nothing.
void readBytes(const tables::StrictFile& file, int g, pugi::xml_node slave, const Node& node, int32_t count,
               RecordTable& map)
{
    const pugi::xml_node group = file.group(g, slave);
    int32_t k = 0;
    for (pugi::xml_node byte : elements(group)) {
        // `k` counts unmapped rows too, so a byte keeps its position when an earlier one maps
        // nothing.
        if (k >= count) break;
        const tables::Row row = file.row(g, byte, k + 1);
        row.require(off::Offset);
        const int32_t offset = tables::attrInt(byte.attribute(off::Offset)).value_or(-1);
        if (offset >= 0) {
            std::span<uint8_t> entry = map.next();
            // Byte 5 of node 3 is stored as 3 * 1024 + 5 = 3077. The 16-bit field has room for
            // node 63 with byte 1023, which gives 65535.
            common::putU16(entry, 0, node.id * 1024 + uint32_t(k));
            common::putU16(entry, 2, uint32_t(offset));
        }
        ++k;
    }
}

// An image already longer than `size` stays as it is, since a negative count makes an empty array.
void padTo(QByteArray& image, qsizetype size, char fill)
{
    image.append(QByteArray(size - image.size(), fill));
}
} // namespace

void Read_DNETM_Files(BuildContext& c)
{
    QByteArray nodeImage;
    const std::vector<Node> nodes = readNodes(c, nodeImage);

    const tables::StrictFile file(off::schema(), c.files, raiseBuildError);
    QByteArray inImage;
    QByteArray outImage;
    RecordTable inMap(inImage, 4, kDnetmMapEntries, file.fileName(), QStringLiteral("input bytes"));
    RecordTable outMap(outImage, 4, kDnetmMapEntries, file.fileName(), QStringLiteral("output bytes"));
    if (file.exists()) {
        // Slave rows belong to the nodes by position; rows beyond the last node are ignored.
        const std::vector<pugi::xml_node> slaves = elements(file.root());
        for (size_t j = 0; j < slaves.size() && j < nodes.size(); ++j) {
            readBytes(file, off::kByteIn, slaves[j], nodes[j], nodes[j].nbIn, inMap);
            readBytes(file, off::kByteOut, slaves[j], nodes[j], nodes[j].nbOut, outMap);
        }
    }
    c.main.u32(124, uint32_t(nodes.size()));
    c.main.u32(136, inMap.count());
    c.main.u32(140, outMap.count());

    // The node records take 1024 bytes and zeros follow up to 2048; the input map starts there and
    // the output map at 8192, for 14336 bytes in all. Unused map entries are filled with 0xFF
    // because an all-zero entry would read as byte 0 of node 0 mapped to offset 0.
    QByteArray& image = c.tables[Table::DnetmTables];
    image = nodeImage;
    padTo(image, 2 * kDnetmNodes * kDnetmNodeSize, '\0');
    padTo(inImage, kDnetmMapEntries * 4, '\xFF');
    padTo(outImage, kDnetmMapEntries * 4, '\xFF');
    image += inImage;
    image += outImage;
}

void Read_ParGen_814(BuildContext& c)
{
    ParameterBlock& m = c.main;
    // Set before the file check, so these values are there without ParGen.xml too.
    m.set({{58, U16, 0}, {96, U32, 0}, {220, U32, 0x64800}, {212, U32, 0x65000}, {216, U32, 0x66800}});
    namespace key = tables::pargen::devicenet_master;
    namespace pn = tables::pargen::profinet;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    writeAddresses(m, readAddresses(k));
    writeStationName(k, StationField::Profinet, m, nullptr);
    m.u32(116, uint32_t(k.integer(key::NB_IN)));
    m.u32(120, uint32_t(k.integer(key::NB_OUT)));
    // The device takes the address one higher than entered, so that 0 means off.
    if (k.flag(pn::ENABLE_DIAGNOSTIC)) m.u16(300, uint32_t(k.integer(pn::DIAGNOSTIC_ADDRESS) + 1));
    m.u8(128, uint32_t(k.integer(key::ID_DEV)));
    m.u32(0, kDeviceNetBaud.at(k.integer(key::BAUDRATE)));
}

void readDeviceNetMaster(BuildContext& c)
{
    Read_DNETM_Files(c);
    Read_ParGen_814(c);
}

} // namespace compiler
