/*
 * Builds the request bytes for a device's boot loader and decodes its replies; it keeps no state
 * between calls and does no sending. Requests come mainly in three shapes: upper-case hex text
 * behind a 14-character head, binary behind a 13-byte head, and dotted text that starts with IOW.
 * A write in hex text can be made in two ways, from data already turned to hex, or straight from
 * raw bytes into the caller's buffer. The decoders test a reply's length before they read it and
 * answer with an empty optional or false when it is too short.
 */
#include "updater/boot_protocol.h"

#include "common/text.h"

#include <QString>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace updater {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Writes `value` as `digits` upper-case hex digits at `at`, most significant first.
char* putHex(char* at, uint64_t value, int digits)
{
    // Filled from the right, so digits that do not fit are dropped from the left: 0x1234 with 2
    // digits gives "34". No end mark is written; the returned end lets calls be chained.
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return at + digits;
}

QByteArray hexField(uint64_t value, int digits)
{
    QByteArray out(digits, Qt::Uninitialized);
    putHex(out.data(), value, digits);
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two decimal characters at `at`, or 0 when they are missing or not a number.
int versionAt(const QByteArray& reply, qsizetype at)
{
    if (reply.size() < at + 2) return 0;
    return common::strToIntDef(QString::fromLatin1(reply.mid(at, 2)), 0);
}

bool tagAt(const QByteArray& reply, qsizetype at, const char* tag)
{
    const qsizetype n = qsizetype(std::strlen(tag));
    return reply.size() >= at + n && std::memcmp(reply.constData() + at, tag, size_t(n)) == 0;
}

} // namespace

QByteArray hexBytes(std::span<const uint8_t> bytes)
{
    QByteArray out(qsizetype(bytes.size() * 2), Qt::Uninitialized);
    char* p = out.data();
    for (uint8_t b : bytes) {
        *p++ = kHexDigits[b >> 4];
        *p++ = kHexDigits[b & 0xF];
    }
    return out;
}

uint8_t xorOf(std::span<const uint8_t> bytes)
{
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

// Two digits per byte and two for the XOR: the bytes 0x12 and 0x34 give "123426", since 0x12 ^
// 0x34 = 0x26. Empty input gives "00".
QByteArray hexWithXor(std::span<const uint8_t> bytes)
{
    QByteArray out;
    putHexWithXor(out, bytes);
    return out;
}

namespace {

// Hex of each byte and then their XOR at `p`; the end of what was written.
char* putHexWithXorAt(char* p, std::span<const uint8_t> bytes)
{
    const uint8_t* b = bytes.data();
    const uint8_t* const end = b + bytes.size();
    uint8_t x = 0;
#if defined(__SSE2__)
    // Every chunk of an image goes through here: sixteen bytes at a time.
    const __m128i low = _mm_set1_epi8(0x0F), zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9),
                  letters = _mm_set1_epi8('A' - '0' - 10);
    // Takes values 0 to 15. '0' is added to each and 7 more to those above 9: 11 becomes 48 + 11 +
    // 7 = 66, which is 'B'.
    const auto digits = [&](__m128i n) {
        return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letters));
    };
    __m128i xs = _mm_setzero_si128();
    for (; end - b >= 16; b += 16, p += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        xs = _mm_xor_si128(xs, v);
        // SSE2 has no shift for single bytes, so 16-bit lanes are shifted and the mask removes the
        // bits that came over from the neighbour byte. Interleaving hi before lo puts the digits
        // in reading order.
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low), lo = _mm_and_si128(v, low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), digits(_mm_unpacklo_epi8(hi, lo)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), digits(_mm_unpackhi_epi8(hi, lo)));
    }
    // Folds the sixteen column XORs into one: each step XORs the upper half onto the lower, until
    // the lowest byte holds the XOR of all the bytes read so far.
    xs = _mm_xor_si128(xs, _mm_srli_si128(xs, 8));
    xs = _mm_xor_si128(xs, _mm_srli_si128(xs, 4));
    xs = _mm_xor_si128(xs, _mm_srli_si128(xs, 2));
    xs = _mm_xor_si128(xs, _mm_srli_si128(xs, 1));
    x = uint8_t(_mm_cvtsi128_si32(xs));
#endif
    for (; b < end; ++b) {
        *p++ = kHexDigits[*b >> 4];
        *p++ = kHexDigits[*b & 0xF];
        x ^= *b;
    }
    return putHex(p, x, 2);
}

// The 14 characters in front of every ASCII request: [type 2] address 6, or address 8; command 2, length 4.
char* putAsciiHead(char* p, BootKind kind, uint8_t memoryType, uint8_t command, uint16_t length, int64_t address)
{
    // Both forms fill 14 characters: 8 + 2 + 4, or 2 + 6 + 2 + 4. The wide form does not carry
    // memoryType. In the other, type 1 at 0x78000 starts with "01078000".
    if (wideAddress(kind)) {
        p = putHex(p, uint64_t(address) & 0xFFFFFFFFu, 8);
    } else {
        p = putHex(p, memoryType, 2);
        p = putHex(p, uint64_t(address) & 0xFFFFFFu, 6);
    }
    p = putHex(p, writeCommand(kind, command, address), 2);
    return putHex(p, length, 4);
}

} // namespace

