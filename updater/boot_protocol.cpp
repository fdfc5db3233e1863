#include "updater/boot_protocol.h"

#include "common/text.h"

#include <QString>
#include <cstring>

namespace updater {

namespace {

QByteArray hexField(uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray out(digits, '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kDigits[value & 0xF];
        value >>= 4;
    }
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
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray out(qsizetype(bytes.size() * 2), Qt::Uninitialized);
    char* p = out.data();
    for (uint8_t b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0xF];
    }
    return out;
}

uint8_t xorOf(std::span<const uint8_t> bytes)
{
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return x;
}

QByteArray hexWithXor(std::span<const uint8_t> bytes)
{
    return hexBytes(bytes) + hexField(xorOf(bytes), 2);
}

QByteArray Int_To_Str_Pad(int value, int digits)
{
    QByteArray out = QByteArray::number(value);
    while (out.size() < digits) out.prepend('0');
    return out;
}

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
    QByteArray out;
    out.reserve(16 + data.size());
    if (wideAddress(kind)) {
        out += hexField(uint64_t(address) & 0xFFFFFFFFu, 8);
    } else {
        out += hexField(memoryType, 2);
        out += hexField(uint64_t(address) & 0xFFFFFFu, 6);
    }
    out += hexField(writeCommand(kind, command, address), 2);
    out += hexField(length, 4);
    out += data;
    return out;
}

QByteArray Make_Req_Binary(uint8_t memoryType, uint8_t command, std::span<const uint8_t> data, uint16_t length,
                           int64_t address)
{
    QByteArray out(13, '\0');
    out[0] = char(0x14);
    out[1] = char(uint8_t(memoryType - 1));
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
    out += Int_To_Str_Pad((kind & 0x0F) * 16 + (module & 0x0F), 3);
    out += '.';
    out += Int_To_Str_Pad(sub, 3);
    out += '.';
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

bool beginsWith(const QByteArray& reply, const char* text)
{
    return reply.startsWith(text);
}

std::optional<HelloAnswer> parseHello(const QByteArray& reply)
{
    if (reply.size() < 6 || !reply.startsWith("BOOT_")) return std::nullopt;
    HelloAnswer a;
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
    if (chunk < 0 || reply.size() < 2 * qsizetype(chunk)) return std::nullopt;
    std::vector<uint8_t> out(static_cast<size_t>(chunk));
    for (int i = 0; i < chunk; ++i) {
        const int hi = hexDigit(reply[2 * i]);
        const int lo = hexDigit(reply[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[size_t(i)] = uint8_t(hi * 16 + lo);
    }
    return out;
}

bool binaryWriteAccepted(const QByteArray& reply)
{
    return !reply.isEmpty() && uint8_t(reply[0]) == 0x20;
}

std::optional<std::vector<uint8_t>> parseBinaryRead(const QByteArray& reply)
{
    if (reply.size() <= kBinaryChunk || uint8_t(reply[0]) != 0x20) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(reply.constData()) + 1;
    return std::vector<uint8_t>(p, p + kBinaryChunk);
}

} // namespace updater
