#pragma once
// Requests to the boot loader and the application port, and recognition of their replies.
// Every parser takes outside bytes and checks their length before looking at them.
#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace updater {

// How the boot loader answered the hello; it decides the write command and the address width.
enum class BootKind {
    Plain,    // no substitution, 6-digit addresses (before the hello, and the chips in the PLC job)
    Old,      // Old_Boot
    NewBoot,  // MK64 / MK6X: Limit_Comand_11_78000
    ESP32,
    STM32,
    IMXRT,
};

inline bool isChip(BootKind k) { return k == BootKind::ESP32 || k == BootKind::STM32 || k == BootKind::IMXRT; }
inline bool wideAddress(BootKind k) { return k == BootKind::STM32 || k == BootKind::IMXRT; }

namespace cmd {
constexpr uint8_t Write = 0x02;
constexpr uint8_t Read = 0x03;
constexpr uint8_t CopySector = 0x05;
constexpr uint8_t SaveSector = 0x06;
constexpr uint8_t WriteSector = 0x07;
constexpr uint8_t WriteProtected = 0x0B;
constexpr uint8_t Run = 0x41;
constexpr uint8_t After_Hello = 0x42;
constexpr uint8_t Hello = 0x50;
constexpr uint8_t IowWrite = 0x57;
constexpr uint8_t IowClosing = 0x4D;
} // namespace cmd

constexpr int kBinaryChunk = 512;
constexpr int kExpansionChunk = 128;
constexpr int kProductIdRead = 128;

// Upper-case hex of each byte.
QByteArray hexBytes(std::span<const uint8_t> bytes);
uint8_t xorOf(std::span<const uint8_t> bytes);
// Hex of each byte followed by the XOR of all of them.
QByteArray hexWithXor(std::span<const uint8_t> bytes);
// The same into `out`, whose buffer is kept from one chunk to the next.
void putHexWithXor(QByteArray& out, std::span<const uint8_t> bytes);

// Decimal text padded with "0" in front to `digits` characters.
QByteArray Int_To_Str_Pad(int value, int digits);

// 0x02 becomes 0x0B where the boot kind protects the address.
uint8_t writeCommand(BootKind kind, uint8_t command, int64_t address);

// Memory type, address, command, length, data: upper-case hex text.
QByteArray Make_Req_Ascii(BootKind kind, uint8_t memoryType, uint8_t command, const QByteArray& data,
                          uint16_t length, int64_t address);
// The same as Make_Req_Ascii(kind, memoryType, cmd::Write, hexWithXor(bytes), length, address), made
// into `out`: its buffer is kept when nothing else holds it, so a chunk's request costs no allocation.
void putAsciiWrite(QByteArray& out, BootKind kind, uint8_t memoryType, std::span<const uint8_t> bytes,
                   uint16_t length, int64_t address);
// 0x14, memory type - 1, 64-bit address and 16-bit length most significant first; data for writes.
QByteArray Make_Req_Binary(uint8_t memoryType, uint8_t command, std::span<const uint8_t> data, uint16_t length,
                           int64_t address);
// "IOW.<kind*16+module>.<sub>.<n+5>." + command, 3 address bytes, length, data hex.
QByteArray Make_Req_IOW(uint8_t kind, uint8_t module, const QByteArray& data, uint16_t length, uint8_t command,
                        int32_t address, uint8_t sub);

// Closing record: start, stop, byte sum.
QByteArray Calc_Data_CSS(uint32_t start, uint32_t stop, uint32_t sum, bool expansion);
QByteArray Calc_Data_WID(std::span<const uint8_t> data);

// The fixed requests, built once before the worker starts.
struct FixedRequests {
    QByteArray Req_To_Boot, Req_Hello, Req_Run, Req_Cmd_42, Req_Read_Status, Req_Unlock, Req_IOW_Boot,
        Req_IOW_Run, Req_IOE, Req_IOD;
};
FixedRequests Set_Request_Array(const QByteArray& unlockText);

// --- replies ---

// Inline: every answer is matched against a few texts before the next request goes.
inline bool beginsWith(const QByteArray& reply, std::string_view text)
{
    return reply.size() >= qsizetype(text.size()) && std::memcmp(reply.constData(), text.data(), text.size()) == 0;
}

struct HelloAnswer {
    enum Tag { Old, MK64, MK6X, ESP32, STM32, IMXRT };
    Tag tag = Old;
    int version = 0;  // new boot only; not a number (or too short) counts as 0
};
// At least 6 bytes beginning with "BOOT_".
std::optional<HelloAnswer> parseHello(const QByteArray& reply);

// More than 8 bytes: the first 8 characters as a hex number, -1 when they are not one.
std::optional<int32_t> parseProductId(const QByteArray& reply);

// At least 2 x chunk characters of upper-case hex pairs; anything else is a refusal.
std::optional<std::vector<uint8_t>> parseAsciiRead(const QByteArray& reply, int chunk);
// The same into `out`, whose buffer is kept from one read to the next; false for a refusal.
bool decodeAsciiRead(const QByteArray& reply, int chunk, std::vector<uint8_t>& out);

bool binaryWriteAccepted(const QByteArray& reply);
// Longer than 512 bytes and beginning with 0x20: bytes 1 to 512.
std::optional<std::vector<uint8_t>> parseBinaryRead(const QByteArray& reply);

} // namespace updater
