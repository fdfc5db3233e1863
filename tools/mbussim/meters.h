#pragma once
// The meters of the simulated bus: each one RSP_UD long frame read from a hex file, its primary and
// secondary address, manufacturer, version and medium taken from the frame's header.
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
    QByteArray frame;
    bool selected = false;
};

// Null with `why` set when the bytes are no long frame with a fixed header and a right checksum.
std::optional<Meter> meterFromFrame(const QByteArray& frame, QString& why);
// Files and directories (their *.hex files in name order); empty with `error` set on the first bad one.
std::vector<Meter> loadMeters(const QStringList& paths, QString& error);
// Gives the meters the primary addresses first, first + 1, ... in their order, frames rewritten.
void renumber(std::vector<Meter>& meters, int first);

} // namespace mbussim
