/*
 * Turns the set-up of a radio module into a list of exchanges, each a request with the rule its
 * answer has to meet; nothing is sent here. The caller walks a list in order and can test each
 * answer with answered. Configuration lists set the radio mode, and key lists write one meter's
 * identity and its key. Requests that carry key bytes are flagged when they are built, and wipe
 * relies on that flag to find them afterwards.
 */
#include "mbus/radio_modules.h"

#include <algorithm>
#include <cstdio>

namespace mbus {

namespace {
using Expect = Exchange::Expect;
const QByteArray kOk = "OK\r";
const QByteArray kPrompt = ">";

enum class Value { None, Mode, Channel };
struct TelitCommand {
    const char* text;
    Value value;
    bool skippedInN;  // N1 and N2 have no such register
};
// Sent in this order. An entry with a Value stops at the equals sign, and Telit_Config adds the
// number and the carriage return.
const TelitCommand kTelitConfig[] = {
    {"+++", Value::None, false},      {"ATR\r", Value::None, false},     {"ATS400=", Value::Mode, false},
    {"ATS401=0\r", Value::None, false}, {"ATS402=191\r", Value::None, false}, {"ATS420=", Value::Channel, false},
    {"ATS421=0\r", Value::None, true}, {"ATS422=3\r", Value::None, false}, {"ATS430=5\r", Value::None, false},
    {"ATS431=5\r", Value::None, false}, {"ATS440=0\r", Value::None, false}, {"ATS441=0\r", Value::None, false},
    {"ATS442=0\r", Value::None, true}, {"ATS452=0\r", Value::None, false}, {"ATS453=0\r", Value::None, false},
    {"ATS454=0\r", Value::None, true}, {"ATO\r", Value::None, false},
};

// The RadioCrafts mode register by radio mode; any other mode is 3.
struct ModeCode {
    int mode, code;
};
const ModeCode kRadioCraftsModes[] = {{kModeT, 1}, {kModeC, 10}, {kModeN1, 17}, {kModeN2, 16}};

Exchange ok(QByteArray request) { return {std::move(request), Expect::Exact, kOk}; }
Exchange prompt(QByteArray request) { return {std::move(request), Expect::Exact, kPrompt}; }
Exchange secret(Exchange e)
{
    e.secret = true;
    return e;
}
Exchange anyAfter(QByteArray request, uint32_t extraMs) { return {std::move(request), Expect::Any, {}, extraMs}; }
QByteArray byte(int b) { return QByteArray(1, char(b)); }
// "ATS<number>=<value>\r", built in one buffer: for a key byte no copy of its digits is left behind.
QByteArray register_(int number, int value)
{
    // The longest command made here, such as ATS485=255 with its carriage return, has 11
    // characters. The size passed on is the one snprintf reports, so a command has to fit this
    // buffer.
    char text[24];
    const int n = std::snprintf(text, sizeof text, "ATS%d=%d\r", number, value);
    QByteArray out(text, n);
    crypto::wipe(std::span(reinterpret_cast<uint8_t*>(text), sizeof text));
    return out;
}

QByteArray identity(const TSlave_wMBus& m)
{
    QByteArray b;
    // Address 0x12345678 becomes 78 56 34 12, and the manufacturer also goes low byte first.
    for (int i = 0; i < 4; ++i) b += char(m.ALA_Address >> (8 * i));
    b += char(m.ALA_Manufacturer);
    b += char(m.ALA_Manufacturer >> 8);
    b += char(m.ALA_Version);
    b += char(m.ALA_DeviceType);
    return b;
}
} // namespace

bool answered(const Exchange& e, const QByteArray& answer)
{
    switch (e.expect) {
    case Expect::Exact: return answer == e.answer;
    case Expect::StartsWith: return answer.startsWith(e.answer);
    // That is 256 bytes of content and then the one-byte prompt.
    case Expect::Block257: return answer.size() == 257 && answer.endsWith(e.answer);
    case Expect::Any:
    case Expect::Nothing: return true;
    }
    return false;
}

void wipe(QByteArray& bytes)
{
    // Static text (no allocation of its own) holds no key and may not be written.
    if (bytes.isEmpty() || !bytes.data_ptr().isMutable()) return;
    crypto::wipe(std::span(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.constData())), size_t(bytes.size())));
}

void wipe(Script& script)
{
    for (Exchange& e : script)
        if (e.secret) wipe(e.request);
}

