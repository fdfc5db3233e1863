/*
 * Drives the shell's dialogs and main window by filling in fields and calling or clicking their
 * handlers, while a scripted ui records the messages. The simpler tests build one dialog on the
 * fixture's own state. The others start from a main window that owns its state and dialogs, and
 * work the dialog from a queued callback while the window's call is still waiting for it. Outcomes
 * are read from the state, the labels, the recorded errors and the disk.
 */
#include "shell/projects.h"
#include "shell/ui/about_box.h"
#include "shell/ui/main_window.h"
#include "shell/ui/new_project.h"
#include "shell/ui/open_conf.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/web_sites.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace shell;
using state::AppState;
using testing_support::ScriptedUi;

struct DialogTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedUi ui;
    AppState state{3004, ui};
    void SetUp() override
    {
        state.setExeFolder(dir.path());
        QDir().mkpath(state.Projects_Folder);
    }
    // Makes bare folders without a bin inside, which is enough for the project list. The projects
    // folder must exist first, since mkdir makes one level only.
    void makeFolders(const QStringList& names)
    {
        for (const QString& n : names) QDir(state.Projects_Folder).mkdir(n);
    }
};

TEST_F(DialogTest, NewProjectCreatesAndCloses)
{
    TFNew_Project d(state);
    EXPECT_EQ(d.size(), QSize(331, 162));
    EXPECT_EQ(d.windowTitle(), state.Lang_Strings[38]);
    EXPECT_EQ(d.L_SW_Code->text(), "SWQLT417");
    d.E_New_Proj->setText("Line 2");
    d.Btn_OKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Success is silent: no message of any kind may have been shown.
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(QFileInfo(state.Projects_Folder + "/Line 2/bin").isDir());
    EXPECT_EQ(state.Project_Path, state.Projects_Folder + "/Line 2");
}

TEST_F(DialogTest, NewProjectErrorsKeepTheDialogOpen)
{
    makeFolders({"Old"});
    TFNew_Project d(state);
    // The dialog is shown before any name is set, because showing it empties the edit. It also has
    // to be visible for the check in the loop to mean anything.
    d.show();
    const std::pair<QString, int> cases[] = {{"", 45}, {"Old", 44}, {"../x", 43}};
    for (const auto& [name, slot] : cases) {
        // Drops the message of the previous case, so the list compared below holds one error only.
        ui.clear();
        d.E_New_Proj->setText(name);
        d.Btn_OKClick();
        EXPECT_EQ(ui.errors(), QStringList{state.Lang_Strings[slot]}) << name.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.E_New_Proj->text(), name);  // the name stays in the edit
    }
    EXPECT_EQ(state.Lang_Strings[43], "Error! Name project is not valid");
    EXPECT_TRUE(state.Project_Path.isEmpty());
}

