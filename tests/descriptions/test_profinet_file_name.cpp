// The file-name dialog of the PROFINET XML step and the step itself, offscreen.
#include "descriptions/gsdml_file_name.h"
#include "descriptions/profinet_xml.h"
#include "descriptions/ui/profinet_file_name.h"
#include "products/products.h"
#include "tests/support/temp_project.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace descriptions;
using testing_support::ScriptedUi;

namespace {

// Checks the dialog that builds a PROFINET XML file name from a fixed prefix, the user's text and
// a date suffix, and then the step that runs it and writes the file. The dialog tests create it
// directly for a product index, read its widgets and call its OK handler without showing it. The
// step tests run PROFINET_XML in a temporary project; as that call returns only after the dialog
// has closed, the click is queued on a timer beforehand. ScriptedUi supplies the answers to other
// dialogs and records the messages shown.
TEST(TFProfinetFileName, ShowsPrefixDateAndTextsOfTheMessageTable)
{
    ScriptedUi ui;
    state::AppState state(4, ui);
    TFProfinetFileName dialog(state);
    EXPECT_EQ(dialog.L_SW_Code->text(), QStringLiteral("GS48805"));
    EXPECT_EQ(dialog.L_XML_Fix1->text(), QStringLiteral("GSDML-V2.31-Velmor-GX48805"));
    EXPECT_EQ(dialog.L_XML_Fix2->text(), gsdmlDateSuffix(state.Start_Date));

    // The numbers are slots of the message table, 188 to 195, one for each caption of the window.
    const std::pair<QString, int> captions[] = {
        {dialog.windowTitle(), 188}, {dialog.L_SW_Desc->text(), 189}, {dialog.L_Select_Name->text(), 190},
        {dialog.L_FixPart_1->text(), 191}, {dialog.L_UsedPart->text(), 192}, {dialog.L_FixPart_2->text(), 193},
        {dialog.Btn_OK->text(), 194}, {dialog.Btn_Cancel->text(), 195},
    };
    for (const auto& [caption, slot] : captions) EXPECT_EQ(caption, state.Lang_Strings[slot]) << slot;
    // Two captions are compared with literal text as well, since the loop above would also pass if
    // the table held the wrong words.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PROFINET XML File Name"));
    EXPECT_EQ(dialog.L_Select_Name->text(), QStringLiteral("Select the PROFINET XML File Name"));

    // Changing the table does not itself count as a language switch: Set_Lang has to copy the
    // texts into the existing widgets again.
    state.Lang_Strings.set(188, QStringLiteral("Nome file XML"));
    dialog.Set_Lang();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nome file XML"));
}

// Positions in pixels. Each left edge is shared by a field and its caption.
struct LayoutCase {
    int product;
    int width;
    int userLeft;
    int suffixLeft;
};

// The windows' font for the span of a test.
struct WindowFont {
    // The member "before" is initialised ahead of the constructor's body, so it holds the old font
    // by the time the new one is set. The destructor puts it back even when a failed ASSERT leaves
    // the test early.
    explicit WindowFont(const QFont& font) { QApplication::setFont(font); }
    ~WindowFont() { QApplication::setFont(before); }
    const QFont before = QApplication::font();
};

class TFProfinetFileNameLayout : public ::testing::TestWithParam<LayoutCase> {};

// The design places, at a font whose fixed parts fit in them.
TEST_P(TFProfinetFileNameLayout, LongerPrefixesWidenTheWindow)
{
    QFont small = QApplication::font();
    small.setPixelSize(6);
    // Has to exist before the dialog, which measures its texts in the application's font; being
    // declared first, it is also destroyed after the dialog.
    const WindowFont font(small);
    ScriptedUi ui;
    state::AppState state(GetParam().product, ui);
    TFProfinetFileName dialog(state);
    EXPECT_EQ(dialog.width(), GetParam().width);
    EXPECT_EQ(dialog.height(), 205);
    EXPECT_EQ(dialog.E_XML_User->x(), GetParam().userLeft);
    EXPECT_EQ(dialog.L_UsedPart->x(), GetParam().userLeft);
    EXPECT_EQ(dialog.L_XML_Fix2->x(), GetParam().suffixLeft);
    EXPECT_EQ(dialog.L_FixPart_2->x(), GetParam().suffixLeft);
}

// A wider prefix shifts everything to its right by the same amount: from 540 to 550 the edit moves
// from 179 to 189 and the suffix from 447 to 457. The edit-to-suffix distance of 268 and the 93
// from suffix to window edge stay the same.
INSTANTIATE_TEST_SUITE_P(Cases, TFProfinetFileNameLayout, ::testing::Values(
    LayoutCase{25, 550, 189, 457}, LayoutCase{36, 550, 189, 457}, LayoutCase{24, 540, 179, 447},
    LayoutCase{3004, 540, 179, 447}));

// At the font the windows have, the fixed parts show whole: the edit starts to the right of the
// prefix, and the suffix ends inside the window.
TEST(TFProfinetFileName, FixedPartsShowWholeAtTheWindowsFont)
{
    for (const products::ProductRow& row : products::productTable()) {
        if (!products::hasGsdmlWriter(row.index)) continue;
        ScriptedUi ui;
        state::AppState state(row.index, ui);
        TFProfinetFileName dialog(state);
        for (QLabel* fixed : {dialog.L_XML_Fix1, dialog.L_XML_Fix2}) {
            // sizeHint is the width the label needs for its text; anything narrower would cut it
            // off.
            EXPECT_GE(fixed->width(), fixed->sizeHint().width()) << row.index;
        }
        // In Qt, right() is the last column inside the rectangle (x + width - 1), so a strict
        // "less than" is enough to rule out an overlap.
        EXPECT_LT(dialog.L_XML_Fix1->geometry().right(), dialog.E_XML_User->x()) << row.index;
        EXPECT_LT(dialog.E_XML_User->geometry().right(), dialog.L_XML_Fix2->x()) << row.index;
        EXPECT_LE(dialog.L_XML_Fix2->geometry().right(), dialog.width()) << row.index;
        EXPECT_EQ(dialog.L_UsedPart->x(), dialog.E_XML_User->x()) << row.index;
        EXPECT_EQ(dialog.L_FixPart_2->x(), dialog.L_XML_Fix2->x()) << row.index;
    }
}

TEST(TFProfinetFileName, OkComposesTheName)
{
    // Two dots and a backslash are ordinary characters of a name here; only "/" is refused, as a
    // later test shows.
    const struct {
        const char* user;
        const char* name;
    } cases[] = {{"plant1", "GSDML-V2.31-Solvanta-SWQLT417_plant1-20261214.xml"},
                 {"plant..1", "GSDML-V2.31-Solvanta-SWQLT417_plant..1-20261214.xml"},
                 {"a\\b", "GSDML-V2.31-Solvanta-SWQLT417_a\\b-20261214.xml"}};
    for (const auto& c : cases) {
        ScriptedUi ui;
        state::AppState state(3004, ui);
        state.Start_Date = QDate(2026, 12, 14);
        TFProfinetFileName dialog(state);
        dialog.E_XML_User->setText(QString::fromUtf8(c.user));
        dialog.Btn_OK_Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.user;
        EXPECT_EQ(dialog.Name_File_XML, QString::fromUtf8(c.name));
        EXPECT_TRUE(ui.shown.empty());
    }
}

// The date is the day the configurator started: a dialog first made after midnight keeps it.
TEST(TFProfinetFileName, DateIsTheDayTheConfiguratorStarted)
{
    ScriptedUi ui;
    state::AppState state(4, ui);
    state.Start_Date = QDate(2026, 3, 7);  // started then; the window is made today
    TFProfinetFileName dialog(state);
    // Month and day are padded to two digits, so 7 March gives 0307.
    EXPECT_EQ(dialog.L_XML_Fix2->text(), QStringLiteral("-20260307.xml"));
}

TEST(TFProfinetFileName, OkRefusesAUserPartThatLeavesTheFolder)
{
    ScriptedUi ui;
    state::AppState state(3004, ui);
    TFProfinetFileName dialog(state);
    // A name left over from an earlier run makes it visible that a refusal leaves Name_File_XML
    // alone.
    dialog.Name_File_XML = QStringLiteral("earlier.xml");
    dialog.E_XML_User->setText(QStringLiteral("../../etc/x"));
    dialog.Btn_OK_Click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name_File_XML, QStringLiteral("earlier.xml"));
    // ASSERT and not EXPECT, because the next lines index the first message.
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_EQ(ui.errors()[0], gsdmlFileNameRefused());
    EXPECT_EQ(ui.errors()[0], QStringLiteral("Error! The file name must not contain \"/\""));  // a backslash and ".." are written
}

