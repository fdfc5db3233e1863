// The CAN byte-map windows offscreen: frames and panels, the field rules, the duplicate check, OK.
#include "editors/ui/can/tf_info.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using namespace editors::can;
using editors_testing::Project;

// The rows go in between the tags as raw text, so a test can pass malformed or incomplete rows and
// see how the loader takes them. An empty argument gives a well-formed table of no frames.
QByteArray receiveFrames(const QByteArray& rows)
{
    return "<PROFINET_to_Receive_CAN><Receive_Frames>" + rows + "</Receive_Frames></PROFINET_to_Receive_CAN>";
}
// Both arguments are pasted in unescaped and unchecked, which lets a test give a Dimension such as
// "x", "$2" or "-1" that a typed parameter would rule out.
QByteArray frame(const char* cob, const char* dim)
{
    return QByteArray("<row Cob_Id=\"") + cob + "\" Type=\"2.0A (11 bits)\" Dimension=\"" + dim +
           "\" TimeOut=\"0\" Mnemonic=\"\"/>";
}
// Takes rows in the receive form that frame() builds and swaps the timeout attribute for the three
// send ones. The replacement matches the exact text, so a change to how frame() spells TimeOut="0"
// would leave the rows in receive form without any failure here.
QByteArray sendFrames(const QByteArray& rows)
{
    QByteArray r = rows;
    r.replace(" TimeOut=\"0\"", " RTR=\"N\" Send_Type=\"On Timer\" Timer_Send=\"1\"");
    return "<PROFINET_to_Send_CAN><Send_Frames>" + r + "</Send_Frames></PROFINET_to_Send_CAN>";
}

// The project is the base class, so its state is built before the window that refers to it and
// destroyed after it. Construction loads nothing: a test writes its files first and then calls
// FormShow() or show().
template <class W>
struct Window : Project {
    explicit Window(int product = 0) : Project(product), w(state) {}
    W w;
};

// No frames file is written before the load. The list is empty and the eight byte fields are
// disabled, yet OK still succeeds and saves a table element without rows, followed by the version
// comment.
TEST(TFInfo, NoFramesDisablesEveryPanelAndOkWritesRootAndComment)
{
    Window<TF_Rec_Info> win;
    win.w.FormShow();
    EXPECT_EQ(win.w.ListBox1->count(), 0);
    for (QWidget* p : win.w.Panel) EXPECT_FALSE(p->isEnabled());
    win.w.bitbtn1Click();
    EXPECT_EQ(win.w.result(), QDialog::Accepted);
    EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Info),
              QByteArray("<Receive_Frames_Info/><!--SW_VERSION = 1.115-->"));
}

// With Dimension 3, bytes 1 to 3 can be edited and bytes 4 to 8 are marked as unused. Saving still
// writes eight attributes, with 65535 for a byte that has no position.
TEST(TFInfo, ThreeByteFrameShowsFiveUnusedPanelsAndSavesThemAsNone)
{
    Window<TF_Sen_Info> win(27);
    win.write(win.state.files.FileName_CAN_Send_Frames, sendFrames(frame("0x181", "3")));
    // Showing the window is enough to load the files: the list is filled afterwards without a
    // direct call to FormShow().
    win.w.show();
    EXPECT_EQ(win.w.windowTitle(), "Send CAN Frames Info");
    EXPECT_EQ(win.w.Before[0]->text(), "Byte 1 of frame CAN go to byte");
    EXPECT_EQ(win.w.After[0]->text(), "of PROFINET");
    EXPECT_EQ(win.w.width(), 687);
    EXPECT_EQ(win.w.height(), 508);
    ASSERT_EQ(win.w.ListBox1->count(), 1);
    EXPECT_EQ(win.w.ListBox1->item(0)->text(), "0x181");
    for (int k = 0; k < 8; ++k) {
        // The index k counts from 0, so k = 2 is byte 3, the last one in use, and k = 3 is the
        // first with a disabled panel and a visible mark.
        EXPECT_EQ(win.w.Panel[size_t(k)]->isEnabled(), k < 3) << k;
        EXPECT_EQ(win.w.Mark[size_t(k)]->isHidden(), k < 3) << k;
        EXPECT_EQ(win.w.Mark[size_t(k)]->text(), "Not in use");
        // The three usable bytes read "none" as well, because no info file was written to give
        // them a position.
        EXPECT_EQ(win.w.Edit[size_t(k)]->text(), "none") << k;
    }
    // The blanks around the number are accepted, and the file below gets B1="7". EditExit() counts
    // bytes from 1 while the Edit array counts from 0, so Edit[0] goes with EditExit(1).
    win.w.Edit[0]->setText(" 7 ");
    EXPECT_TRUE(win.w.EditExit(1));
    win.w.Edit[1]->setText("7");  // the send window takes a byte twice
    EXPECT_TRUE(win.w.EditExit(2));
    win.w.bitbtn1Click();
    EXPECT_EQ(win.w.result(), QDialog::Accepted);
    // B3 belongs to the frame but was left at "none", so it is saved as 65535 just like the five
    // bytes the frame does not have.
    EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Send_Info),
              QByteArray("<Send_Frames_Info><row B1=\"7\" B2=\"7\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\""
                         " B7=\"65535\" B8=\"65535\"/></Send_Frames_Info><!--SW_VERSION = 1.000-->"));
}

