/*
 * Runs the software options window as a child of a main window whose settings and language files
 * live in a temporary folder. A test first calls start(), then puts language files or option
 * values in place, opens the window and calls its handlers directly or clicks with a simulated
 * mouse. Questions go to the scripted service, which takes its replies from `answers`. Results are
 * read from the widgets, from the state held by the main window, and from the settings file after
 * Save_Setting().
 */
#include "shell/settings_file.h"
#include "shell/ui/main_window.h"
#include "shell/ui/soft_options.h"
#include "state/language_file.h"
#include "tests/shell/version_server.h"
#include "platform/widget_ui.h"
#include "tests/support/mouse.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/window_keys.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using shell::TFSoftOptions;
using testing_support::ScriptedUi;

struct SoftOptionsTest : ::testing::Test {
    // Members are destroyed in reverse order, so the main window goes before the message service
    // and the folder it was given.
    QTemporaryDir dir;
    ScriptedUi ui;
    std::unique_ptr<shell::TFMekanoreFirmWare> main;
    // Not owned here: the window is made with the main window as its parent. A second start()
    // replaces the main window, and pointers or references from the first one are then dead.
    TFSoftOptions* options = nullptr;

    // `boxes`: the service that shows the boxes, the scripted one when none.
    TFSoftOptions& start(int product, const QString& versionBase = {}, platform::Ui* boxes = nullptr)
    {
        // This must come first, because state() reads through `main`. When a test calls start()
        // again, the new main window is built on the same folder before the old one is destroyed.
        main = std::make_unique<shell::TFMekanoreFirmWare>(product, dir.path(), boxes ? *boxes : ui);
        options = new TFSoftOptions(state(), [this] { main->Change_Language(); }, main.get(), versionBase);
        // Links the two windows both ways: the options window asks the main window to change the
        // language, and the main window holds the call that relabels the options window.
        main->setForm(shell::Form::FSoftOptions, options, [this] { options->Set_Lang(); });
        return *options;
    }
    state::AppState& state() { return main->state(); }
    // Needs start() first, since the folder name comes from the state. The file is flushed and
    // closed when `f` goes out of scope, so the window can list and read it afterwards. A failed
    // ASSERT leaves only this helper, not the calling test.
    void addLanguage(const QString& name, const QByteArray& lines = {})
    {
        QFile f(state().Language_Folder + "/" + name + ".lng");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    // Asks for the widget's own hidden flag. isVisible() would be false for every child here
    // whenever a test calls FormShow() without showing the window itself.
    static bool shown(const QWidget* w) { return !w->isHidden(); }
};

// A page holds six names, so seven give 6 + 1 on two pages. The files are created in reverse order
// and mixed case to show that sorting ignores case: a case-sensitive sort would put B, D and F
// before a.
TEST_F(SoftOptionsTest, SevenLanguagesMakeTwoPages)
{
    TFSoftOptions& o = start(3004);
    for (const char* name : {"g", "F", "e", "D", "c", "B", "a"}) addLanguage(name);
    o.FormShow();
    EXPECT_EQ(o.L_Page_Lang->text(), "Page 1 / 2");
    EXPECT_FALSE(shown(o.Btn_Prev));
    EXPECT_TRUE(shown(o.Btn_Next));
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(shown(o.L_L[size_t(k)]));
        EXPECT_EQ(o.L_L[size_t(k)]->text(), QString(QChar(u"aBcDeF"[k])));
    }
    o.Btn_NextClick(o.Btn_Next);
    EXPECT_EQ(o.L_Page_Lang->text(), "Page 2 / 2");
    EXPECT_EQ(o.L_L[0]->text(), "g");
    for (int k = 1; k < 6; ++k) EXPECT_FALSE(shown(o.L_L[size_t(k)]));
    EXPECT_TRUE(shown(o.Btn_Prev));
    EXPECT_FALSE(shown(o.Btn_Next));
}

