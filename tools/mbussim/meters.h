#pragma once
// The meters of the simulated bus: each one or more RSP_UD long frames read from a hex file, its
// primary and secondary address, manufacturer, version and medium taken from the first frame's header.
#include <QByteArray>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mbussim {

struct Meter {
    uint8_t primary = 0;
    std::array<uint8_t, 4> id{};  // the identification number's BCD bytes, least significant first
    std::array<uint8_t, 2> manufacturer{};
    uint8_t version = 0;
    uint8_t medium = 0;
    std::vector<QByteArray> telegrams;  // sent in turn, as the master's frame count bit toggles
    bool selected = false;

    // The telegram a REQ_UD2 with C field `c` gets: the last one again when its frame count bit is valid
    // and the same as the last request's since a reset, else the next one (the first after a reset).
    QByteArray telegramFor(uint8_t c);
    // SND_NKE: the next REQ_UD2 gets the first telegram.
    void reset() { sent_ = 0, fcb_ = -1; }

private:
    size_t sent_ = 0;  // telegrams sent since the last reset
    int fcb_ = -1;     // the frame count bit of the last REQ_UD2 answered; -1: none since the reset
};

// Null with `why` set when the bytes are not one or more long frames, each with a fixed header and a
// right checksum, back to back.
std::optional<Meter> meterFromFrames(const QByteArray& frames, QString& why);
// Files and directories (their *.hex files in name order); empty with `error` set on the first bad one.
std::vector<Meter> loadMeters(const QStringList& paths, QString& error);
// Gives the meters the primary addresses first, first + 1, ... in their order, frames rewritten.
void renumber(std::vector<Meter>& meters, int first);

} // namespace mbussim
