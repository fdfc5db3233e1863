/*
 * Writes the SNMP agent's settings from the ParGen keys into the main block and, where there is
 * one, its copies into the second. The version 3 part builds its option bits directly in the main
 * block's flag word and reads them back to decide which texts follow. That word is copied to the
 * second block only when it is complete. The agent tail also sets the map type in the build
 * context.
 */
#include "compiler/kit/snmp_fields.h"

#include "common/text.h"
#include "products/converters.h"
#include "products/products.h"

namespace compiler {

namespace {
namespace key = tables::pargen::snmp;
constexpr size_t kFlags = 432;
constexpr size_t kSecondFlags = 1452;
// The second block's copies sit this far above the main block's SNMPv3 texts.
constexpr size_t kSecondV3Shift = 1456 - 488;

// Two characters a byte; an invalid pair gives 0.
QByteArray hexBytes(const QString& text)
{
    QByteArray out;
    // The 0x prefix makes each pair read as hexadecimal: "0AFF" gives the bytes 10 and 255.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        out.append(char(common::strToIntDef(QStringLiteral("0x") + text.mid(i, 2), 0)));
    return out;
}

void textBoth(ParameterBlock& main, ParameterBlock* second, size_t off, size_t secondOff, size_t width,
              const QString& text)
{
    main.text(off, width, text);
    if (second) second->text(secondOff, width, text);
}

// The tests below read the bits back from the block, so each setBit must come before the test that
// depends on it.
void writeV3(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second)
{
    const auto setBit = [&](int n) { main.setBits(kFlags, Width::U32, 1u << n); };
    const auto bit = [&](int n) { return (main.get(kFlags, Width::U32) >> n) & 1u; };
    const auto v3Text = [&](size_t off, size_t width, const QString& text) {
        // One shift of 968 serves all three texts, for example 508 + 968 = 1476 for the authority.
        textBoth(main, second, off, off + kSecondV3Shift, width, text);
    };
    if (k.flag(key::VERSION1)) setBit(0);
    if (k.flag(key::VERSION2)) setBit(1);
    if (k.flag(key::VERSION3)) setBit(2);
    // Without version 3 no user, security level or key text is written.
    if (!bit(2)) return;
    v3Text(488, 20, k.text(key::VER3_USER));
    const int level = products::SNMP_Security_Level_Code(k.text(key::VER3_SECURITY_LEVEL));
    // Level 2 passes both tests and sets bits 4 and 5, so privacy always comes with authority;
    // level 1 sets bit 4 alone.
    if (level >= 1) setBit(4);
    if (level == 2) setBit(5);
    if (bit(4)) {
        v3Text(508, 16, k.text(key::VER3_AUTHORITY));
        setBit(products::SNMP_Auth_Mode_Code(k.text(key::VER3_AUTHORITY_MODE)) == 1 ? 7 : 6);
    }
    if (!bit(5)) return;
    setBit(products::SNMP_Priv_Mode_Code(k.text(key::VER3_PRIVACY_MODE)) == 1 ? 9 : 8);
    const QString privacy = k.text(key::VER3_PRIVACY);
    // The hex flag counts only together with mode bit 9; with bit 8 the privacy text is written as
    // characters even when the flag is "1".
    if (!bit(9) || !k.flag(key::VER3_PRIVACY_HEX)) {
        v3Text(524, 16, privacy);
        return;
    }
    const QByteArray raw = hexBytes(privacy);
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size()));
    main.bytes(524, 16, bytes);
    if (second) second->bytes(524 + kSecondV3Shift, 16, bytes);
}
} // namespace

void writeSnmpV3(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second)
{
    writeV3(k, main, second);
    // Copied here and not inside writeV3, whose early returns would skip it.
    if (second) second->u32(kSecondFlags, main.get(kFlags, Width::U32));
}

void writeSnmpTexts(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second)
{
    textBoth(main, second, 456, 1856, 16, k.text(key::CONTACT));
    textBoth(main, second, 472, 1872, 16, k.text(key::LOCATION));
}

void writeSnmpPorts(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second)
{
    main.u16(716, k.port(key::PORT));
    main.u16(718, k.port(key::PORT_TRAP));
    if (!second) return;
    // The second block takes the values back from the main block, so both hold the same ports.
    second->u16(1768, main.get(716, Width::U16));
    second->u16(1770, main.get(718, Width::U16));
}

void readSnmpAgentTail(BuildContext& c, const ParGenKeys& k)
{
    c.main.set({{116, Width::U32, 1024}, {120, Width::U32, 1024}, {300, Width::U16, 0}});
    c.second.set({{116, Width::U32, 1024}, {120, Width::U32, 1024}, {384, Width::U16, 0}});
    writeSnmpTexts(k, c.main, &c.second);
    c.SNMP_Map_Type = products::snmpMapType(c.product) == products::SnmpMapType::Chosen ? uint32_t(k.integer(key::MAP_TYPE)) : 1u;
}

} // namespace compiler