// A double click on a language: the question opens with its Yes under the pointer and takes not the
// second press; the language stays as it was until the question is answered.
TEST_F(SoftOptionsTest, ADoubleClickOnALanguageLeavesTheQuestionOpen)
{
    // A scripted service has no box to click on, so this test uses the one that opens message
    // boxes on the screen.
    platform::WidgetUi boxes;
    TFSoftOptions& o = start(3004, {}, &boxes);
    for (const char* name : {"L01", "L02", "L03", "L04", "L05", "L06", "L07"}) addLanguage(name);
    ASSERT_TRUE(testing_support::showActive(o));
    testing_support::Mouse mouse;
    const QPoint at = testing_support::Mouse::on(o.L_L[3]);
    QString asked;
    bool open = false;
    testing_support::whenBoxShows(&o, [&](QMessageBox& box) {
        asked = box.text();
        // Shifts the box by the distance from its Yes button to the pointer. With Yes at (300,
        // 200) and the pointer at (120, 90) the box moves by (-180, -110), which puts Yes exactly
        // under the second press.
        box.move(box.pos() + at - testing_support::Mouse::on(box.button(QMessageBox::Yes)));
        mouse.click(at, 150);
        open = box.isVisible();
    });
    mouse.click(at);
    // `asked` stays empty when no box appears, so this also proves that the first click opened the
    // question.
    EXPECT_EQ(asked, "Do you want to change the Language from English to L04?");
    EXPECT_TRUE(open);
    EXPECT_EQ(o.Language_In_Use, "English");
    o.hide();
}

// Opening fills the window before it appears; every label shown, and every one relabelled while it
// shows, is as large as its text.
TEST_F(SoftOptionsTest, OpeningFillsTheWindowAndFitsItsLabels)
{
    TFSoftOptions& o = start(0);
    addLanguage("Deutsch", "STR52 = Einstellungen der Software mit einem langen Text\r\n");
    state().Opt_Enable_Internet = true;
    o.show();
    EXPECT_TRUE(o.CB_En_Con->isChecked());
    EXPECT_EQ(o.L_Sel_Lang->text(), "Selected Language : English");
    EXPECT_EQ(o.L_L[0]->text(), "Deutsch");
    const auto fitted = [&o] {
        for (QLabel* l : o.findChildren<QLabel*>()) {
            // Labels on hidden pages are passed over, and so are those that scale their contents,
            // as their size does not follow from a text.
            if (l->isVisible() && !l->hasScaledContents()) {
                EXPECT_EQ(l->size(), l->sizeHint()) << l->text().toStdString();
            }
        }
    };
    fitted();
    ui.answers = {platform::Answer::Yes};
    // LangClick counts from 1 while L_L counts from 0: 1 picks the name shown in L_L[0]. The long
    // text of STR52 makes the second fitted() fail if the label kept its English size.
    o.LangClick(1);
    EXPECT_EQ(o.L_SW_Desc->text(), "Einstellungen der Software mit einem langen Text");
    fitted();
    o.PC_Options->setCurrentWidget(o.TS_Con_Options);
    EXPECT_EQ(o.CB_En_Con->size(), o.CB_En_Con->sizeHint());
}

TEST_F(SoftOptionsTest, TabsPerProduct)
{
    const struct {
        int product;
        bool connection, advanced, tableOptions;
    } cases[] = {
        {3004, false, false, false}, {2004, false, false, false}, {0, true, false, false},
        {4, true, true, false},      {15, true, false, true},
    };
    // Each round builds a new main window and options window, so `o` and `tabs` hold for one
    // product only. The product number in the message tells which row failed.
    for (const auto& c : cases) {
        TFSoftOptions& o = start(c.product);
        QTabWidget* tabs = o.PC_Options;
        EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(o.TS_Language))) << c.product;
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(o.TS_Con_Options)), c.connection) << c.product;
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(o.TS_AdvanceFunctions)), c.advanced) << c.product;
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(o.TS_Soft_Settings)), c.tableOptions) << c.product;
    }
}

// Switching the internet off disables the update box but must not clear it, so the user's choice
// returns with the connection. The saved file therefore holds internet off and update on together.
TEST_F(SoftOptionsTest, UntickingInternetKeepsTheUpdateTick)
{
    TFSoftOptions& o = start(0);
    state().Opt_Enable_Internet = true;
    state().Opt_Enable_Update = true;
    o.FormShow();
    EXPECT_TRUE(o.Btn_Check_Update->isEnabled());
    o.CB_En_Con->setChecked(false);
    EXPECT_FALSE(o.CB_Update->isEnabled());
    EXPECT_TRUE(o.CB_Update->isChecked());
    EXPECT_FALSE(o.Btn_Check_Update->isEnabled());
    o.Btn_OKClick();
    EXPECT_EQ(o.result(), QDialog::Accepted);
    ASSERT_TRUE(main->Save_Setting());
    const shell::Settings saved = shell::readSettings(dir.path() + "/Mekanor.xml");
    EXPECT_FALSE(saved.Opt_Enable_Internet);
    EXPECT_TRUE(saved.Opt_Enable_Update);
}

