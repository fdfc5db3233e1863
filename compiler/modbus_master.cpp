#include "compiler/modbus_master.h"

#include "common/bytes.h"
#include "common/text.h"
#include "compiler/build.h"
#include "shell/converters.h"
#include "settings/pargen_file.h"
#include "tables/row_reader.h"
#include "tables/set_access.h"

#include <algorithm>
#include <cstring>

namespace compiler {

using shell::Data_Type_Code;
using shell::SNMP_Auth_Mode_Code;
using shell::SNMP_Priv_Mode_Code;
using shell::SNMP_Security_Level_Code;

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

bool snmpAgent805(int product)
{
    return product == 18 || product == 30 || product == 1018;
}

// Bit rates by the index the settings window stores.
constexpr uint32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 500000, 625000};

uint32_t baudRate(int32_t index)
{
    return index >= 0 && index < int32_t(std::size(kBaudRates)) ? kBaudRates[index] : 9600;
}

class Keys {
public:
    explicit Keys(const settings::ParGenFile& f) : f_(f) {}

    int32_t integer(const char* key, int32_t def) const { return f_.integer(key, def); }
    QString text(const char* key) const { return f_.textOr(key, {}); }
    QString textOr(const char* key, const QString& def) const { return f_.textOr(key, def); }
    bool flag(const char* key) const { return f_.text(key) == QStringLiteral("1"); }

    std::array<uint8_t, 4> octets(const char* prefix, std::array<uint8_t, 4> defaults) const
    {
        std::array<uint8_t, 4> out{};
        for (int i = 0; i < 4; ++i) {
            const QByteArray key = QByteArray(prefix) + QByteArray::number(i + 1);
            out[i] = uint8_t(integer(key.constData(), defaults[i]));
        }
        return out;
    }

    // A port key: `def` when the text is not a number, 0 when the element is missing.
    uint32_t port(const char* key, int32_t def) const
    {
        const auto t = f_.text(key);
        return t ? uint32_t(common::strToIntDef(*t, def)) : 0;
    }

private:
    const settings::ParGenFile& f_;
};

// The pass phrase as bytes written in hex, two characters a byte; an invalid pair gives 0.
QByteArray hexBytes(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        out.append(char(common::strToIntDef(QStringLiteral("0x") + text.mid(i, 2), 0)));
    return out;
}

void readSnmpV3(BuildContext& c, const Keys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    if (k.flag("SNMP_VERSION1")) m.setBits(432, U32, 1u << 0);
    if (k.flag("SNMP_VERSION2")) m.setBits(432, U32, 1u << 1);
    if (k.flag("SNMP_VERSION3")) m.setBits(432, U32, 1u << 2);
    const auto bit = [&](int n) { return (m.get(432, U32) >> n) & 1u; };
    if (!bit(2)) return;
    const QString user = k.text("SNMP_VER3_USER");
    m.text(488, 20, user);
    s.text(1456, 20, user);
    const int level = SNMP_Security_Level_Code(k.text("SNMP_VER3_SECURITY_LEVEL"));
    if (level >= 1) m.setBits(432, U32, 1u << 4);
    if (level == 2) m.setBits(432, U32, 1u << 5);
    if (bit(4)) {
        const QString authority = k.text("SNMP_VER3_AUTHORITY");
        m.text(508, 16, authority);
        s.text(1476, 16, authority);
        m.setBits(432, U32, SNMP_Auth_Mode_Code(k.text("SNMP_VER3_AUTHORITY_MODE")) == 1 ? 1u << 7 : 1u << 6);
    }
    if (bit(5)) {
        m.setBits(432, U32, SNMP_Priv_Mode_Code(k.text("SNMP_VER3_PRIVACY_MODE")) == 1 ? 1u << 9 : 1u << 8);
        const QString privacy = k.text("SNMP_VER3_PRIVACY");
        if (bit(9) && k.flag("SNMP_VER3_PRIVACY_HEX")) {
            const QByteArray raw = hexBytes(privacy);
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size()));
            m.bytes(524, 16, bytes);
            s.bytes(1492, 16, bytes);
        } else {
            m.text(524, 16, privacy);
            s.text(1492, 16, privacy);
        }
    }
}

void readSnmpAgentTail(BuildContext& c, const Keys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    m.set({{116, U32, 1024}, {120, U32, 1024}, {300, U16, 0}});
    s.set({{116, U32, 1024}, {120, U32, 1024}, {384, U16, 0}});
    const QString contact = k.text("SNMP_Contact");
    const QString location = k.text("SNMP_Location");
    m.text(456, 16, contact);
    s.text(1856, 16, contact);
    m.text(472, 16, location);
    s.text(1872, 16, location);
    c.SNMP_Map_Type = c.product == 18 ? uint32_t(k.integer("SNMP_MapType", 0)) : 1u;
}

