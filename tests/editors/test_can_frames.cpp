// The CAN frame tables: checks of both tables, RTR default, saved layout.
#include "editors/can/can_frames_table.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::can;
using editors_testing::Project;

// The project is the base class, so its state exists before the editor that is built on it. The
// constructor already shows the editor over a folder without a frames file; a test that writes one
// must call `show()` again to load it.
struct Frames : Project {
    Frames(const FileSpec& file, int product = 0) : Project(product), editor(file, state) { editor.show(); }
    TableModel& t() { return editor.table(kFramesTable); }
    void fill(int row, const QStringList& cells)
    {
        // The first text goes to column 1, since column 0 is not filled by the tests. Columns
        // beyond the end of a shorter list keep their contents.
        for (int c = 1; c <= cells.size(); ++c) t().setCell(row, c, cells[c - 1]);
    }
    TableEditor editor;
};

// Receive rows give five cells and send rows seven, because RTR and the send type stand between
// the dimension and the time.
struct Case {
    bool send;
    QStringList cells;  // columns from 1 on
    const char* message;  // nullptr: passes
};

// The cases sit on both sides of each limit: 0x7FF passes as 11 bits and 0x800 does not, while 29
// bits end at 0x1FFFFFFF. The tables differ in the dimension, where 0 passes for sending but not
// for receiving. The send time is required even with "On Data Change".
TEST(CanFrames, Checks)
{
    const Case cases[] = {
        {false, {"2047", "2.0A (11 bits)", "8", "0", "m"}, nullptr},
        {false, {"0x7FF", "2.0a (11 BITS)", "1", "10000000", ""}, nullptr},
        {false, {"0x800", "2.0A (11 bits)", "8", "0", ""}, "!! CAN Cob-Id must be between 0x000 and 0x7FF"},
        {false, {"0x1FFFFFFF", "2.0B (29 bits)", "8", "0", ""}, nullptr},
        {false, {"0x20000000", "2.0B (29 bits)", "8", "0", ""}, "!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF"},
        {true, {"0x20000000", "2.0B (29 bits)", "8", "N", "On Timer", "1", ""}, "!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF"},
        {false, {"-1", "2.0B (29 bits)", "8", "0", ""}, "!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF"},
        {false, {"abc", "2.0A (11 bits)", "8", "0", ""}, "!! CAN Cob-Id must be between 0x000 and 0x7FF"},
        {false, {"5", "other", "8", "0", ""}, nullptr},  // any other text is 29 bits
        {false, {"0x800", " ", "8", "0", ""}, "!! Cob-Id Type must be 2.0A (11 bits) or 2.0B (29 bits)"},
        {true, {"1", "", "8", "N", "On Timer", "1", ""}, "!! Cob-Id Type must be 2.0A (11 bits) or 2.0B (29 bits)"},
        {false, {"1", "2.0A (11 bits)", "0", "0", ""}, "!! CAN Dimension must be between 1 and 8"},
        {false, {"1", "2.0A (11 bits)", "9", "0", ""}, "!! CAN Dimension must be between 1 and 8"},
        {true, {"1", "2.0A (11 bits)", "0", "N", "On Timer", "1", ""}, nullptr},
        {true, {"1", "2.0A (11 bits)", "x", "N", "On Timer", "1", ""}, "!! CAN Dimension must be between 0 and 8"},
        {false, {"1", "2.0A (11 bits)", "1", "10000001", ""}, "!! TimeOut must be between 0 and 10000000 ms"},
        {true, {"1", "2.0A (11 bits)", "1", "Y", "On Data Change", "", ""}, "!! TimeOut must be between 0 and 10000000 ms"},
    };
    for (const Case& c : cases) {
        // A new project and editor for each case, so errors and cells of one case can't reach the
        // next.
        Frames f(c.send ? sendFramesFile() : receiveFramesFile());
        f.fill(1, c.cells);
        const bool ok = f.editor.ok();
        const QString where = c.cells.join(',');
        if (!c.message) {
            EXPECT_TRUE(ok) << where.toStdString() << " " << f.ui.texts().join('|').toStdString();
            continue;
        }
        EXPECT_FALSE(ok) << where.toStdString();
        // Exactly one box is expected, so checking stops at the first fault. ASSERT leaves the
        // test here because the next line reads element 0.
        ASSERT_EQ(f.ui.errors().size(), 1) << where.toStdString();
        EXPECT_EQ(f.ui.errors()[0], "Error row 1" + QString::fromLatin1(c.message)) << where.toStdString();
    }
}