void putHexWithXor(QByteArray& out, std::span<const uint8_t> bytes)
{
    out.resize(qsizetype(bytes.size() * 2 + 2));
    putHexWithXorAt(out.data(), bytes);
}

QByteArray Int_To_Str_Pad(int value, int digits)
{
    QByteArray out = QByteArray::number(value);
    while (out.size() < digits) out.prepend('0');
    return out;
}

// Exchanges Write for WriteProtected by start address alone; the length plays no part. For Old the
// range ends at 0x77FFF, so a write at 0x78000 is exchanged for NewBoot but stays plain for Old.
uint8_t writeCommand(BootKind kind, uint8_t command, int64_t address)
{
    if (command != cmd::Write) return command;
    if (kind == BootKind::NewBoot && address >= 0x78000) return cmd::WriteProtected;
    if (kind == BootKind::Old && address >= 0x70000 && address <= 0x77FFF) return cmd::WriteProtected;
    return command;
}

QByteArray Make_Req_Ascii(BootKind kind, uint8_t memoryType, uint8_t command, const QByteArray& data,
                          uint16_t length, int64_t address)
{
    QByteArray out(14 + data.size(), Qt::Uninitialized);
    char* p = putAsciiHead(out.data(), kind, memoryType, command, length, address);
    if (!data.isEmpty()) std::memcpy(p, data.constData(), size_t(data.size()));
    return out;
}

void putAsciiWrite(QByteArray& out, BootKind kind, uint8_t memoryType, std::span<const uint8_t> bytes,
                   uint16_t length, int64_t address)
{
    out.resize(qsizetype(14 + bytes.size() * 2 + 2));
    putHexWithXorAt(putAsciiHead(out.data(), kind, memoryType, cmd::Write, length, address), bytes);
}

QByteArray Make_Req_Binary(uint8_t memoryType, uint8_t command, std::span<const uint8_t> data, uint16_t length,
                           int64_t address)
{
    QByteArray out(13, '\0');
    out[0] = char(0x14);
    out[1] = char(uint8_t(memoryType - 1));
    // Highest byte first: 0x78000 ends in the bytes 07 80 00.
    for (int i = 0; i < 8; ++i) out[2 + i] = char(uint8_t(uint64_t(address) >> (56 - 8 * i)));
    out[10] = char(command);
    out[11] = char(uint8_t(length >> 8));
    out[12] = char(uint8_t(length));
    if (command == cmd::Write) {
        const size_t n = std::min<size_t>(length, data.size());
        out.append(reinterpret_cast<const char*>(data.data()), qsizetype(n));
    }
    return out;
}

QByteArray Make_Req_IOW(uint8_t kind, uint8_t module, const QByteArray& data, uint16_t length, uint8_t command,
                        int32_t address, uint8_t sub)
{
    QByteArray out = "IOW.";
    // kind and module share one byte, printed in decimal: kind 2 and module 15 give 2 * 16 + 15 =
    // 47, so "047".
    out += Int_To_Str_Pad((kind & 0x0F) * 16 + (module & 0x0F), 3);
    out += '.';
    out += Int_To_Str_Pad(sub, 3);
    out += '.';
    // The 5 counts the bytes that the hex fields below spell: one of command, three of address and
    // one of length.
    out += Int_To_Str_Pad(length + 5, 3);
    out += '.';
    out += hexField(command, 2);
    out += hexField(uint32_t(address) & 0xFFFFFFu, 6);
    out += hexField(length & 0xFF, 2);
    out += data;
    return out;
}

QByteArray Calc_Data_CSS(uint32_t start, uint32_t stop, uint32_t sum, bool expansion)
{
    // The two forms differ in byte order. For start 0x00010000 this one begins "00010000", while
    // the record below stores the lowest byte first and begins "00000100". Only the record gets an
    // XOR.
    if (expansion) return hexField(start, 8) + hexField(stop, 8) + hexField(sum, 8);
    uint8_t record[12];
    const uint32_t values[3] = {start, stop, sum};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 4; ++i) record[v * 4 + i] = uint8_t(values[v] >> (8 * i));
    return hexWithXor(record);
}

QByteArray Calc_Data_WID(std::span<const uint8_t> data)
{
    return hexWithXor(data);
}

FixedRequests Set_Request_Array(const QByteArray& unlockText)
{
    FixedRequests r;
    // The length is given because the text holds zero bytes, and a plain literal would end at the
    // first.
    r.Req_To_Boot = QByteArray("\x02\x00\x00", 3);
    r.Req_Hello = "00000000500000";
    r.Req_Run = "00000000410000";
    r.Req_Cmd_42 = QByteArray("00000000420000") + QByteArray(1, '\0');
    r.Req_Read_Status = "READSTATUS";
    r.Req_Unlock = unlockText;
    r.Req_IOW_Boot = "IOW.047.000.001.42";
    r.Req_IOW_Run = "IOW.047.000.001.41";
    r.Req_IOE = "IOE.";
    r.Req_IOD = "IOD.";
    return r;
}

