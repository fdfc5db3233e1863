/*
 * Builds the requests for the gateway and the meters behind it, and checks what comes back. Link
 * requests take one of two shapes: a short frame of five bytes for a C field and an address, or a
 * long frame around a body, whose checksum comes from the same frameSum that wholeLongFrame later
 * applies to answers. No state is kept between calls, so the caller supplies the frame number, the
 * baud rate and the position in its buffer.
 */
#include "mbus/link_frames.h"

#include <algorithm>

namespace mbus {

namespace {

QByteArray shortFrame(uint8_t c, uint8_t address)
{
    QByteArray f;
    f.append(char(0x10)).append(char(c)).append(char(address)).append(char(uint8_t(c + address))).append(char(0x16));
    return f;
}

uint8_t controlFrameC(FixedC fixed)
{
    return fixed == FixedC::C5X ? 0x53 : 0x73;
}

QByteArray longFrame(uint8_t c, const QByteArray& body)
{
    QByteArray f;
    // L counts the C field and the body and has one byte to do it, so a body may hold at most 254
    // bytes.
    const char l = char(uint8_t(body.size() + 1));
    f.append(char(0x68)).append(l).append(l).append(char(0x68)).append(char(c)).append(body);
    f.append(char(frameSum(f, 4, f.size()))).append(char(0x16));
    return f;
}
} // namespace

QByteArray Make_Req_Line_Settings(uint32_t baudrate, Parity parity)
{
    // Indexed by Parity, whose order differs from the codes sent: Even (1) goes out as 2 and Odd
    // (2) as 1.
    static const char kParityCode[] = {0, 2, 1};
    QByteArray r = "Velmor_S_M:";
    for (int shift = 24; shift >= 0; shift -= 8) r.append(char((baudrate >> shift) & 0xFF));
    r.append(',').append(kParityCode[int(parity)]);
    return r;
}

QByteArray Make_Req_SND_NKE(uint8_t address)
{
    return shortFrame(0x40, address);
}

QByteArray Make_Req_UD2(uint8_t address, int frameNumber, FixedC fixed)
{
    // The two values differ only in the frame count bit (0x20), by which a slave tells the next
    // request from a repeat.
    uint8_t c = frameNumber % 2 == 0 ? 0x7B : 0x5B;
    if (fixed == FixedC::C5X) c = 0x5B;
    if (fixed == FixedC::C7X) c = 0x7B;
    return shortFrame(c, address);
}

QByteArray Make_Req_App_Reset(uint8_t address, int resetByte, FixedC fixed)
{
    QByteArray body;
    body.append(char(address)).append(char(0x50));
    if (resetByte >= 0) body.append(char(uint8_t(resetByte)));
    return longFrame(controlFrameC(fixed), body);
}

QByteArray Make_Req_Select_Secondary(const std::array<int, 8>& d, FixedC fixed)
{
    const auto nibble = [](int digit) { return digit < 0 ? 0xF : digit & 0xF; };
    const auto pair = [&](int hi, int lo) { return char(uint8_t(nibble(d[size_t(hi)]) << 4 | nibble(d[size_t(lo)]))); };
    QByteArray body;
    body.append(char(0xFD)).append(char(0x52));
    // The lowest digits go first: 12345678 is sent as 78 56 34 12.
    body.append(pair(6, 7)).append(pair(4, 5)).append(pair(2, 3)).append(pair(0, 1));
    body.append(QByteArray(4, char(0xFF)));  // manufacturer, version and medium: any
    return longFrame(controlFrameC(fixed), body);
}

bool fitsSelection(const QByteArray& t, const std::array<int, 8>& d)
{
    if (t.size() < 11) return false;
    for (size_t i = 0; i < d.size(); ++i) {
        // Digit 0 is the high nibble of byte 10, digit 7 the low nibble of byte 7.
        const uint8_t byte = uint8_t(t[10 - qsizetype(i / 2)]);
        const int have = i % 2 == 0 ? byte >> 4 : byte & 0xF;
        if (d[i] >= 0 && d[i] != have) return false;
    }
    return true;
}

uint32_t timeoutMs(Awaits awaits, uint32_t baudrate, bool remote)
{
    const uint32_t extra = remote ? kRemoteExtraMs : 0;
    if (awaits == Awaits::GatewayText) return extra + 1000;
    // At 2400 baud a long frame gets 3245000 / 2400 = 1352, plus 450, so 1802 ms; a short answer
    // gets 587 ms.
    const uint32_t k = awaits == Awaits::LongFrame ? 3245000 : 330000;
    return k / std::max<uint32_t>(baudrate, 1) + 400 + extra + 50;
}

uint8_t frameSum(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    uint8_t s = 0;
    for (qsizetype i = from; i < to; ++i) s = uint8_t(s + uint8_t(bytes[i]));
    return s;
}

qsizetype wholeLongFrame(const QByteArray& b, qsizetype at)
{
    if (b.size() - at < 4 || uint8_t(b[at]) != 0x68 || uint8_t(b[at + 3]) != 0x68 || b[at + 1] != b[at + 2]) return 0;
    // L leaves out the four bytes before the C field, the checksum and the stop byte, hence 6
    // more.
    const qsizetype n = uint8_t(b[at + 1]) + 6;
    if (b.size() - at < n || uint8_t(b[at + n - 1]) != 0x16 || uint8_t(b[at + n - 2]) != frameSum(b, at + 4, at + n - 2)) return 0;
    return n;
}

bool isAck(const QByteArray& answer)
{
    return answer.size() == 1 && uint8_t(answer[0]) == 0xE5;
}

} // namespace mbus