void readModbusMasterTail(BuildContext& c, const Keys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const uint32_t nbIn = uint32_t(k.integer("MODBUS_MASTER_NB_IN", 512));
    const uint32_t nbOut = uint32_t(k.integer("MODBUS_MASTER_NB_OUT", 512));
    m.u32(116, nbIn);
    s.u32(116, nbIn);
    m.u32(120, nbOut);
    s.u32(120, nbOut);
    if (k.flag("MODBUS_MASTER_ENABLE_POLL")) {
        m.setBits(58, U16, 1u << 3);
        s.setBits(97, U8, 1u << 7);
    }
    if (k.flag("MODBUS_MASTER_CLEAR_DATA")) {
        m.setBits(58, U16, 1u << 10);
        s.setBits(1520, U32, 1u << 5);
    }
    if (k.flag("MODBUS_MASTER_ENABLE_MODE")) {
        m.setBits(98, U8, 1u << 6);
        s.setBits(98, U8, 1u << 6);
    }
    // The device takes these addresses one higher than entered, so that 0 means off.
    if (k.flag("PROFINET_ENABLE_DIAGNOSTIC")) m.u16(300, uint32_t(k.integer("PROFINET_DIAGNOSTIC_ADDRESS", -1) + 1));
    s.u16(384, m.get(300, U16));
    m.u32(436, k.flag("PROFINET_ENABLE_MODBUS_POLLS") ? uint32_t(k.integer("PROFINET_MODBUS_POLLS_ADDRESS", -1) + 1) : 0);
    s.u32(1696, m.get(436, U32));
}
} // namespace

void Read_ParGen_805(BuildContext& c)
{
    const settings::ParGenFile f = settings::ParGenFile::load(c.files.FileName_ParGen);
    if (f.failed()) throw BuildError(QStringLiteral("ParGen.xml cannot be read: %1").arg(f.result.message));
    if (!f.exists()) {
        c.SNMP_Map_Type = 1;
        return;
    }
    const Keys k(f);
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = snmpAgent805(c.product);

    const auto address = k.octets("PROFINET_IP", {192, 168, 0, 5});
    m.ip(40, address);
    s.ip(40, address);
    const auto mask = k.octets("PROFINET_SM", {255, 255, 255, 0});
    m.ip(44, mask);
    s.ip(44, mask);
    const auto gateway = k.flag("PROFINET_EN_GAT") ? k.octets("PROFINET_GAT", {192, 168, 0, 1})
                                                   : std::array<uint8_t, 4>{255, 255, 255, 255};
    m.ip(48, gateway);
    s.ip(48, gateway);

    if (snmp) {
        m.u16(104, 0);
        s.u16(104, 0);
    } else {
        int32_t port = k.integer("PROFINET_PORT", 10001);
        // The PROFINET and application ports are the device's own.
        if (port == 34962 || port == 34963 || port == 34964 || port == 10000) port = 10001;
        m.u16(104, uint32_t(port));
        s.u16(104, uint32_t(port));
    }

    const QString station = k.textOr("PROFINET_NAME_STA", QStringLiteral("devicename1"));
    if (snmp) {
        m.text(440, 16, station);
        s.text(1396, 16, station);
        readSnmpV3(c, k);
        m.u16(716, k.port("SNMP_Port", 161));
        s.u16(1768, m.get(716, U16));
        m.u16(718, k.port("SNMP_Port_Trap", 162));
        s.u16(1770, m.get(718, U16));
    } else {
        m.text(680, 32, station);
        s.text(1012, 32, station);
    }
    s.u32(1452, m.get(432, U32));

    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text("MODBUS_MASTER_SERIAL") == QStringLiteral("0") ? 1 : 0;
    m.u8(97, serial);
    s.u32(1520, serial);

    const uint32_t baud = baudRate(k.integer("MODBUS_MASTER_BAUDRATE", 7));
    for (size_t off : {12, 60}) m.u32(off, baud);
    for (size_t off : {400, 412, 416}) s.u32(off, baud);

    const uint32_t parity = uint32_t(k.integer("MODBUS_MASTER_PARITY", 0));
    m.u16(18, parity);
    m.u16(66, parity);
    for (size_t off : {424, 427, 428}) s.u8(off, parity);

    if (!snmp) {
        int32_t stopBits = k.integer("MODBUS_MASTER_STOPBITS", 0);
        if (stopBits == 1) stopBits = 2;
        m.u32(20, uint32_t(stopBits));
        m.u32(68, uint32_t(stopBits));
        for (size_t off : {430, 433, 434}) s.u8(off, uint32_t(stopBits));
    }

    const uint32_t timeout = uint32_t(k.integer("MODBUS_MASTER_TIMEOUT", 1000));
    m.u32(32, timeout);
    s.u32(32, timeout);
    const uint32_t delay = uint32_t(k.integer("MODBUS_MASTER_CYCLICDELAY", 100));
    m.u32(36, delay);
    s.u32(36, delay);

    if (snmp)
        readSnmpAgentTail(c, k);
    else
        readModbusMasterTail(c, k);
}