// Leaving a field stores its value when it is valid. Otherwise EditExit() returns false, shows one
// message and leaves the stored position alone.
TEST(TFInfo, FieldRules)
{
    Window<TF_Rec_Info> win;
    win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x180", "8")));
    win.w.FormShow();
    // This is a count of bytes, so the highest position allowed is one less, 1438, as the error
    // text below says.
    EXPECT_EQ(win.w.map().Num_Byte_Max, 1439);
    // A valid position is stored first so that the refusal after it has something to preserve. If
    // the stored value were still "none", an overwrite with "none" would go unnoticed.
    win.w.Edit[0]->setText("5");
    ASSERT_TRUE(win.w.EditExit(1));
    // 1439 is the smallest number out of range, which pins the limit exactly: a comparison off by
    // one would let it through.
    win.w.Edit[0]->setText("1439");
    EXPECT_FALSE(win.w.EditExit(1));
    ASSERT_EQ(win.ui.errors().size(), 1);
    EXPECT_EQ(win.ui.errors()[0], "Error Byte 1!! Value have to be between 0 to 1438 or none");
    EXPECT_EQ(win.w.map().Data_arr[0].PosB[0], 5) << "the previous position stays";
    // The word is matched without regard to case, and a blank or empty field means the same. Each
    // of them clears the position to 0xFFFF, the 65535 seen in the files.
    for (const char* none : {"NoNe", "   ", ""}) {
        win.w.Edit[0]->setText(QString::fromLatin1(none));
        EXPECT_TRUE(win.w.EditExit(1)) << none;
        EXPECT_EQ(win.w.map().Data_arr[0].PosB[0], 0xFFFF) << none;
    }
    // Text that is no number gets the same message as a number out of range. The byte named in it
    // is the argument of EditExit(), here 8.
    win.w.Edit[7]->setText("abc");
    EXPECT_FALSE(win.w.EditExit(8));
    EXPECT_EQ(win.ui.errors().last(), "Error Byte 8!! Value have to be between 0 to 1438 or none");
}

// The number of positions depends on direction and product. From the same file a receive map takes
// PROFINET_NB_OUT (100) and a send map takes PROFINET_NB_IN (50). Without these elements product
// 27 gets 1439, while 15 and 34 have 1024 whatever the file says, as the row with 100 shows.
TEST(TFInfo, BudgetFromParGenAndForTheAgents)
{
    const struct {
        int product;
        const char* parGen;
        bool receive;
        int expected;
    } cases[] = {
        {0, "<P><PROFINET_NB_OUT>100</PROFINET_NB_OUT><PROFINET_NB_IN>50</PROFINET_NB_IN></P>", true, 100},
        {0, "<P><PROFINET_NB_OUT>100</PROFINET_NB_OUT><PROFINET_NB_IN>50</PROFINET_NB_IN></P>", false, 50},
        {27, "<P/>", true, 1439},
        {15, "<P><PROFINET_NB_OUT>100</PROFINET_NB_OUT></P>", true, 1024},
        {34, nullptr, false, 1024},
    };
    for (const auto& c : cases) {
        Project p(c.product);
        // A null entry leaves the file unwritten, so the last case runs without any settings file
        // at all, unlike "<P/>", which is a file that lacks the counts.
        if (c.parGen) p.write(p.state.files.FileName_ParGen, c.parGen);
        // The map is loaded without a window, since the limit is worked out by the map itself.
        ByteMap map(p.state, c.receive ? MapDirection::Receive : MapDirection::Send);
        map.load();
        EXPECT_EQ(map.Num_Byte_Max, c.expected) << c.product << " " << c.receive;
    }
    // The label after the field depends on the product too: 15 reads "of SNMP" where product 27
    // reads "of PROFINET".
    Window<TF_Rec_Info> agent(15);
    EXPECT_EQ(agent.w.After[7]->text(), "of SNMP");
}

