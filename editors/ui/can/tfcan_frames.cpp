/*
 * Puts a CAN frame table into the shared editor dialog. The receive and send windows differ in
 * their file description, first text slot, width and object name; showing, editing and saving are
 * left to the base class.
 */
#include "editors/ui/can/tfcan_frames.h"

namespace editors::can {

namespace {
constexpr int kClientHeight = 400;
} // namespace

FramesDialog::FramesDialog(state::AppState& state, const FileSpec& file, EditorLayout layout, int clientWidth,
                           const char* name, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(file, state), std::move(layout), parent),
      clientWidth_(clientWidth)
{
    setObjectName(QString::fromLatin1(name));
    sga = grid(kFramesTable);
    FormCreate();
}

void FramesDialog::FormCreate()
{
    setClientSize(clientWidth_, kClientHeight);
    Set_Lang();
}

void FramesDialog::FormShow()
{
    // The size is set again after the base class has shown the tables, so a reopened window starts
    // from the same size.
    EditorDialog::FormShow();
    setClientSize(clientWidth_, kClientHeight);
}

TFCAN_Rec_Frames::TFCAN_Rec_Frames(state::AppState& state, QWidget* parent)
    : FramesDialog(state, receiveFramesFile(), consecutiveSlots(296), 759, "FCAN_Rec_Frames", parent)
{
}

TFCAN_Send_Frame::TFCAN_Send_Frame(state::AppState& state, QWidget* parent)
    : FramesDialog(state, sendFramesFile(), consecutiveSlots(315), 790, "FCAN_Send_Frame", parent)
{
}

} // namespace editors::can
