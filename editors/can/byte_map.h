#pragma once
// The CAN byte maps (CAN_Rec_Info.xml, CAN_Send_Info.xml): for every frame of the frame file, the
// process-data byte of each of its eight data bytes. Not a grid: the window shows one frame at a time.
#include "state/app_state.h"
#include "tables/can_info.h"

#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace editors::can {

enum class MapDirection { Receive, Send };

struct TRecInfo {
    uint8_t Dim = 0;  // the low byte of the frame's Dimension; at most 8 of them are mapped
    std::array<uint16_t, tables::can_info::kBytes> PosB{};  // 0xFFFF: none
};

class ByteMap {
public:
    ByteMap(state::AppState& state, MapDirection direction);

    // Rebuilds everything from ParGen.xml, the frame file and the info file. Returns the error that
    // stopped the reading (a frame without a numeric Dimension, a map row without a position), if
    // any; what was read up to there stays, and after a frame's error no map is read. An info file
    // that cannot be read maps nothing and is such an error too. A set in the project folder that
    // cannot be completed reads nothing: its message is the error, and save refuses with it.
    std::optional<QString> load();
    // The last load read both files whole (or they were missing).
    bool complete() const { return complete_; }
    // The last load's settle could not complete a set: it read nothing.
    bool unsettled() const { return unsettled_.has_value(); }

    // Byte k (1..8) of the frame is in use when the frame has at least k data bytes.
    bool inUse(int frame, int k) const;
    // The field's text: the position in decimal, or "none".
    QString fieldText(int frame, int k) const;
    // Stores the field's text as the position of byte k; on a bad value returns the error text and
    // keeps the previous position.
    std::optional<QString> store(int frame, int k, const QString& text);
    // The first PROFINET byte used twice, as the error text; none when every byte is used once.
    std::optional<QString> duplicate() const;
    // Writes the info file, one row per frame. After a load that stopped, asks first; false with
    // the error left empty when the user declines.
    bool save(QString* error);

    int Num_Byte_Max = 0;
    std::vector<TRecInfo> Data_arr;
    QStringList cobIds;  // the list's texts, as the frame file stores them

    MapDirection direction() const { return direction_; }
    // Message slots: the receive window's, shifted by 30 for the send window.
    int slot(int receiveSlot) const { return receiveSlot + (direction_ == MapDirection::Send ? 30 : 0); }

private:
    QString text(int receiveSlot) const;
    std::optional<QString> loadFiles();
    state::AppState& state_;
    MapDirection direction_;
    bool complete_ = true;
    std::optional<QString> unsettled_;
};

} // namespace editors::can
