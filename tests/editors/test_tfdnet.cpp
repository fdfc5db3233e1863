// The DeviceNet network window offscreen: captions, size, OK writes the file, a failing check keeps it open.
#include "editors/ui/devicenet/tfdnet.h"

#include "tests/editors/editor_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

using namespace editors;
using namespace editors::devicenet;
using editors_testing::Project;

// Both tests compare the whole file with these bytes, so spacing, attribute order and the closing
// version comment must stay exactly as the window saves them.
const QByteArray kTwoSlaves =
    "<DNET_Net><row ID=\"5\" NB_IN=\"4\" NB_OUT=\"2\" Reset_DeviceNet=\"Y\" Reset_PROFINET=\"N\" Mnemonic=\"a\"/>"
    "<row ID=\"9\" NB_IN=\"3\" NB_OUT=\"0\" Reset_DeviceNet=\"N\" Reset_PROFINET=\"N\" Mnemonic=\"\"/>"
    "</DNET_Net><!--SW_VERSION = 1.103-->";

TEST(TFDNet, CaptionsSizeAndOk)
{
    Project p(1);
    TFDNet w(p.state);
    EXPECT_EQ(w.windowTitle(), "DeviceNet Network");
    EXPECT_EQ(w.L_SW_Desc->text(), "DeviceNet Network");
    EXPECT_EQ(w.Btn_InsRow->text(), "Insert Row");
    EXPECT_EQ(w.width(), 784);
    EXPECT_EQ(w.height(), 337);
    p.write(p.state.files.FileName_DNETM_Net, kTwoSlaves);
    // The file has to be in place before this call, which loads it into the grid.
    w.FormShow();
    w.bitbtn1Click();
    EXPECT_TRUE(p.ui.shown.empty()) << p.ui.texts().join("|").toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_Net), kTwoSlaves);
}

TEST(TFDNet, FailingCheckKeepsTheFile)
{
    Project p(1);
    TFDNet w(p.state);
    p.write(p.state.files.FileName_DNETM_Net, kTwoSlaves);
    w.FormShow();
    // Rows count from 1, so this changes the slave with ID 9; 64 is one past the 63 named in the
    // message.
    w.editor().table(0).setCell(2, N_ID, QStringLiteral("64"));
    w.bitbtn1Click();
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(p.ui.errors()[0], "Error in row 2!! ID must be 0 or 63");
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The grid still holds 64, so saving it would have changed these bytes.
    EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_Net), kTwoSlaves);
}

} // namespace