TEST_F(DialogTest, NewProjectEnterDoesWhatOkDoes)
{
    TFNew_Project d(state);
    d.show();
    d.E_New_Proj->setText("ByEnter");
    // The signal is emitted by hand, so the test needs neither keyboard focus nor a real key
    // event.
    emit d.E_New_Proj->returnPressed();
    EXPECT_EQ(state.Project_Name, "ByEnter");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(DialogTest, NewProjectEachShowingEmptiesTheName)
{
    TFNew_Project d(state);
    d.E_New_Proj->setText("left over");
    d.show();
    EXPECT_EQ(d.E_New_Proj->text(), "");
}

TEST_F(DialogTest, OpenPreselectsTheCurrentProjectIgnoringCase)
{
    makeFolders({"demo", "Other"});
    // The project is opened as "Demo" while the folder is "demo". The match ignores case, and
    // Name_Conf takes the spelling found on disk.
    openProject(state, "Demo");
    TFOpenConf d(state);
    EXPECT_EQ(d.size(), QSize(377, 351));
    // Called directly to fill the list and choose the row without putting the dialog on screen.
    d.FormShow();
    EXPECT_EQ(d.SL, (QStringList{"Other", "demo"}));
    EXPECT_EQ(d.ListBox1->count(), 2);
    EXPECT_EQ(d.ListBox1->currentRow(), 1);
    EXPECT_EQ(d.Name_Conf, "demo");
    d.ListBox1Click(0);
    EXPECT_EQ(d.Name_Conf, "Other");
}

TEST_F(DialogTest, OpenWithoutAMatchTakesTheFirst)
{
    // Made in the order B, A but listed sorted, so the first row is A.
    makeFolders({"B", "A"});
    TFOpenConf d(state);
    d.FormShow();
    EXPECT_EQ(d.ListBox1->currentRow(), 0);
    EXPECT_EQ(d.Name_Conf, "A");
}

TEST_F(DialogTest, CodeTitleIsSmallerFor2004)
{
    state::AppState s2004(2004, ui);
    EXPECT_EQ(TFOpenConf(s2004).L_SW_Code->font().pointSize(), 18);
    EXPECT_EQ(TFOpenConf(state).L_SW_Code->font().pointSize(), 24);
}

// SetUp here replaces the one in DialogTest and does not call it, so the inherited state never
// gets its folder. Tests must use st(), the state owned by the main window.
struct MainWithDialogs : DialogTest {
    // Being a member of the derived fixture, the window is destroyed before the ui and the folder
    // it was given.
    std::unique_ptr<TFMekanoreFirmWare> main;
    void SetUp() override
    {
        main = std::make_unique<TFMekanoreFirmWare>(3004, dir.path(), ui);
        createShellDialogs(*main);
    }
    AppState& st() { return main->state(); }
    // Runs `inside` once the modal dialog is up.
    void whileModal(std::function<void()> inside) { QTimer::singleShot(0, main.get(), std::move(inside)); }
};

TEST_F(MainWithDialogs, NewStepOpensTheNewProject)
{
    auto* d = qobject_cast<TFNew_Project*>(main->form(Form::FNew_Project));
    // The name is typed inside the callback because the dialog empties its edit when it is shown.
    whileModal([d] {
        d->E_New_Proj->setText("Fresh");
        d->Btn_OKClick();
    });
    main->click(Step::New);
    EXPECT_EQ(st().Project_Name, "Fresh");
    EXPECT_EQ(main->L_Name_Conf->text(), st().Lang_Strings[11]);
    EXPECT_EQ(main->L_Name_Conf_L2->text(), "Fresh");
}

TEST_F(MainWithDialogs, OpenWithAnEmptyListClosesTheProject)
{
    // No folder of this name exists, so the dialog's list is empty and OK hands on an empty name,
    // which closes the project.
    openProject(st(), "Gone");
    auto* d = qobject_cast<TFOpenConf*>(main->form(Form::FOpenConf));
    whileModal([d] { d->Btn_OK->click(); });
    main->Open_Project();
    EXPECT_FALSE(st().projectOpen());
    EXPECT_EQ(main->L_Name_Conf->text(), st().Lang_Strings[9]);
    EXPECT_EQ(main->L_Name_Conf_L2->text(), st().Lang_Strings[10]);
    // A step that needs a project is refused with an error once none is open.
    main->click(Step::Prm_Gen);
    EXPECT_EQ(ui.errors(), QStringList{"Error! Project not Valid"});
}

TEST_F(MainWithDialogs, OpenCancelChangesNothing)
{
    QDir().mkpath(st().Projects_Folder + "/A");
    QDir().mkpath(st().Projects_Folder + "/B");
    openProject(st(), "A");
    auto* d = qobject_cast<TFOpenConf*>(main->form(Form::FOpenConf));
    whileModal([d] {
        // Changing the row is enough to update Name_Conf. No click on the list is needed.
        d->ListBox1->setCurrentRow(1);
        d->Btn_Cancel->click();
    });
    main->Open_Project();
    EXPECT_EQ(st().Project_Name, "A");
    EXPECT_EQ(d->Name_Conf, "B");  // kept for the next showing, not opened
}

TEST_F(MainWithDialogs, OpenOkOpensTheChosenProject)
{
    QDir().mkpath(st().Projects_Folder + "/A");
    QDir().mkpath(st().Projects_Folder + "/B");
    auto* d = qobject_cast<TFOpenConf*>(main->form(Form::FOpenConf));
    whileModal([d] {
        d->ListBox1->setCurrentRow(1);
        d->Btn_OK->click();
    });
    // Goes through the window's step handling, whereas the two tests above call Open_Project
    // directly.
    main->click(Step::Open);
    EXPECT_EQ(st().Project_Path, st().Projects_Folder + "/B");
    EXPECT_EQ(st().files.FileName_ModbusM_SetAccess, st().Projects_Folder + "/B/ModbusM_SetAccess.xml");
    EXPECT_EQ(main->L_Name_Conf_L2->text(), "B");
}

TEST_F(MainWithDialogs, ChangeLanguageRelabelsTheProjectDialogs)
{
    st().Lang_Strings.set(38, "Nuova");
    // The dialogs already exist at this point, so the new texts have to be passed on to them. Text
    // 38 is the title of the new project dialog.
    main->Change_Language();
    EXPECT_EQ(main->form(Form::FNew_Project)->windowTitle(), "Nuova");
}

// One row of expected contents for a product. An empty document code still shows its line, with
// nothing after the caption, which is different from nullptr.
struct AboutCase {
    int product;
    const char* heading;
    const char* desc;
    const char* code;
    const char* version;
    const char* document;  // nullptr: the line is hidden
    bool address;
};

TEST_F(DialogTest, AboutBoxPerProduct)
{
    const AboutCase cases[] = {
        {35, "Software Mekanor ", "SNMP Agent / EtherNet/IP Slave - Converter", "GS48251", "1.000", "GM48251", true},
        {34, "Software Mekanor ", "CAN / SNMP Agent - Converter", "GS48327", "1.000", "GM48327", true},
        {1018, "Software Mekanor ", "Modbus Master / SNMP - Converter", "QVX-DLT Desktop", "1.701", "", false},
        {2004, "Software Mekanor ", "PROFINET / Modbus Master - Converter", "DX-QM27VT-220817", "1.817", "", false},
        {3004, "Solvanta Software", "PROFINET Converter", "SWQLT417", "1.001", nullptr, true},
    };
    for (const AboutCase& c : cases) {
        SCOPED_TRACE(c.product);
        state::AppState s(c.product, ui);
        TFAbout a(s);
        // A child widget reports itself visible only when its window is shown, so the visibility
        // checks below depend on this call.
        a.show();
        EXPECT_EQ(a.windowTitle(), "About...");
        EXPECT_EQ(a.size(), QSize(406, 148));
        EXPECT_EQ(a.Label1->text(), c.heading);
        EXPECT_EQ(a.Label2->text(), c.desc);
        EXPECT_EQ(a.Label6->text(), "Software Code : ");
        EXPECT_EQ(a.Label9->text(), c.code);
        EXPECT_EQ(a.Label3->text(), "Version :");
        EXPECT_EQ(a.Label10->text(), c.version);
        EXPECT_EQ(a.Label8->isVisible(), c.document != nullptr);
        if (c.document) {
            EXPECT_EQ(a.Label8->text(), "Document Code :");
            EXPECT_EQ(a.Label12->text(), c.document);
        }
        EXPECT_EQ(a.Label4->isVisible(), c.address);
        // Exactly one of the four pictures is visible for each product listed: 34 and 35 share
        // Image2, and the others have one each.
        EXPECT_EQ(a.Image2->isVisible(), c.product < 1000);
        EXPECT_EQ(a.I_BRH->isVisible(), c.product == 1018);
        EXPECT_EQ(a.I_DRK->isVisible(), c.product == 2004);
        EXPECT_EQ(a.I_Solvanta->isVisible(), c.product == 3004);
        EXPECT_EQ(a.Image2->geometry(), QRect(32, 24, 81, 81));
    }
}

TEST_F(DialogTest, AboutBoxLinks)
{
    state::AppState s35(35, ui), s1018(1018, ui);
    // For product 35 the link ends in the same software code that the box displays. Product 3004
    // uses the site address unchanged, and 1018 has no link, in line with its hidden address.
    EXPECT_EQ(TFAbout(s35).linkTarget(), makerSite() + "HOME/default.asp?frompg=GS48251");
    EXPECT_EQ(TFAbout(state).linkTarget(), oemSite());
    EXPECT_EQ(TFAbout(state).Label4->text(), shownAddress(oemSite()));
    EXPECT_TRUE(TFAbout(s1018).linkTarget().isEmpty());
}

TEST_F(DialogTest, AboutBoxIgnoresTheLanguage)
{
    // The text is changed before the box is built, so neither building nor showing it may take
    // wording from the language table.
    state.Lang_Strings.set(12, "Informazioni");
    TFAbout a(state);
    a.show();
    EXPECT_EQ(a.Label6->text(), "Software Code : ");
    EXPECT_EQ(a.LbButton1->text(), "OK");
}

} // namespace