// Two frames of two bytes each map byte position 5: the first in its byte 1, the second in its
// byte 2. Loading accepts this, and the clash is found when OK is pressed, which then neither
// saves nor closes.
TEST(TFInfo, DuplicateBytesAreRefusedOnReceive)
{
    Window<TF_Rec_Info> win;
    win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x180", "2") + frame("0x181", "2")));
    // B3 to B8 of the first row repeat position 1 on purpose. They lie above the frame's two
    // bytes, so they must be neither loaded nor reported as duplicates. The second row may leave
    // them out for the same reason.
    win.write(win.state.files.FileName_CAN_Rec_Info,
              "<Receive_Frames_Info><row B1=\"5\" B2=\"65535\" B3=\"1\" B4=\"1\" B5=\"1\" B6=\"1\" B7=\"1\" B8=\"1\"/>"
              "<row B1=\"6\" B2=\"5\"/></Receive_Frames_Info>");
    win.w.FormShow();
    EXPECT_EQ(win.w.Edit[0]->text(), "5");
    EXPECT_EQ(win.w.Edit[2]->text(), "none") << "bytes above the frame's length are not loaded";
    win.w.bitbtn1Click();
    EXPECT_NE(win.w.result(), QDialog::Accepted);
    ASSERT_EQ(win.ui.errors().size(), 1);
    // The later use is named first and the earlier one second. With exactly one message, the
    // repeated 1s of the first row are shown to play no part.
    EXPECT_EQ(win.ui.errors()[0], "Error!! The Byte 5 is used in COB ID 0x181 in Byte 2 and in COB ID 0x180 in Byte 1");
    // The input has no version comment and a save adds one, so its absence proves that the file
    // was not rewritten.
    EXPECT_FALSE(win.read(win.state.files.FileName_CAN_Rec_Info).contains("SW_VERSION"));
}

// Four frames meet three info rows. The first row may be empty because its frame has no bytes to
// read, and the fourth frame has no row at all. Neither case is an error.
TEST(TFInfo, HandEditedFilesDoNotBreakTheWindow)
{
    Window<TF_Rec_Info> win;
    // A frame of no data byte maps nothing; positions beyond the usual budget are checked too.
    win.write(win.state.files.FileName_CAN_Rec_Frames,
              receiveFrames(frame("1", "0") + frame("2", "1") + frame("3", "1") + frame("4", "1")));
    win.write(win.state.files.FileName_CAN_Rec_Info,
              "<Receive_Frames_Info><row/><row B1=\"60000\"/><row B1=\"60000\"/></Receive_Frames_Info>");
    win.w.FormShow();
    ASSERT_EQ(win.w.ListBox1->count(), 4);
    // The first frame is the one shown after loading, and its length of 0 leaves nothing to edit.
    for (QWidget* p : win.w.Panel) EXPECT_FALSE(p->isEnabled());
    win.w.ListBox1->setCurrentRow(3);
    EXPECT_EQ(win.w.Edit[0]->text(), "none") << "a frame without a row maps nothing";
    win.w.bitbtn1Click();
    ASSERT_EQ(win.ui.errors().size(), 1);
    // Position 60000 is far above the usual limit of 1439 but is loaded as it stands, so the
    // duplicate check has to cope with the full range of stored values and not just those a user
    // could type.
    EXPECT_EQ(win.ui.errors()[0], "Error!! The Byte 60000 is used in COB ID 3 in Byte 1 and in COB ID 2 in Byte 1");
}