Script Telit_Config(int mode, int channel)
{
    const bool n = mode == kModeN1 || mode == kModeN2;
    Script s;
    for (const TelitCommand& c : kTelitConfig) {
        // Modes N1 and N2 therefore get 14 exchanges instead of 17.
        if (n && c.skippedInN) continue;
        QByteArray text = c.text;
        if (c.value != Value::None) text += QByteArray::number(c.value == Value::Mode ? mode : channel) + '\r';
        s.push_back(ok(text));
    }
    return s;
}

Script Telit_Key(const TSlave_wMBus& meter, const crypto::Key& key)
{
    Script s{ok("+++")};
    const QByteArray id = identity(meter);  // address LSB first, manufacturer, version, type
    // Indexes into identity's bytes: ATS461 and ATS462 take the manufacturer (4, 5), ATS463 to
    // ATS466 the address, ATS467 the version and ATS468 the type.
    const int order[] = {4, 5, 0, 1, 2, 3, 6, 7};  // ATS461.. : manufacturer first
    for (int i = 0; i < 8; ++i) s.push_back(ok(register_(461 + i, uint8_t(id[order[i]]))));
    // One register per key byte, ATS470 to ATS485. Each request is moved into the list, so the
    // flagged exchange holds the buffer that wipe has to clear.
    for (int k = 0; k < 16; ++k) s.push_back(secret(ok(register_(470 + k, key[size_t(k)]))));
    s.push_back(ok(register_(460, 5)));
    s.push_back(ok("ATO\r"));
    return s;
}

QByteArray Make_Req_RadioCrafts_Config(int mode)
{
    const auto* m = std::find_if(std::begin(kRadioCraftsModes), std::end(kRadioCraftsModes),
                                 [&](const ModeCode& c) { return c.mode == mode; });
    const int code = m == std::end(kRadioCraftsModes) ? 3 : m->code;
    // Pairs of a place and its value; the first pair carries the mode code.
    const uint8_t pairs[] = {0x03, uint8_t(code), 0x04, 0x00, 0x05, 0x01, 0x12, 0x01,
                             0x16, 0x17, 0x3A, 0x01, 0x3D, 0x02, 0x37, 0x01};
    return QByteArray(reinterpret_cast<const char*>(pairs), sizeof pairs);
}

QByteArray Make_Req_RadioCrafts_Empty_Address()
{
    return QByteArray(8, '\0');
}

QByteArray Make_Req_RadioCrafts_Meter_Address(const TSlave_wMBus& meter)
{
    return identity(meter);
}

QByteArray Make_Req_RadioCrafts_Key(const crypto::Key& key)
{
    // This is a deep copy of the key, so whoever puts it into an exchange has to mark that
    // exchange secret, as RadioCrafts_Key does.
    return QByteArray(reinterpret_cast<const char*>(key.data()), int(crypto::kBlock));
}

Script RadioCrafts_Config(int mode)
{
    // The long answer to "0" has to be taken in full before the next request, or its bytes would
    // be read as the answer to "M".
    Script s{prompt(byte(0x00)), {"0", Expect::Block257, kPrompt}, prompt("M"),
             anyAfter(Make_Req_RadioCrafts_Config(mode), 500), prompt(byte(0xFF))};
    // Every place a key can take is cleared, the 64th too.
    for (int position = 1; position <= kRadioCraftsKeys; ++position) {
        s.push_back(prompt("B"));
        s.push_back(anyAfter(byte(position), 100));
        // Bytes after the prompt are accepted here, unlike in RadioCrafts_Key, where the address
        // needs the bare prompt. With three exchanges for each of 64 places, the whole list has
        // 198.
        s.push_back({Make_Req_RadioCrafts_Empty_Address(), Expect::StartsWith, kPrompt});
    }
    s.push_back({"X", Expect::Nothing});
    return s;
}

Script RadioCrafts_Key(int position, const TSlave_wMBus& meter, const crypto::Key& key)
{
    // The same position is sent after B, K and A, so the address and the key land in the same
    // place. It goes out as one byte without a check; the caller keeps it within 1 to
    // kRadioCraftsKeys.
    return {prompt(byte(0x00)), prompt("B"), anyAfter(byte(position), 100),
            prompt(Make_Req_RadioCrafts_Meter_Address(meter)), prompt("K"), anyAfter(byte(position), 100),
            secret(prompt(Make_Req_RadioCrafts_Key(key))), prompt("A"), anyAfter(byte(position), 100),
            prompt(QByteArray("\x00\x40", 2)), {"X", Expect::Nothing}};
}

} // namespace mbus
