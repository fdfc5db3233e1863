/*
 * Builds the M-Bus banks from ParGen.xml, M_Bus.xml and, for an SNMP agent with map code 1,
 * SNMP_Trap.xml. Settings come first, because the map code and working mode decide how many bytes
 * a variable takes and where its node's data starts. The nodes are then read, given data offsets
 * and encoded twice from the same list, since the addresses inside an image depend on its starting
 * position. The second block lives in the context and is filled along the way, so it is turned
 * into its bank last.
 */
#include "compiler/mbus.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/xml.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/serial_line.h"
#include "compiler/kit/snmp_fields.h"
#include "compiler/kit/snmp_tables.h"
#include "products/converters.h"
#include "products/products.h"
#include "tables/mbus.h"
#include "tables/row_reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace compiler {

namespace {
namespace mb = tables::mbus;
namespace key = tables::pargen::mbus;
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

constexpr int kNodeRecord = 23;
constexpr int kTrailerSize = 26;
constexpr uint32_t kMeterRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
constexpr RateTable kMeterBaud{kMeterRates, 2400};
constexpr int kDefaultBaudCode = 3;  // 2400 bit/s, the trailer's code when there is no ParGen.xml

bool agent(int product) { return products::isSnmpAgent(product); }
uint32_t productByte(int product) { return agent(product) ? 224 : 192; }

// Without ParGen.xml these defaults reach bank.bin unchanged; with it, readSettings replaces some
// of them, such as the 10001 at 54 and 56.
ParameterBlock headBlock(int product)
{
    const Field defaults[] = {{0, U32, 125000}, {12, U32, 9600}, {16, U16, 8}, {52, U16, 10000},
                              {54, U16, 10001}, {56, U16, 10001}, {58, U16, productByte(product)},
                              {60, U32, 2400}, {64, U16, 8}, {66, U16, 2}, {96, U8, productByte(product)}};
    ParameterBlock b(defaults);
    b.ip(40, {192, 168, 2, 205});
    b.ip(44, {255, 255, 255, 0});
    b.ip(48, {255, 255, 255, 255});
    return b;
}

ParameterBlock secondBlock(int product)
{
    const Field defaults[] = {{0, U32, 250000}, {4, U32, 250000}, {8, U32, 9600}, {52, U16, 10000},
                              {59, U8, productByte(product)}, {60, U32, 9600}, {526, U8, 1}, {529, U8, 1},
                              {532, U8, 8}, {535, U8, 8}, {570, U8, 191}, {590, U8, 1},
                              {596, U32, 0x68800}, {600, U32, 120000}};
    ParameterBlock b(defaults);
    b.ip(40, {192, 168, 0, 5});
    b.ip(44, {255, 255, 255, 0});
    b.ip(48, {255, 255, 255, 255});
    b.ip(72, {192, 168, 0, 10});
    return b;
}

// The ParGen.xml values the blocks and the trailer take, with their defaults when the file is missing.
struct Settings {
    uint32_t mapCode = 0;
    std::array<uint8_t, 4> ip{192, 168, 0, 5};
    std::array<uint8_t, 4> mask{255, 255, 255, 0};
    std::array<uint8_t, 4> gateway{192, 168, 0, 1};
    uint8_t enGat = 0;
    uint32_t nbOut = 0;  // outputSize's, with the file or without it
    int32_t baudCode = kDefaultBaudCode;
    int32_t parCode = 0;
    uint32_t reqDelay = 0;
    uint8_t workingMode = 0;
    uint8_t nsErrorCode = 0;
};

// Stops the build on a missing or non-numeric key instead of going on with a default. Reading *v
// afterwards relies on raiseBuildError not returning.
int32_t requiredKey(const ParGenKeys& k, const tables::pargen::Key& required)
{
    const auto v = common::parseInt(k.text(required));
    if (!v) raiseBuildError(QStringLiteral("ParGen.xml: \"%1\" is missing or not a number").arg(QLatin1String(required.name)));
    return *v;
}

// The agent's output area is 1024 bytes whatever ParGen.xml says, or when there is none.
uint32_t outputSize(const ParGenKeys& k, int product)
{
    if (agent(product)) return 1024;
    if (!k.exists()) return 1439;
    // Only the low 16 bits count, and the result is then held within 1..1439: 65536 masks to 0 and
    // becomes 1, while 2000 becomes 1439.
    const uint32_t v = uint32_t(k.integer(key::NB_OUT)) & 0xFFFF;
    return v == 0 ? 1 : std::min<uint32_t>(v, 1439);
}

// The SNMP fields of product 21: the kit writes them at the main block's places, which lie 292 (and
// 376 for contact and location) below the second block's.
void writeAgentFields(const ParGenKeys& k, ParameterBlock& head, ParameterBlock& second)
{
    // Missing or not a number is neither 1 nor 2, so 2 bytes.
    const int32_t aux = k.integer(key::AUX_INT_DIM);
    head.u32(324, aux == 1 ? 4 : aux == 2 ? 8 : 2);
    // A scratch block takes the kit's writes at main offsets, so that they can be moved into the
    // second block without touching the main one. The word at 432 goes to 776, a shift of 344 that
    // the two copies below do not share.
    ParameterBlock at;
    writeSnmpV3(k, at, nullptr);
    writeSnmpTexts(k, at, nullptr);
    second.u32(776, at.get(432, U32));
    // The spans below view this local, so it must outlive both copies. The source ranges 456..487
    // and 488..539 touch, and so do their targets, but in the opposite order.
    const auto image = at.image();
    second.bytes(780, 52, std::span(image).subspan(488, 52));
    second.bytes(832, 32, std::span(image).subspan(456, 32));
}

// Writes into both blocks as it reads, so c.second must already hold its defaults. Without
// ParGen.xml it returns early with the Settings defaults, and only the output size still depends
// on the product.
Settings readSettings(const ParGenKeys& k, BuildContext& c, ParameterBlock& head)
{
    Settings s{.nbOut = outputSize(k, c.product)};
    if (!k.exists()) return s;
    ParameterBlock& second = c.second;
    s.mapCode = uint32_t(products::SNMP_Map_Code(k.text(key::SNMP_MAP)));
    second.u8(876, s.mapCode);
    const tables::pargen::AddressKeys& address = tables::pargen::address::MAIN;
    s.ip = k.octets(address.ip);
    s.mask = k.octets(address.mask);
    s.gateway = k.octets(address.gateway);
    s.enGat = uint8_t(k.integer(key::EN_GAT));
    const Addresses addresses{s.ip, s.mask, s.enGat == 0 ? std::array<uint8_t, 4>{255, 255, 255, 255} : s.gateway};
    writeAddresses(head, addresses);
    writeAddresses(second, addresses);
    head.set({{54, U16, 34964}, {56, U16, 34964}, {116, U32, 4}});
    second.set({{54, U16, 502}, {56, U16, 502}, {360, U32, 4}});
    head.u32(120, s.nbOut);
    second.u32(364, s.nbOut);
    const QString station = stationName(k);
    head.text(80, 16, station);
    second.text(344, 16, station);
    if (agent(c.product)) writeAgentFields(k, head, second);
    // The trailer stores this code itself, whereas the blocks store the rate looked up from it.
    s.baudCode = requiredKey(k, key::METER_BAUD);
    writeLine(LineField::Baud, kMeterBaud.at(s.baudCode), &head, nullptr);
    second.u32(508, kMeterBaud.at(s.baudCode));
    s.parCode = requiredKey(k, key::METER_PAR);
    // The blocks leave 0 as it is and move other codes up by one, so 1 is stored as 2 and 2 as 3.
    // The trailer gets the code unshifted.
    const uint32_t parity = uint8_t(s.parCode) == 0 ? 0 : uint8_t(s.parCode) + 1;
    writeLine(LineField::Parity, parity, &head, nullptr);
    second.u8(523, parity);
    s.reqDelay = uint32_t(requiredKey(k, key::METER_REQ_DELAY));
    // An agent is held at mode 0, so assignOffsets runs its offsets on from node to node, which
    // the running offset in snmpMap depends on.
    s.workingMode = agent(c.product) ? 0 : uint8_t(k.integer(key::WORKING_MODE));
    s.nsErrorCode = uint8_t(k.integer(key::METER_NS_ERROR_CODE));
    return s;
}

// One enabled variable in the form encode writes it. valueSize is the room of the value alone; the
// scale byte, when there is one, comes on top and has to be added wherever offsets advance.
struct Var {
    uint8_t type, function, dimension, unit, scale;
    uint32_t storage, tariff;
    uint8_t vife, options, length;
    QByteArray vif;  // already last character first
    uint8_t position, postOperation;
    int valueSize;
};

// One node with at least one enabled variable. The three offsets at the end stay 0 until
// assignOffsets fills them, which must happen before encode.
struct Node {
    uint8_t idType;
    uint32_t id;
    uint8_t sndNke, resetApp, nodeState, identNum, bcdToIntIn, swapIn, varType, cutAfter;
    std::vector<Var> vars;
    uint16_t addNs = 0, addIn = 0, addStartVar = 0;
};

using NodeAttrs = mb::RawRow;
using VarAttrs = mb::RawRow;

// Numbers keep their low 32 bits, as the device fields take them.
std::optional<int64_t> number(pugi::xml_attribute a) { return tables::attrInt64(a); }
// A missing or non-numeric attribute gives the default. Callers narrow the result further, so 300
// in a byte field is stored as 44.
uint32_t numberOr(pugi::xml_attribute a, uint32_t def) { return uint32_t(number(a).value_or(def)); }
// Only the exact text "1" counts as set; a missing attribute reads as an empty string and is
// therefore off.
bool yes(pugi::xml_attribute a) { return std::strcmp(a.value(), "1") == 0; }

// The columns the encoder and the SNMP map read, as the schema's lists place them.
consteval int nodeCell(const char* name) { return mb::nodeColumn(name); }
consteval int varCell(const char* name) { return mb::variableColumn(name); }

// What the encoder and the SNMP map take from M_Bus.xml; lenient except for the variables' required numbers.
class NetworkFile {
public:
    explicit NetworkFile(const products::ProjectFiles& files)
        : path_(files.FileName_M_Bus), raw_(path_)
    {
        if (!raw_.error().isEmpty()) raiseBuildError(raw_.error());
    }
    bool exists() const { return raw_.exists(); }
    const mb::RawFile& raw() const { return raw_; }
    const QString& path() const { return path_; }

private:
    // Must stay declared before raw_, because members are initialized in declaration order and
    // raw_ is opened from this path.
    QString path_;
    mb::RawFile raw_;
};

// A node without the attribute counts as enabled, and one whose attribute is not the number 1 is
// skipped. Variables are stricter: without an Enable of "1" they are left out.
bool considered(const NodeAttrs& a)
{
    constexpr int enable = nodeCell(mb::Enable_Node);
    return !a[enable] || number(a[enable]) == 1;
}

Node readNode(const NodeAttrs& a)
{
    Node n{};
    n.idType = uint8_t(numberOr(a[nodeCell(mb::Node_ID_Type)], 0));
    const auto id = number(a[nodeCell(mb::ID)]);
    // The ID column wins when it holds a number. Otherwise the ID type picks the older-style
    // column: type 0 with an ID_Primary of 7 gives 7, and with nothing usable the result is 1.
    n.id = id ? uint32_t(*id) : numberOr(a[n.idType != 0 ? nodeCell(mb::ID_Secondary) : nodeCell(mb::ID_Primary)], 1);
    n.sndNke = uint8_t(numberOr(a[nodeCell(mb::Send_SND_NKE)], 0));
    n.resetApp = uint8_t(numberOr(a[nodeCell(mb::Reset_App)], 0));
    n.nodeState = uint8_t(numberOr(a[nodeCell(mb::Node_State)], 0));
    n.identNum = uint8_t(numberOr(a[nodeCell(mb::Ident_Num)], 0));
    n.bcdToIntIn = uint8_t(numberOr(a[nodeCell(mb::BCDtoINT_IN)], 0));
    n.swapIn = uint8_t(numberOr(a[nodeCell(mb::Swap_IN)], 0));
    n.varType = uint8_t(numberOr(a[nodeCell(mb::Var_List_Type)], 0));
    // The device counts frames from 1; missing or not a number is index 249, stored as 250.
    n.cutAfter = uint8_t(numberOr(a[nodeCell(mb::Cut_After)], 249) + 1);
    return n;
}

// The choices that change how a variable is read and sized. nodeMap holds for an agent with map
// code 0, which is also the code when ParGen.xml is missing.
struct Mode {
    int product;
    bool agent;
    bool nodeMap;  // product 21 without SNMP_Trap.xml: every value takes a map entry's room
    uint32_t mapCode;
};

Var readVariable(const VarAttrs& v, const QString& path, int nodeNumber, int varNumber, const Mode& m)
{
    // Node and variable numbers serve only the error text; they count from 1 in file order.
    const auto required = [&](int column, const char* name) {
        const auto x = tables::attrInt(v[column]);
        if (!x)
            raiseBuildError(QStringLiteral("%1: Nodo %2, Variabile %3: \"%4\" is missing or not a number")
                                .arg(path, QString::number(nodeNumber), QString::number(varNumber), QLatin1String(name)));
        return *x;
    };
    Var out{};
    out.type = uint8_t(required(varCell(mb::Type), mb::Type));
    const int fun = required(varCell(mb::Fun_Field), mb::Fun_Field);
    out.function = uint8_t(fun == 1 ? 2 : fun == 2 ? 1 : fun);  // the device's order of minimum and maximum
    out.dimension = uint8_t(required(varCell(mb::Dim), mb::Dim));
    out.scale = !m.agent && yes(v[varCell(mb::Scale)]) ? 1 : 0;
    out.unit = uint8_t(numberOr(v[varCell(mb::Unit)], 0));
    out.storage = numberOr(v[varCell(mb::StoNumber)], 0);
    out.tariff = numberOr(v[varCell(mb::Tariff)], 0);
    out.vife = uint8_t(numberOr(v[varCell(mb::VIFE)], 0));
    // Under the node map options stays 0, since the bit for Conv_Float further down needs map code
    // 1.
    if (!m.nodeMap) {
        if (yes(v[varCell(mb::BCDtoINT)])) out.options |= 1;
        if (yes(v[varCell(mb::SWAP)])) out.options |= 2;
        if (yes(v[varCell(mb::TP_Mod_Regs)])) out.options |= 4;
        if (yes(v[varCell(mb::ForceInteger32)])) out.options |= 8;
    }
    if (m.agent && m.mapCode == 1 && yes(v[varCell(mb::Conv_Float)])) out.options |= 16;
    if (out.type == mb::kVifInAscii) {
        // The record stores the text's length in one byte, hence the cut to 255. It comes before
        // the reversal so that the first characters survive: "kWh" is stored as "hWk".
        const QByteArray text = common::lowBytes(common::xmlString(v[varCell(mb::VIF_ASCII)].value())).left(255);
        out.vif = text;
        std::reverse(out.vif.begin(), out.vif.end());
    }
    out.length = out.dimension == mb::kVariableLength ? uint8_t(numberOr(v[varCell(mb::Length)], 0)) : 0;
    out.position = uint8_t(numberOr(v[varCell(mb::Position)], 1));
    out.postOperation = uint8_t(numberOr(v[varCell(mb::Post_Operation)], 0));
    // Needs the finished options and length. The flags are taken back from the option bits, so the
    // size always agrees with what the record tells the device.
    const mb::Variable sized{.typeOfData = out.type, .dimension = out.dimension, .length = out.length,
                             .tpModRegs = (out.options & 4) != 0, .forceInteger32 = (out.options & 8) != 0,
                             .convFloat = (out.options & 16) != 0};
    // The fixed 20 bytes are the 160 bits that snmpMap gives each variable's entry.
    out.valueSize = m.nodeMap ? 20 : mb::valueBytes(sized);
    return out;
}

// Collects the nodes to encode in file order. Numbers count skipped nodes and variables too, so an
// error message points at the position in the file.
std::vector<Node> readNodes(const NetworkFile& f, const Mode& m)
{
    std::vector<Node> nodes;
    if (!f.exists()) return nodes;
    int nodeNumber = 0;
    for (const pugi::xml_node n : f.raw().nodes()) {
        ++nodeNumber;
        const NodeAttrs a = f.raw().node(n);
        if (!considered(a)) continue;
        Node node = readNode(a);
        int varNumber = 0;
        f.raw().forEachVariable(n, [&](const VarAttrs& va) {
            ++varNumber;
            // Disabled rows are never parsed, so a missing number in one of them does not stop the
            // build.
            if (yes(va[varCell(mb::Enable)])) node.vars.push_back(readVariable(va, f.path(), nodeNumber, varNumber, m));
        });
        if (node.vars.empty()) continue;
        // Checked after nodes without variables are dropped, so only nodes that will be written
        // count towards the limit.
        if (nodes.size() == size_t(kMBusMaxNodes))
            raiseBuildError(QStringLiteral("%1: more than %2 nodes with variables").arg(f.path(), QString::number(kMBusMaxNodes)));
        // The node record holds the variable count in 16 bits.
        if (node.vars.size() > 0xFFFF)
            raiseBuildError(QStringLiteral("%1: Nodo %2 has more than 65535 variables").arg(f.path(), QString::number(nodeNumber)));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Narrows an offset to the 16 bits its record field has, or stops the build. Exactly 65535 still
// passes.
uint16_t dataOffset(const QString& path, uint32_t w)
{
    if (w > 0xFFFF) raiseBuildError(QStringLiteral("%1: the network needs more than 65535 bytes of data").arg(path));
    return uint16_t(w);
}

// Lays out each node's data as state, identification number, then variables. In working mode 0, a
// first node with both and one 4-byte scaled variable gets offsets 0, 1 and 5 and ends at 10,
// where the next node starts. In mode 1 every node starts again at 4. A part that is switched off
// takes no room, so its offset equals the next one.
void assignOffsets(std::vector<Node>& nodes, const Mode& m, uint8_t workingMode, const QString& path)
{
    uint32_t w = workingMode == 1 ? 4 : 0;
    for (Node& n : nodes) {
        if (workingMode == 1) w = 4;
        n.addNs = dataOffset(path, w);
        // The 3 bytes here and the 8 for the identification number must match the sizes snmpMap
        // advances by, or its entries would point at the wrong data.
        if (n.nodeState == 1) w += m.nodeMap ? 3 : 1;
        n.addIn = dataOffset(path, w);
        if (n.identNum == 1) w += m.nodeMap ? 8 : 4;
        n.addStartVar = dataOffset(path, w);
        for (const Var& v : n.vars) w += uint32_t(v.valueSize) + v.scale;
        // Called only for its check: encode narrows the offsets of values and scale bytes to 16
        // bits without testing them.
        dataOffset(path, w);
    }
}

// One record's bytes, written in order into room its writer checked once.
class Cursor {
public:
    explicit Cursor(uint8_t* p) : p_(p) {}
    void u8(uint32_t v) { *p_++ = uint8_t(v); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    // Highest byte first, unlike u32: 0x12345678 is written as 12 34 56 78 here and as 78 56 34 12
    // there.
    void be32(uint32_t v) { for (int shift = 24; shift >= 0; shift -= 8) u8(v >> shift); }
    void octets(const std::array<uint8_t, 4>& o) { for (uint8_t b : o) u8(b); }

private:
    uint8_t* p_;
};

// Records written in order at the end of an image, into room made for all of them at once; positions
// are the image's own.
class Writer {
public:
    // The old size is kept before the array grows. room_ points into the array's buffer, so
    // nothing else may resize the array while the writer is in use.
    Writer(QByteArray& out, size_t bytes) : at_(uint32_t(out.size()))
    {
        out.resize(out.size() + qsizetype(bytes));
        room_ = std::span(reinterpret_cast<uint8_t*>(out.data()) + at_, bytes);
    }
    // The next `bytes` of the image, for one record.
    Cursor record(size_t bytes) { return Cursor(take(bytes).data()); }
    void bytes(const QByteArray& b)
    {
        if (!b.isEmpty()) std::memcpy(take(size_t(b.size())).data(), b.constData(), size_t(b.size()));
    }
    uint32_t position() const { return at_ + uint32_t(next_); }
    // Takes a position in the image, not in the room, and so must not be given one before the
    // writer's start.
    void patch32(uint32_t position, uint32_t v) { common::putU32(room_, position - at_, v); }
    bool full() const { return next_ == room_.size(); }

private:
    std::span<uint8_t> take(size_t bytes)
    {
        // next_ never exceeds the room's size, so the subtraction cannot wrap. Failing here means
        // encode's size sum and its writes disagree.
        if (room_.size() - next_ < bytes) throw std::logic_error("M-Bus image written past its room");
        next_ += bytes;
        return room_.subspan(next_ - bytes, bytes);
    }
    uint32_t at_;
    std::span<uint8_t> room_;
    size_t next_ = 0;
};

void writeTrailer(Writer& writer, const Settings& s, size_t nodes)
{
    Cursor w = writer.record(kTrailerSize);
    w.octets(s.ip);
    w.octets(s.mask);
    w.octets(s.gateway);
    w.u8(s.enGat);
    w.u16(34964);
    w.u16(s.nbOut);
    w.u8(uint32_t(s.baudCode));
    w.u8(uint32_t(s.parCode));
    w.u32(s.reqDelay);
    w.u8(uint32_t(nodes));
    w.u8(s.workingMode);
    w.u8(s.nsErrorCode);
}

// The node image at position `start` of `out` (which holds exactly `start` bytes before it).
void encode(QByteArray& out, const std::vector<Node>& nodes, const Settings& s, int product)
{
    // Stored addresses count from the beginning of `out`, not of the node image. In bank2.bin the
    // marker byte makes start 1, so the first node record lies at 9.
    const uint32_t start = uint32_t(out.size());
    const bool withPostOperation = agent(product);
    const uint32_t varRecord = withPostOperation ? 27 : 26;
    // Runs over the variable records: with start 1 and two nodes they begin at 1 + 8 + 46 = 55.
    // After the loop it is the address of the first unit text, and the record loop below carries
    // it on.
    uint32_t a = start + 8 + uint32_t(kNodeRecord * nodes.size());
    std::vector<uint32_t> firstVar;
    firstVar.reserve(nodes.size());
    size_t texts = 0;
    for (const Node& n : nodes) {
        firstVar.push_back(a);
        a += varRecord * uint32_t(n.vars.size());
        for (const Var& v : n.vars) texts += size_t(v.vif.size());
    }
    // The records, then the units' texts and the trailer.
    Writer writer(out, a - start + texts + kTrailerSize);
    Cursor head = writer.record(8);
    head.u32(start + 8);
    head.u32(0);  // the trailer's address, once known
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        // The writes up to the next record must add up to exactly kNodeRecord bytes, as the cursor
        // checks nothing itself. A new field means changing that constant too.
        Cursor w = writer.record(kNodeRecord);
        w.u8(n.idType);
        w.be32(n.id);
        w.u16(uint32_t(n.vars.size()));
        w.u32(firstVar[i]);
        for (uint32_t b : {n.sndNke, n.resetApp, n.nodeState}) w.u8(b);
        w.u16(n.addNs);
        w.u8(n.identNum);
        w.u16(n.addIn);
        for (uint32_t b : {n.bcdToIntIn, n.swapIn, n.varType, n.cutAfter}) w.u8(b);
    }
    static const uint8_t kDataField[] = {1, 2, 4, 7, 3, 6, 5, 13};
    for (const Node& n : nodes) {
        uint32_t value = n.addStartVar;
        for (const Var& v : n.vars) {
            Cursor w = writer.record(varRecord);
            w.u8(v.type);
            w.u8(v.function);
            // The table turns the file's dimension into the device's code, so 3 gives 7 and 4
            // gives 3. A dimension of 8 or more is written as 2.
            w.u8(v.dimension < 8 ? kDataField[v.dimension] : 2);
            w.u16(value);
            w.u8(v.scale);
            // The scale byte lies right behind the value: a 4-byte value at 5 has it at 9, and the
            // next value starts at 10. Without scaling the field still holds that position, which
            // then belongs to the next value.
            w.u16(value + uint32_t(v.valueSize));
            w.u8(v.unit);
            w.u32(v.storage);
            w.u32(v.tariff);
            for (uint32_t b : {uint32_t(v.vife), uint32_t(v.options), uint32_t(v.length), uint32_t(v.vif.size())}) w.u8(b);
            // A variable without a text gets the address where the next text will go, with a
            // length of 0.
            w.u32(a);
            a += uint32_t(v.vif.size());
            w.u8(v.position);
            if (withPostOperation) w.u8(v.postOperation);
            value += uint32_t(v.valueSize) + v.scale;
        }
    }
    // The texts must follow in the same order as the records, because their addresses were handed
    // out in that order.
    for (const Node& n : nodes)
        for (const Var& v : n.vars) writer.bytes(v.vif);
    // Patched before the trailer is written, while the position is still the trailer's first byte.
    writer.patch32(start + 4, writer.position());
    // Written even without ParGen.xml, so the address at start + 4 never points past the image.
    writeTrailer(writer, s, nodes.size());
    if (!writer.full()) throw std::logic_error("M-Bus image shorter than its room");
}

// Product 21 without SNMP_Trap.xml: one SNMP variable per published value, at its node-map offset.
QByteArray snmpMap(const NetworkFile& f, ParameterBlock& second)
{
    second.set({{760, U32, 0}, {764, U32, 0}, {768, U32, 0x80000}, {772, U32, 0x80000}});
    QByteArray image;
    if (!f.exists()) return image;
    RecordTable map(image, kSnmpRecordSize, kMBusSnmpMapRecords, f.path(), QStringLiteral("SNMP variables"));
    uint32_t d = 0;
    // An entry's seven lie side by side from `first`.
    const auto entry = [&](const mb::RawRow& row, int first, uint32_t bits, uint32_t size) {
        const auto text = [&](int field) { return common::xmlString(row[first + field].value()); };
        std::span<uint8_t> r = map.next();
        // The offset fits 16 bits, as even 2048 entries of 20 bytes end at 40960.
        common::putU16(r, 0, d);
        common::putU16(r, 4, bits);
        common::putU8(r, 7, yes(row[first + mb::kOnTimer]) ? 4 : 0);
        common::putU32(r, 8, numberOr(row[first + mb::kTimer], 0));
        const QByteArray community = common::lowBytes(text(mb::kCommunityName)).left(15);
        const QByteArray desc = common::lowBytes(text(mb::kSnmpDesc)).left(15);
        common::putText(r, 12, 16, std::span(reinterpret_cast<const uint8_t*>(community.constData()), size_t(community.size())));
        common::putText(r, 28, 16, std::span(reinterpret_cast<const uint8_t*>(desc.constData()), size_t(desc.size())));
        common::putU32(r, 44, snmpIpAddress(text(mb::kIpAdd)));
        d += size;
    };
    for (const pugi::xml_node n : f.raw().nodes()) {
        const NodeAttrs a = f.raw().node(n);
        if (!considered(a)) continue;
        // The node's own entries wait for its first enabled variable, so a node without any adds
        // nothing, just as readNodes drops it.
        bool first = true;
        f.raw().forEachVariable(n, [&](const VarAttrs& v) {
            if (!yes(v[varCell(mb::Enable)])) return;
            if (first) {
                // State, identification number and variables follow in assignOffsets' order, so d
                // matches the offsets in the node image. The sizes are the same lengths in bits
                // and in bytes: 24 and 3, 64 and 8.
                if (number(a[nodeCell(mb::Node_State)]) == 1) entry(a, nodeCell(mb::kNsNames[0]), 24, 3);
                if (number(a[nodeCell(mb::Ident_Num)]) == 1) entry(a, nodeCell(mb::kInNames[0]), 64, 8);
                first = false;
            }
            entry(v, varCell(mb::kVarNames[0]), 160, 20);
        });
    }
    second.u32(760, map.count());
    return image;
}

void checkRoom(const QByteArray& image, const QString& bank)
{
    // Measures the whole bank, including the marker byte and, in bank.bin, the main block in front
    // of the nodes.
    if (size_t(image.size()) > kMBusImageCapacity)
        raiseBuildError(QStringLiteral("M_Bus.xml: the network does not fit %1 (%2 bytes)").arg(bank, QString::number(kMBusImageCapacity)));
}
} // namespace

void readMBus(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    // Has to come before readSettings, which writes its values over these defaults.
    c.second = secondBlock(c.product);
    ParameterBlock head = headBlock(c.product);
    const Settings s = readSettings(k, c, head);
    const NetworkFile f(c.files);
    const Mode m{c.product, agent(c.product), agent(c.product) && s.mapCode == 0, s.mapCode};
    std::vector<Node> nodes = readNodes(f, m);
    assignOffsets(nodes, m, s.workingMode, f.path());

    // The marker byte goes in before encode, which takes the array's size as its start.
    QByteArray bank2(1, char(0xC0));
    encode(bank2, nodes, s, c.product);
    checkRoom(bank2, QStringLiteral("bank2.bin"));
    // Here the main block precedes the marker, so the same nodes get addresses higher by the
    // block's length.
    QByteArray bank;
    head.appendTo(bank);
    bank.append(char(0xC0));
    encode(bank, nodes, s, c.product);
    checkRoom(bank, QStringLiteral("bank.bin"));

    QByteArray bank3;
    if (agent(c.product)) {
        if (s.mapCode == 1) {
            // The agent tables of SNMP_Trap.xml stand alone in bank3.bin; both start a bank of their own.
            const SnmpCounts n = readSnmpTables(c);
            c.second.set({{760, Width::U32, n.read}, {764, Width::U32, n.write}, {768, Width::U32, 0x80000},
                          {772, Width::U32, 0x80000}});
            bank3 = c.tables[Table::SnmpTables];
        } else {
            bank3 = snmpMap(f, c.second);
        }
    }
    QByteArray bank1;
    // Stays after the agent branch, which still writes table counts and addresses into the second
    // block.
    c.second.appendTo(bank1);
    c.tables[Table::MBus0] = bank;
    c.tables[Table::MBus1] = bank1;
    c.tables[Table::MBus2] = bank2;
    c.tables[Table::MBus3] = bank3;
}

} // namespace compiler