// A frame's length is the low byte of its Dimension, and at most eight bytes of it are mapped.
TEST(TFInfo, DimensionIsItsLowByteThenAtMostEight)
{
    // Worked through: -1 has the low byte 255, cut to 8; 260 is 256 + 4, which leaves 4; 256
    // leaves 0; 9 fits in the byte but is cut to 8.
    const struct {
        const char* dimension;
        int bytes;
    } cases[] = {{"-1", 8}, {"260", 4}, {"3", 3}, {"256", 0}, {"9", 8}};
    // The positions run from 10 to 17, so byte k + 1 holds 10 + k and a field filled from the
    // wrong attribute shows up at once.
    const QByteArray info = "<Receive_Frames_Info><row B1=\"10\" B2=\"11\" B3=\"12\" B4=\"13\" B5=\"14\" B6=\"15\""
                            " B7=\"16\" B8=\"17\"/></Receive_Frames_Info>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dimension);
        Window<TF_Rec_Info> win;
        win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x180", c.dimension)));
        win.write(win.state.files.FileName_CAN_Rec_Info, info);
        win.w.FormShow();
        EXPECT_TRUE(win.ui.shown.empty()) << win.ui.texts().join('|').toStdString();
        // The expected file is built up in the same loop that checks the fields. For "260" it
        // holds 10 to 13 in B1 to B4 and 65535 in B5 to B8: positions that the length cuts off are
        // lost on saving.
        QByteArray saved = "<Receive_Frames_Info><row";
        for (int k = 0; k < 8; ++k) {
            const bool mapped = k < c.bytes;
            EXPECT_EQ(win.w.Panel[size_t(k)]->isEnabled(), mapped) << k;
            EXPECT_EQ(win.w.Edit[size_t(k)]->text(), mapped ? QString::number(10 + k) : QStringLiteral("none")) << k;
            saved += " B" + QByteArray::number(k + 1) + "=\"" + (mapped ? QByteArray::number(10 + k) : "65535") + "\"";
        }
        win.w.bitbtn1Click();
        EXPECT_EQ(win.w.result(), QDialog::Accepted);
        EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Info), saved + "/></Receive_Frames_Info><!--SW_VERSION = 1.115-->");
    }
}

// A Dimension missing or no number ends the loading there: the frames before it stay, no map is read.
TEST(TFInfo, FrameWithoutANumericDimensionStopsTheLoad)
{
    // The first two cases stop at row 2, one for text that is no number and one for a missing
    // attribute. The third is read as hexadecimal 2, so it loads fully; a null error stands for
    // success.
    const struct {
        QByteArray second;
        const char* error;
    } cases[] = {
        {frame("0x181", "x"), "CAN_Rec_Frames.xml: row 2, Dimension is missing or not a number"},
        {QByteArray("<row Cob_Id=\"0x181\"/>"), "CAN_Rec_Frames.xml: row 2, Dimension is missing or not a number"},
        {frame("0x181", "$2"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        Project p(0);
        p.write(p.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x180", "1") + c.second));
        // The info rows are valid for both frames. If the first field still reads "none" after an
        // error, the cause is that the map was not read, not that its content was bad.
        p.write(p.state.files.FileName_CAN_Rec_Info, "<Receive_Frames_Info><row B1=\"5\"/><row B1=\"6\" B2=\"7\"/></Receive_Frames_Info>");
        ByteMap map(p.state, MapDirection::Receive);
        const std::optional<QString> error = map.load();
        // Success and a null expectation both turn into an empty string, so one comparison covers
        // the two outcomes.
        EXPECT_EQ(error.value_or(QString()), QString::fromLatin1(c.error ? c.error : ""));
        ASSERT_EQ(map.Data_arr.size(), c.error ? 1u : 2u);
        // The list of COB IDs and the array of frames run in parallel, and a stopped load must not
        // leave one longer than the other.
        EXPECT_EQ(map.cobIds.size(), qsizetype(map.Data_arr.size()));
        // The first argument counts frames from 0 and the second counts bytes from 1, so this is
        // byte 1 of the first frame.
        EXPECT_EQ(map.fieldText(0, 1), c.error ? "none" : "5");
        if (!c.error) {
            EXPECT_EQ(map.Data_arr[1].Dim, 2);
        }
    }
}

// After a load that stopped, OK asks as the table editors do; only Yes replaces the map with what
// was read.
TEST(TFInfo, OkAfterAStoppedLoadAsksBeforeReplacingTheMap)
{
    using platform::Answer;
    const QByteArray info = "<Receive_Frames_Info><row B1=\"5\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\""
                            " B6=\"65535\" B7=\"65535\" B8=\"65535\"/><row B1=\"6\"/></Receive_Frames_Info>";
    // The rest of a saved row whose bytes 2 to 8 have no position, shared by both expected files.
    const QByteArray none = " B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>";
    const struct {
        QByteArray frames;
        QByteArray info;
        QByteArray agreed;  // the info file after Yes
    } cases[] = {
        // The second frame's Dimension is no number: one frame, no map read.
        {receiveFrames(frame("0x180", "1") + frame("0x181", "x")), info,
         "<Receive_Frames_Info><row B1=\"65535\"" + none + "</Receive_Frames_Info><!--SW_VERSION = 1.115-->"},
        // An info file that is no XML maps nothing.
        {receiveFrames(frame("0x180", "1")), "<Receive_Frames_Info><row B1=\"5\"/>",
         "<Receive_Frames_Info><row B1=\"65535\"" + none + "</Receive_Frames_Info><!--SW_VERSION = 1.115-->"},
    };
    // Each damaged input runs with both answers in a new window, since an accepted OK rewrites the
    // info file.
    for (const auto& c : cases) {
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(c.frames.toStdString() + (answer == Answer::Yes ? " Yes" : " No"));
            Window<TF_Rec_Info> win;
            win.write(win.state.files.FileName_CAN_Rec_Frames, c.frames);
            win.write(win.state.files.FileName_CAN_Rec_Info, c.info);
            win.w.FormShow();
            ASSERT_EQ(win.ui.errors().size(), 1);
            // The load has already shown its own error. Clearing it means that the single entry
            // checked after OK is the question and nothing else.
            win.ui.clear();
            win.ui.answers = {answer};
            win.w.bitbtn1Click();
            ASSERT_EQ(win.ui.shown.size(), 1);
            EXPECT_TRUE(win.ui.shown[0].question);
            EXPECT_EQ(win.ui.shown[0].icon, platform::BoxIcon::Warning);
            EXPECT_TRUE(win.ui.shown[0].text.startsWith("The table file could not be read completely"));
            EXPECT_EQ(win.w.result() == QDialog::Accepted, answer == Answer::Yes);
            // Neither answer touches the frames file. Yes rewrites just the info file, and
            // position 5 from it is lost because it was not loaded.
            EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Frames), c.frames);
            EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Info), answer == Answer::Yes ? c.agreed : c.info);
        }
    }
}