namespace {
namespace sa = tables::set_access;
using tables::Row;

enum class Group { Read, Write };

// Function code from the row's type; the write functions also depend on the number of points.
uint8_t functionCode(Group g, const Row& row, int32_t points)
{
    row.require(sa::Type);
    if (g == Group::Read) {
        if (row.choiceIs(sa::Type, "COIL STATUS")) return 1;
        if (row.choiceIs(sa::Type, "INPUT STATUS")) return 2;
        if (row.choiceIs(sa::Type, "HOLDING REGISTER")) return 3;
        return 4;
    }
    if (row.choiceIs(sa::Type, "COIL STATUS")) return points == 1 ? 5 : 15;
    return points == 1 ? 6 : 16;
}

bool bitFunction(uint8_t f)
{
    return f == 1 || f == 2 || f == 5 || f == 15;
}

void putRecord(std::span<uint8_t> rec, Group g, const Row& row, int product, uint32_t snmpMapType)
{
    const int32_t points = row.required(sa::NPoint);
    common::putU8(rec, 8, uint32_t(row.required(sa::Slave_ID)));
    common::putU16(rec, 10, uint32_t(row.required(sa::Address)));
    common::putU16(rec, 12, uint32_t(points));
    uint8_t function = functionCode(g, row, points);
    common::putU32(rec, 4, uint32_t(row.required(sa::PollTime)));
    common::putU32(rec, 24, uint32_t(row.required(sa::MaxError)));
    common::putU16(rec, 0, uint32_t(row.required(sa::Position)));
    if (bitFunction(function)) {
        common::putU16(rec, 2, uint32_t(row.required(sa::Bit)));
        common::putU8(rec, 30, uint32_t((points + 7) / 8));
    } else {
        common::putU8(rec, 30, uint32_t(2 * points));
    }
    uint8_t flags = 0;
    if (g == Group::Write && row.requiredChoiceIs(sa::OnChange, "Y")) flags |= 1;
    if (row.equals(sa::Swap, "Y")) flags |= 1 << 2;
    if (row.equals(sa::Swap_Word, "Y")) flags |= 1 << 3;
    common::putU8(rec, 31, flags);
    if (product == 18 && snmpMapType == 0) common::putU8(rec, 28, uint32_t(Data_Type_Code(row.text(sa::Format_SNMP))));
    if (g == Group::Write && row.upperIs(sa::Force_F16, "Y")) {
        if (function == 5) function = 15;
        if (function == 6) function = 16;
    }
    common::putU8(rec, 9, function);
}
} // namespace

void Read_ModbusM_SetAccess(BuildContext& c)
{
    QByteArray& image = c.tables[Table::ModbusPolls];
    image.clear();
    uint32_t count = 0;
    const tables::StrictFile file(sa::schema(), c.files, raiseBuildError);
    if (file.exists()) {
        const QString& fileName = file.fileName();
        image.reserve(kModbusPollRecords * kModbusPollRecordSize);
        for (const auto& [g, group] : {std::pair{sa::kRead, Group::Read}, {sa::kWrite, Group::Write}}) {
            int number = 0;
            for (pugi::xml_node node : file.group(g).children()) {
                if (node.type() != pugi::node_element) continue;
                ++number;
                const pugi::xml_attribute enable = node.attribute(sa::Enable);
                if (enable && std::strcmp(enable.value(), "Y") != 0) continue;
                if (count == kModbusPollRecords)
                    throw BuildError(QStringLiteral("%1 holds more than %2 polls").arg(fileName).arg(kModbusPollRecords));
                image.resize(qsizetype(count + 1) * kModbusPollRecordSize, '\0');
                auto rec = std::span(reinterpret_cast<uint8_t*>(image.data()) + count * kModbusPollRecordSize,
                                     kModbusPollRecordSize);
                putRecord(rec, group, file.row(g, node, number), c.product, c.SNMP_Map_Type);
                ++count;
            }
        }
    }
    c.main.u32(72, count);
    c.second.u32(72, count);
}

void readModbusMaster(BuildContext& c)
{
    c.SNMP_Map_Type = 0;
    Read_ParGen_805(c);
    Read_ModbusM_SetAccess(c);
    // SNMP tables of the agents come from SNMP_Trap.xml only with map type 1.
    if (snmpAgent805(c.product) && c.SNMP_Map_Type != 1) c.main.set({{416, U32, 0}, {420, U32, 0}});
}

} // namespace compiler
