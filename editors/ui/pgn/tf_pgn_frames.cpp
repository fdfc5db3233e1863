/*
 * Serves four PGN tables with one window class: each subclass constructor only picks the table,
 * object name, layout slots and client width, and TFPgnFrames builds the PgnEditor and fetches its
 * grid from them. The client size is fixed per window, set at creation and again on show.
 */
#include "editors/ui/pgn/tf_pgn_frames.h"

namespace editors::pgn {

namespace {
constexpr int kClientHeight = 337;
} // namespace

TFPgnFrames::TFPgnFrames(state::AppState& state, PgnTable table, const char* name, EditorLayout layout,
                         int clientWidth, QWidget* parent)
    : EditorDialog(state, std::make_unique<PgnEditor>(table, state), std::move(layout), parent),
      clientWidth_(clientWidth)
{
    setObjectName(QString::fromLatin1(name));
    sga = grid(0);
    FormCreate();
}

void TFPgnFrames::FormCreate()
{
    setClientSize(clientWidth_, kClientHeight);
    Set_Lang();
}

void TFPgnFrames::FormShow()
{
    EditorDialog::FormShow();
    // Follows the base FormShow() so that this size is the last one applied here.
    setClientSize(clientWidth_, kClientHeight);
}

void TFPgnFrames::Delete_Row(int Num_Row) { Grid_Delete_Row(Num_Row, editor().table(0)); }

// This window gets a client area 876 wide by 337 high; its siblings pass their own width with the
// same height.
TFReceiveJ1939::TFReceiveJ1939(state::AppState& state, QWidget* parent)
    : TFPgnFrames(state, PgnTable::J1939Receive, "FReceiveJ1939", consecutiveSlots(583), 876, parent)
{
}

TFTransmitJ1939::TFTransmitJ1939(state::AppState& state, QWidget* parent)
    : TFPgnFrames(state, PgnTable::J1939Send, "FTransmitJ1939", consecutiveSlots(606), 800, parent)
{
}

TFReceiveNMEA::TFReceiveNMEA(state::AppState& state, QWidget* parent)
    : TFPgnFrames(state, PgnTable::NmeaReceive, "FReceiveNMEA", consecutiveSlots(197), 810, parent)
{
}

TFTransmitNMEA::TFTransmitNMEA(state::AppState& state, QWidget* parent)
    : TFPgnFrames(state, PgnTable::NmeaSend, "FTransmitNMEA", consecutiveSlots(221), 810, parent)
{
}

} // namespace editors::pgn