// Product 15 has 1024 positions, so 1023 is the highest valid one and is included as the edge. The
// numbers in use are distinct, which lets the file pass the duplicate check, and the 65535 in the
// second row must come back unchanged.
TEST(TFInfo, LoadThenOkKeepsEveryByte)
{
    Window<TF_Rec_Info> win(15);
    win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x10", "8") + frame("0x11", "8")));
    const QByteArray original = "<Receive_Frames_Info>"
                                "<row B1=\"0\" B2=\"1\" B3=\"2\" B4=\"3\" B5=\"4\" B6=\"5\" B7=\"6\" B8=\"1023\"/>"
                                "<row B1=\"8\" B2=\"65535\" B3=\"9\" B4=\"10\" B5=\"11\" B6=\"12\" B7=\"13\" B8=\"14\"/>"
                                "</Receive_Frames_Info><!--SW_VERSION = 1.202-->";
    win.write(win.state.files.FileName_CAN_Rec_Info, original);
    win.w.FormShow();
    win.w.bitbtn1Click();
    EXPECT_TRUE(win.ui.shown.empty()) << win.ui.texts().join('|').toStdString();
    EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Info), original);
}

// Frame 1 has two bytes but its row gives just B1. The 3 read before the gap is kept, while the
// second row, though valid, is not reached.
TEST(TFInfo, UnreadableRowsAreReportedAndTheWindowStillShows)
{
    Window<TF_Rec_Info> win;
    win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x10", "2") + frame("0x11", "1")));
    win.write(win.state.files.FileName_CAN_Rec_Info, "<Receive_Frames_Info><row B1=\"3\"/><row B1=\"4\"/></Receive_Frames_Info>");
    win.w.FormShow();
    ASSERT_EQ(win.ui.errors().size(), 1);
    EXPECT_EQ(win.ui.errors()[0], "CAN_Rec_Info.xml: row 1, B2 is missing or not a number");
    ASSERT_EQ(win.w.ListBox1->count(), 2);
    EXPECT_EQ(win.w.Edit[0]->text(), "3");
    win.w.ListBox1->setCurrentRow(1);
    EXPECT_EQ(win.w.Edit[0]->text(), "none") << "reading stopped at the bad row";

    // Here the frames file itself is cut off in the middle. That gives one message and an empty,
    // disabled window that still opens.
    Window<TF_Sen_Info> broken;
    broken.write(broken.state.files.FileName_CAN_Send_Frames, "<PROFINET_to_Send_CAN><Send_Frames>");
    broken.w.FormShow();
    ASSERT_EQ(broken.ui.errors().size(), 1);
    EXPECT_TRUE(broken.ui.errors()[0].startsWith("CAN_Send_Frames.xml cannot be read")) << broken.ui.errors()[0].toStdString();
    EXPECT_EQ(broken.w.ListBox1->count(), 0);
    for (QWidget* p : broken.w.Panel) EXPECT_FALSE(p->isEnabled());
}

