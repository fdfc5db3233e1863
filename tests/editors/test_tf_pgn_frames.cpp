// The PGN table windows offscreen: captions, sizes, the grid, OK with a failing and a passing table.
#include "editors/ui/pgn/tf_pgn_frames.h"

#include "editors/table_model.h"
#include "tests/editors/editor_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

using namespace editors;
using namespace editors::pgn;
using editors_testing::Project;

// One loop covers four windows, each built for its own product code, so a new window needs only a
// new row in the case list.
TEST(TFPgnFrames, CaptionsAndSizes)
{
    struct Case {
        int product;
        std::function<EditorDialog*(state::AppState&)> make;
        const char* caption;
        int width;
        const char* firstHeader;
    };
    const Case cases[] = {
        {6, [](state::AppState& s) { return new TFReceiveJ1939(s); }, "Receive J1939 Frames", 876, "Data Page"},
        {14, [](state::AppState& s) { return new TFTransmitJ1939(s); }, "Transmit J1939 Frames", 800, "Priority"},
        {7, [](state::AppState& s) { return new TFReceiveNMEA(s); }, "Receive NMEA 2000 Frames", 810, "PGN"},
        {28, [](state::AppState& s) { return new TFTransmitNMEA(s); }, "Transmit NMEA 2000 Frames", 810, "Priority"},
    };
    for (const Case& c : cases) {
        Project p(c.product);
        std::unique_ptr<EditorDialog> w(c.make(p.state));
        // The cast is unchecked: a window added to the cases must derive from TFPgnFrames, or the
        // calls below are undefined.
        auto* pgn = static_cast<TFPgnFrames*>(w.get());
        pgn->FormShow();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->L_SW_Desc->text(), c.caption);
        EXPECT_EQ(w->width(), c.width);
        EXPECT_EQ(w->height(), 337);
        // These windows have no copy or export button, so shared code must expect null in both
        // pointers.
        EXPECT_EQ(w->Btn_CopyRow, nullptr);
        EXPECT_EQ(w->Btn_Export_CSV, nullptr);
        EXPECT_EQ(pgn->editor().table(0).rows(), 62);
        EXPECT_EQ(pgn->editor().table(0).headerData(1, Qt::Horizontal).toString(), c.firstHeader);
    }
}

TEST(TFPgnFrames, OkChecksThenSaves)
{
    Project p(6);
    TFReceiveJ1939 w(p.state);
    w.FormShow();
    EXPECT_EQ(w.NUM_BYTE_IN(), 1438);
    TableModel& g = w.editor().table(0);
    g.setCell(1, JR_DP, "0");
    g.setCell(1, JR_PGN, "65226");
    // 256 is one past the upper limit of 255, so OK reports row 1 and must stop before the file is
    // created.
    g.setCell(1, JR_SA, "256");
    w.Btn_OKClick();
    EXPECT_EQ(p.ui.errors(), QStringList{"Error in row 1!! Source Address must be between 0 and 255"});
    EXPECT_FALSE(QFile::exists(p.state.files.FileName_J1939_Rec_Frames));
    g.setCell(1, JR_SA, "3");
    // The insert pushes the valid row to row 2 and leaves row 1 blank. The delete brings it back,
    // so the second OK saves the values typed above.
    w.Insert_Row(1, 0);
    EXPECT_TRUE(g.cell(1, JR_PGN).isEmpty());
    w.Delete_Row(1);
    w.Btn_OKClick();
    EXPECT_TRUE(Project::read(p.state.files.FileName_J1939_Rec_Frames).startsWith("<Receive_J1939><row DP=\"0\" PGN=\"65226\" SA=\"3\""));
}

} // namespace
