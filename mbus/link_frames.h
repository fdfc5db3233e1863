#pragma once
// What crosses the link to the M-Bus gateway: its text commands and answers, and the EN 13757-2
// link frames the scan sends, with the time-out each request waits.
#include <QByteArray>
#include <array>
#include <cstdint>

namespace mbus {

inline constexpr uint16_t kGatewayPort = 10000;
inline constexpr int kMaxAnswer = 2051;  // a longer datagram is dropped
inline constexpr uint32_t kRemoteExtraMs = 10000;  // a remote scan waits this much longer for every answer

namespace gateway {
inline const QByteArray EnableAnalyzer = "Velmor_Enable_Analyzer_Mode";
inline const QByteArray AnalyzerEnabled = "\n\rAnalyzer_Mode Enabled!\n\r";
inline const QByteArray DisableAnalyzer = "Velmor_Disable_Analyzer_Mode";
inline const QByteArray AnalyzerDisabled = "\n\rAnalyzer_Mode Disabled!\n\r";
inline const QByteArray SettingsDone = "\n\rDone!";
inline const QByteArray NoSlave = "NO_SLAVE\n\r";
} // namespace gateway

enum class Parity { None = 0, Even = 1, Odd = 2 };

// "Velmor_S_M:", the baud rate most significant byte first, ",", the parity code.
QByteArray Make_Req_Line_Settings(uint32_t baudrate, Parity parity);
QByteArray Make_Req_SND_NKE(uint8_t address);

// The fixed C field the user may choose: none, or "0x5X" / "0x7X".
enum class FixedC { None, C5X, C7X };
QByteArray Make_Req_UD2(uint8_t address, int frameNumber, FixedC fixed = FixedC::None);
// `resetByte` -1: none.
QByteArray Make_Req_App_Reset(uint8_t address, int resetByte = -1, FixedC fixed = FixedC::None);
// The identification digits, most significant first; -1 is a wildcard digit.
QByteArray Make_Req_Select_Secondary(const std::array<int, 8>& digits, FixedC fixed = FixedC::None);
// Whether a telegram's identification (bytes 7 to 10, BCD, least significant byte first) has every
// digit of a selection; a -1 digit is a wildcard. Manufacturer, version and medium are always
// wildcards in the selections sent.
bool fitsSelection(const QByteArray& telegram, const std::array<int, 8>& digits);

enum class Awaits { ShortAnswer, LongFrame, GatewayText };
// The time-out of a request at `baudrate`, with the enlarged time-out of a remote scan.
uint32_t timeoutMs(Awaits awaits, uint32_t baudrate, bool remote);

bool isAck(const QByteArray& answer);
// The checksum of a frame: the sum, modulo 256, of bytes[from .. to).
uint8_t frameSum(const QByteArray& bytes, qsizetype from, qsizetype to);
// The length of the whole long frame that starts at `at` of `bytes` (its start bytes, L fields, check
// sum and stop byte right), else 0.
qsizetype wholeLongFrame(const QByteArray& bytes, qsizetype at = 0);

} // namespace mbus