// Two things change at different times: the texts switch as soon as Yes is answered, while
// Language_Name in the state changes only on OK. Cancel thus leaves German texts on the screen but
// still saves English.
TEST_F(SoftOptionsTest, PickedLanguageIsLoadedAtOnceAndStaysLoadedAfterCancel)
{
    TFSoftOptions& o = start(3004);
    addLanguage("Deutsch", "STR0 = Anfang\r\nSTR51 = Optionen\r\n");
    o.FormShow();
    ui.answers = {platform::Answer::No};
    o.LangClick(1);
    EXPECT_EQ(ui.texts(), QStringList{"Do you want to change the Language from English to Deutsch?"});
    EXPECT_EQ(o.L_Sel_Lang->text(), "Selected Language : English");

    ui.answers = {platform::Answer::Yes};
    o.LangClick(1);
    EXPECT_EQ(main->L_Begin->text(), "Anfang");
    EXPECT_EQ(o.windowTitle(), "Optionen");
    EXPECT_EQ(o.L_Sel_Lang->text(), "Selected Language : Deutsch");
    EXPECT_EQ(state().Language_Name, "English");

    o.Btn_Cancel->click();
    EXPECT_EQ(o.result(), QDialog::Rejected);
    EXPECT_EQ(main->L_Begin->text(), "Anfang");
    EXPECT_EQ(o.windowTitle(), "Optionen");
    EXPECT_EQ(state().Language_Name, "English");
    ASSERT_TRUE(main->Save_Setting());
    EXPECT_EQ(shell::readSettings(dir.path() + "/Mekanor.xml").Language_Name, "English");

    // Opened again after Cancel, the window must still let the same language be picked and then
    // accepted, although its texts are already loaded.
    o.FormShow();
    ui.answers = {platform::Answer::Yes};
    o.LangClick(1);
    o.Btn_OKClick();
    EXPECT_EQ(state().Language_Name, "Deutsch");
    EXPECT_EQ(main->L_Begin->text(), "Anfang");
}

// A name is loaded from the file it was listed from, whatever the case of its extension, and the
// next start finds the same file by the name.
TEST_F(SoftOptionsTest, ALanguageComesFromTheFileItWasListedFrom)
{
    TFSoftOptions& o = start(3004);
    QFile f(state().Language_Folder + "/Italiano.LNG");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("STR0 = Inizio\r\n");
    // Closed by hand because `f` lives until the end of the test, and buffered text might not yet
    // be in the file when the window reads it.
    f.close();
    o.FormShow();
    EXPECT_EQ(o.L_L[0]->text(), "Italiano");
    ui.answers = {platform::Answer::Yes};
    o.LangClick(1);
    EXPECT_EQ(main->L_Begin->text(), "Inizio");
    EXPECT_EQ(o.L_Sel_Lang->text(), "Selected Language : Italiano");
    o.Btn_OKClick();
    EXPECT_EQ(state().Language_Name, "Italiano");

    // Puts the English texts back first, so that "Inizio" below can only have come from loading
    // the file by its stored name.
    state().Lang_Strings.resetToEnglish();
    state::Load_Language(state());
    EXPECT_EQ(state().Lang_Strings[0], "Inizio");
    EXPECT_EQ(state().Language_Name, "Italiano");
    EXPECT_TRUE(ui.errors().isEmpty());
}

TEST_F(SoftOptionsTest, CheckByHandShowsTheLinkOrNoUpdate)
{
    testing_support::VersionServer server;
    const struct {
        const char* answer;
        const char* shows;
    } cases[] = {
        {"VER. 1.116", "download.asp#GX48811\">New Version Available. Click Here for more Details<"},
        {"VER. 1.115", "No Update Available"},
    };
    for (const auto& c : cases) {
        server.answer = c.answer;
        TFSoftOptions& o = start(0, server.base());
        o.FormShow();
        o.Btn_Check_UpdateClick();
        // Bounded wait on the reply's events.
        const QDeadlineTimer deadline(10000);
        // The result label stays hidden until an answer has been handled, so its appearance ends
        // the wait.
        while (o.LL_Check_Update->isHidden() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        EXPECT_TRUE(o.LL_Check_Update->text().contains(c.shows)) << o.LL_Check_Update->text().toStdString();
    }
}

} // namespace