// A byte typed and OK pressed at once: OK takes the focus first, so the byte is stored and checked
// before OK acts, whether OK is reached by the keyboard (then Enter or Space on it) or clicked. A
// refused byte keeps the focus, and OK does not act: nothing is written and the window stays.
TEST(TFInfo, OkStoresTheByteBeingTypedFirst)
{
    enum class Press { EnterOnOk, SpaceOnOk, Mouse };
    const QByteArray saved = "<Receive_Frames_Info><row B1=\"7\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\""
                             " B6=\"65535\" B7=\"65535\" B8=\"65535\"/></Receive_Frames_Info><!--SW_VERSION = 1.115-->";
    for (const Press press : {Press::EnterOnOk, Press::SpaceOnOk, Press::Mouse}) {
        // With product 0 the range is 0 to 1438, so 7 is stored and 5000 is refused.
        for (const char* typed : {"7", "5000"}) {
            SCOPED_TRACE(testing::Message() << int(press) << " " << typed);
            const bool refused = QByteArray(typed) == "5000";
            Window<TF_Rec_Info> win;
            win.write(win.state.files.FileName_CAN_Rec_Frames, receiveFrames(frame("0x180", "1")));
            // Focus changes and key presses depend on an active window, and the test relies on the
            // field losing focus to have its value checked.
            ASSERT_TRUE(testing_support::showActive(win.w));
            win.w.Edit[0]->setFocus(Qt::TabFocusReason);
            testing_support::type(QString::fromLatin1(typed));
            ASSERT_EQ(win.w.Edit[0]->text(), typed);
            if (press == Press::Mouse) {
                QTest::mouseClick(win.w.Btn_OK, Qt::LeftButton);
            } else {
                win.w.Btn_OK->setFocus(Qt::TabFocusReason);  // as Tab moves it
                const int key = press == Press::EnterOnOk ? Qt::Key_Return : Qt::Key_Space;
                const QString text = press == Press::EnterOnOk ? QStringLiteral("\r") : QStringLiteral(" ");
                // The focused widget is read after the move to OK: it is the button when the byte
                // was accepted, or the field again when it was refused. It is kept because the
                // press can close the window, and the release must go to the same widget.
                QWidget* focused = QApplication::focusWidget();
                testing_support::press(key, text);
                // A Qt button acts on Space when the key is released, not when it is pressed, so
                // without this event the Space case would do nothing.
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
                QApplication::sendEvent(focused, &release);
            }
            if (refused) {
                // Comparing the whole list also proves that the message appears once, though the
                // focus went to OK and back.
                EXPECT_EQ(win.ui.errors(), QStringList{"Error Byte 1!! Value have to be between 0 to 1438 or none"});
                EXPECT_TRUE(win.w.isVisible());
                EXPECT_EQ(QApplication::focusWidget(), win.w.Edit[0]);
                // A press cut short by the error message must not leave the button drawn as held
                // down.
                EXPECT_FALSE(win.w.Btn_OK->isDown());
                EXPECT_EQ(win.w.map().Data_arr[0].PosB[0], 0xFFFF);
                // No info file was written in the setup, so its mere existence would mean that OK
                // had saved.
                EXPECT_FALSE(QFile::exists(win.state.files.FileName_CAN_Rec_Info));
            } else {
                EXPECT_TRUE(win.ui.shown.empty()) << win.ui.texts().join('|').toStdString();
                EXPECT_EQ(win.w.result(), QDialog::Accepted);
                EXPECT_EQ(Project::read(win.state.files.FileName_CAN_Rec_Info), saved);
            }
        }
    }
}

} // namespace