std::optional<HelloAnswer> parseHello(const QByteArray& reply)
{
    if (reply.size() < 6 || !reply.startsWith("BOOT_")) return std::nullopt;
    HelloAnswer a;
    // The tag decides where the version stands, or that none is read. A reply with an unlisted tag
    // still gives an answer, with the fields HelloAnswer starts with.
    if (tagAt(reply, 5, "MK64")) {
        a.tag = HelloAnswer::MK64;
        a.version = versionAt(reply, 27);
    } else if (tagAt(reply, 5, "MK6X")) {
        a.tag = HelloAnswer::MK6X;
        a.version = versionAt(reply, 20);
    } else if (tagAt(reply, 5, "ESP32")) {
        a.tag = HelloAnswer::ESP32;
    } else if (tagAt(reply, 5, "STM32")) {
        a.tag = HelloAnswer::STM32;
    } else if (tagAt(reply, 5, "IMXRT")) {
        a.tag = HelloAnswer::IMXRT;
    }
    return a;
}

std::optional<int32_t> parseProductId(const QByteArray& reply)
{
    if (reply.size() <= 8) return std::nullopt;
    return common::strToIntDef(QStringLiteral("0x") + QString::fromLatin1(reply.left(8)), -1);
}

std::optional<std::vector<uint8_t>> parseAsciiRead(const QByteArray& reply, int chunk)
{
    std::vector<uint8_t> out;
    if (!decodeAsciiRead(reply, chunk, out)) return std::nullopt;
    return out;
}

bool decodeAsciiRead(const QByteArray& reply, int chunk, std::vector<uint8_t>& out)
{
    // 0..15 for "0" to "9" and "A" to "F", 0xFF for every other byte.
    static const auto kValue = [] {
        std::array<uint8_t, 256> t{};
        t.fill(0xFF);
        for (int c = 0; c < 256; ++c)
            if (const int d = hexDigit(char(c)); d >= 0) t[size_t(c)] = uint8_t(d);
        return t;
    }();
    // A chunk of 0 succeeds with an empty out, and characters beyond 2 * chunk are ignored. After
    // this test a false return can leave out partly or wholly filled, so its bytes count only on
    // true.
    if (chunk < 0 || reply.size() < 2 * qsizetype(chunk)) return false;
    out.resize(size_t(chunk));
    const auto* p = reinterpret_cast<const uint8_t*>(reply.constData());
    uint8_t* o = out.data();
    size_t i = 0;
#if defined(__SSE2__)
    // A read-back answer is decoded before the next read goes out: sixteen bytes at a time.
    const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1), belowA = _mm_set1_epi8('A' - 1),
                  aboveF = _mm_set1_epi8('F' + 1), low = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9),
                  highNibble = _mm_set1_epi16(0xF0);
    __m128i valid = _mm_set1_epi8(-1);
    // Each 16-bit lane holds a pair of characters; it becomes the byte they spell.
    const auto pairs = [&](const uint8_t* at) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Signed compares: a byte of 0x80 or more is below '0'.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, below0), _mm_cmpgt_epi8(above9, c));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(c, belowA), _mm_cmpgt_epi8(aboveF, c));
        valid = _mm_and_si128(valid, _mm_or_si128(digit, letter));
        // The low four bits of a letter start at 1 for 'A', so 9 is added: 'B' is 0x42, giving 2 +
        // 9 = 11.
        const __m128i n = _mm_add_epi8(_mm_and_si128(c, low), _mm_and_si128(letter, nine));
        // The first character of a pair lies in the low byte of the lane. "4B" gives the lane
        // 0x0B04: shifted left and masked it is 0x40, shifted right 0x0B, together 0x4B.
        return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(n, 4), highNibble), _mm_srli_epi16(n, 8));
    };
    for (; size_t(chunk) - i >= 16; i += 16) {
        const __m128i first = pairs(p + 2 * i), second = pairs(p + 2 * i + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(first, second));
    }
    if (_mm_movemask_epi8(valid) != 0xFFFF) return false;
#endif
    uint8_t bad = 0;
    for (; i < size_t(chunk); ++i) {
        const uint8_t hi = kValue[p[2 * i]], lo = kValue[p[2 * i + 1]];
        bad |= uint8_t((hi | lo) & 0xF0);
        o[i] = uint8_t(hi << 4 | (lo & 0x0F));
    }
    return bad == 0;
}

bool binaryWriteAccepted(const QByteArray& reply)
{
    return !reply.isEmpty() && uint8_t(reply[0]) == 0x20;
}

std::optional<std::vector<uint8_t>> parseBinaryRead(const QByteArray& reply)
{
    // Wants the first byte 0x20 and at least kBinaryChunk bytes after it; anything further is
    // ignored.
    if (reply.size() <= kBinaryChunk || uint8_t(reply[0]) != 0x20) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(reply.constData()) + 1;
    return std::vector<uint8_t>(p, p + kBinaryChunk);
}

} // namespace updater