TEST(CanFrames, BlankCobIdIsAUsedRowAndRowFiveHundredIsChecked)
{
    Frames f(receiveFramesFile());
    // Fills all 500 rows with valid frames, so that the check has to get past 499 good rows before
    // it meets the bad one.
    for (int r = 1; r <= 500; ++r) f.fill(r, {"1", "2.0A (11 bits)", "1", "0", ""});
    f.t().setCell(500, R_Dimension, "0");
    EXPECT_FALSE(f.editor.ok());
    ASSERT_EQ(f.ui.errors().size(), 1);
    EXPECT_EQ(f.ui.errors()[0], "Error row 500!! CAN Dimension must be between 1 and 8");

    Frames blank(receiveFramesFile());
    // A single space is enough to make the row count as used; the cell is not trimmed to empty
    // first.
    blank.t().setCell(1, R_Cob_Id, " ");
    EXPECT_EQ(usedRows(blank.t()), 1);
}

TEST(CanFrames, SendRowsWithoutRtrLoadAsNoAndSaveIt)
{
    Frames f(sendFramesFile(), 15);
    // The row has every send attribute but RTR. The file is written after the constructor's
    // `show()`, hence the second one below.
    f.write(f.state.files.FileName_CAN_Send_Frames,
            "<PROFINET_to_Send_CAN><Send_Frames><row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\""
            " Send_Type=\"On Timer\" Timer_Send=\"100\" Mnemonic=\"a\"/></Send_Frames></PROFINET_to_Send_CAN>");
    f.editor.show();
    EXPECT_EQ(f.t().cell(1, S_RTR), "N");
    ASSERT_TRUE(f.editor.ok());
    // Compared byte by byte: the default is written out as RTR="N" between Dimension and
    // Send_Type, the order of the columns, and the version comment follows the root element.
    EXPECT_EQ(Project::read(f.state.files.FileName_CAN_Send_Frames),
              QByteArray("<PROFINET_to_Send_CAN><Send_Frames><row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\""
                         " RTR=\"N\" Send_Type=\"On Timer\" Timer_Send=\"100\" Mnemonic=\"a\"/></Send_Frames>"
                         "</PROFINET_to_Send_CAN><!--SW_VERSION = 1.202-->"));
}

TEST(CanFrames, ReceiveRowWithoutTimeOutStopsLoading)
{
    Frames f(receiveFramesFile(), 27);
    f.write(f.state.files.FileName_CAN_Rec_Frames,
            "<PROFINET_to_Receive_CAN><Receive_Frames>"
            "<row Cob_Id=\"1\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"0\" Mnemonic=\"a\"/>"
            "<row Cob_Id=\"2\" Type=\"2.0A (11 bits)\" Dimension=\"2\" Mnemonic=\"b\"/>"
            "</Receive_Frames></PROFINET_to_Receive_CAN>");
    f.editor.show();
    // Loading stops at the second row, which lacks TimeOut: the first row stays, nothing of the
    // second is taken over, not even its Cob_Id, and the table keeps its 500 rows.
    EXPECT_FALSE(f.editor.lastLoad().complete);
    EXPECT_EQ(f.t().cell(1, R_Cob_Id), "1");
    EXPECT_EQ(f.t().cell(2, R_Cob_Id), "");
    EXPECT_EQ(f.t().rows(), 500);
}

} // namespace