// The step: the dialog is answered from the event loop it runs, the save dialog by script.
struct StepFixture : ::testing::Test, testing_support::TempProject {
    StepFixture() : TempProject(4) {}
};

TEST_F(StepFixture, OkWritesTheFileUnderTheComposedName)
{
    // The step uses this same instance, so the test can prepare its answer before the step starts.
    TFProfinetFileName& dialog = FProfinetFileName(state);
    EXPECT_EQ(&FProfinetFileName(state), &dialog);  // one instance
    // Only the folder of this answer counts: the file is expected there under the composed name,
    // not as whatever.xml.
    ui.files.push_back(dir.filePath(QStringLiteral("whatever.xml")));
    // A timer of 0 ms fires as soon as an event loop runs, which is the dialog's own loop inside
    // PROFINET_XML. Queued after that call it would come too late.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.E_XML_User->setText(QStringLiteral("line2"));
        dialog.Btn_OK->click();
    });
    PROFINET_XML(state);
    const QString expected = QStringLiteral("GSDML-V2.31-Velmor-GX48805_line2") + gsdmlDateSuffix(state.Start_Date);
    EXPECT_TRUE(QFile::exists(dir.filePath(expected)));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(StepFixture, CancelWritesNothing)
{
    TFProfinetFileName& dialog = FProfinetFileName(state);
    QTimer::singleShot(0, &dialog, [&] { dialog.Btn_Cancel->click(); });
    PROFINET_XML(state);
    // Cancel ends the step before the save dialog is even requested.
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
