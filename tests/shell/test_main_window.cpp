#include "shell/main_layout.h"
#include "shell/projects.h"
#include "shell/settings_file.h"
#include "shell/ui/main_window.h"
#include "shell/ui/web_sites.h"
#include "state/language_file.h"
#include "tests/support/scripted_ui.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using shell::Form;
using shell::Step;
using shell::TFMekanoreFirmWare;
using testing_support::ScriptedUi;

// The exact text of the box shown when a step needs a project and none is open.
const char* const kNotValid = "Error! Project not Valid";

// Creates the parent folders too, so a test can write into a project or language folder that does
// not exist yet. The function returns void because ASSERT_TRUE needs that; a failed open leaves
// this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives an empty result, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The smallest settings file that names a last project. The name goes in unescaped, so it must
// hold no character that is special in XML.
QByteArray settingsNaming(const char* project)
{
    return QByteArray("<Conf_Settings><lastproj><projectname>") + project + "</projectname></lastproj></Conf_Settings>";
}

// A dialog that records its showings instead of blocking.
class CountingDialog : public QDialog {
public:
    int shown = 0;
    // Cancel unless a test says otherwise, so a step that acts on OK has to be given Accepted
    // first.
    int result = QDialog::Rejected;
    // Runs inside exec and plays the user's part, such as changing an option or saving a file
    // while the dialog is open.
    std::function<void()> whileShown;
    // Replaces the modal loop, which would wait for a user and hang the test.
    int exec() override
    {
        ++shown;
        if (whileShown) whileShown();
        return result;
    }
};

// Members are destroyed in reverse order, so the window goes first, while its folder and the
// scripted boxes still exist. The helpers below read through window and need a call to start
// before them.
struct MainWindowTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedUi ui;
    std::unique_ptr<TFMekanoreFirmWare> window;

    // May be called again within one test. The new window is built before the old one is deleted,
    // and references to the old window, its buttons or its state are invalid afterwards.
    TFMekanoreFirmWare& start(int product)
    {
        window = std::make_unique<TFMekanoreFirmWare>(product, dir.path(), ui);
        return *window;
    }
    state::AppState& state() { return window->state(); }
    QString projectFolder(const char* name) const { return dir.path() + "/PROJECTS/" + name; }
    // The folder is created first, since a project without its folder does not count as open.
    void openProject(const char* name)
    {
        QDir().mkpath(projectFolder(name));
        shell::openProject(state(), name);
    }
    QRect geometry(Step step) const { return window->button(step)->geometry(); }
    // Asks isHidden and not isVisible: a child of a window that has not been shown is never
    // visible, and most of these tests do not show the window.
    bool shownOn(Step step) const { return !window->button(step)->isHidden(); }
};

// The row of Update Device per product, from the table of steps.
const std::map<int, int> kLastRow = {
    {0, 6},  {1, 5},  {2, 4},  {3, 4},  {4, 5},  {5, 4},  {6, 6},  {7, 6},  {8, 9},  {9, 4},  {10, 5},
    {11, 5}, {12, 4}, {13, 4}, {14, 6}, {15, 7}, {16, 5}, {17, 5}, {18, 6}, {19, 6}, {20, 6}, {21, 6},
    {22, 5}, {23, 4}, {24, 7}, {25, 5}, {26, 4}, {27, 6}, {28, 6}, {29, 5}, {30, 6}, {31, 4}, {32, 7},
    {33, 10}, {34, 7}, {35, 5}, {36, 4}, {37, 5}, {1018, 6}, {2004, 3}, {3004, 4},
};
// Client height for the number of the last row, 220 + 44 * row: 3 rows give 352 and 10 give 660.
// Row 8 is missing because no product ends there.
const std::map<int, int> kHeightOfRows = {{3, 352}, {4, 396}, {5, 440}, {6, 484}, {7, 528}, {9, 616}, {10, 660}};

TEST_F(MainWindowTest, EveryProductHasItsRowsAndClientSize)
{
    ASSERT_EQ(kLastRow.size(), 41u);
    for (const auto& [product, lastRow] : kLastRow) {
        SCOPED_TRACE(product);
        TFMekanoreFirmWare& w = start(product);
        // Top of the Update Device row. Row 1 starts at 112 and each further row 44 lower, so
        // product 0 with last row 6 gets 112 + 220 = 332 and a height of 484.
        const int top = 112 + 44 * (lastRow - 1);
        EXPECT_EQ(w.width(), 694);
        EXPECT_EQ(w.height(), top + 152);
        // The same height as a plain number, so a mistake in the formula above does not go unseen.
        if (kHeightOfRows.count(lastRow)) {
            EXPECT_EQ(w.height(), kHeightOfRows.at(lastRow));
        }
        EXPECT_EQ(geometry(Step::CreateBin), QRect(80, top, 170, 36));
        EXPECT_EQ(geometry(Step::Prm_Gen), QRect(80, 156, 170, 36));
        EXPECT_TRUE(shownOn(Step::Open));
        // All ten labels exist for every product. Those past the last row are hidden but still
        // stand in their places, 16 below the top of the row's buttons.
        for (int row = 1; row <= 10; ++row) {
            EXPECT_EQ(!w.stepLabel(row)->isHidden(), row <= lastRow) << row;
            EXPECT_EQ(w.stepLabel(row)->pos(), QPoint(16, 128 + 44 * (row - 1)));
        }
        EXPECT_EQ(w.Shape1->geometry(), QRect(10, top + 51, 674, 1));
        // These two products have no web page, so there is no link to show.
        const bool link = product != 1018 && product != 2004;
        EXPECT_EQ(!w.L_Velmor->isHidden(), link);
        if (link) {
            // The link is level with the label of the last row and moves down with it.
            EXPECT_EQ(w.L_Velmor->pos(), QPoint(565, 128 + 44 * (lastRow - 1)));
        }
        // Products 10 and 21 are the ones with a meter bus scan; its button stands in the header
        // and not on the grid.
        EXPECT_EQ(shownOn(Step::ScanDecode), product == 10 || product == 21);
        EXPECT_TRUE(w.windowTitle().endsWith(' '));
        // Every shown step button stands on the grid at 80 or 258 and nothing else is shown.
        int shownSteps = 0;
        for (const shell::StepButton& b : shell::stepButtons()) {
            // These four have fixed places outside the grid and would fail the position checks
            // below.
            if (b.step == Step::Info || b.step == Step::Opz || b.step == Step::Close || b.step == Step::ScanDecode) continue;
            if (!shownOn(b.step)) continue;
            ++shownSteps;
            const QRect g = geometry(b.step);
            EXPECT_TRUE(g.left() == 80 || g.left() == 258) << b.name;
            EXPECT_EQ(g.size(), QSize(170, 36)) << b.name;
            // For example a top of 332 lies 220 below the first row, five whole steps of 44.
            EXPECT_EQ((g.top() - 112) % 44, 0) << b.name;
        }
        // Ties the window to the layout it was built from: a button that is shown without being
        // placed, or placed without being shown, changes the count.
        EXPECT_EQ(size_t(shownSteps), w.layout().buttons.size());
    }
}

// The header does not depend on the number of rows, so one product is enough for its positions.
TEST_F(MainWindowTest, HeaderControlsAtTheirPlaces)
{
    TFMekanoreFirmWare& w = start(0);
    EXPECT_EQ(w.L_SW_Code->pos(), QPoint(16, 8));
    EXPECT_EQ(w.L_SW_Code->text(), "GS48811");
    EXPECT_EQ(w.L_SW_Code->font().pointSize(), 24);
    EXPECT_EQ(w.L_SW_Desc->pos(), QPoint(16, 42));
    EXPECT_EQ(w.L_SW_Desc->text(), "PROFINET / CAN - Converter");
    EXPECT_TRUE(w.L_SW_Desc->font().bold());
    EXPECT_EQ(w.L_Begin->pos(), QPoint(16, 84));
    EXPECT_EQ(w.Shape2->geometry(), QRect(80, 70, 348, 36));
    EXPECT_EQ(w.L_Name_Conf->pos(), QPoint(87, 75));
    EXPECT_EQ(w.L_Name_Conf_L2->pos(), QPoint(87, 88));
    EXPECT_EQ(geometry(Step::Info), QRect(516, 8, 50, 50));
    EXPECT_EQ(geometry(Step::Opz), QRect(574, 8, 50, 50));
    EXPECT_EQ(geometry(Step::Close), QRect(632, 8, 50, 50));
    EXPECT_EQ(w.windowTitle(), "Velmor - Mekanor GS48811 - PROFINET / CAN ");
    // The address from makerSite already ends with a slash, as the page is appended directly.
    EXPECT_EQ(w.linkTarget(), shell::makerSite() + "HOME/default.asp?frompg=GS48811");
}

TEST_F(MainWindowTest, Product3004)
{
    TFMekanoreFirmWare& w = start(3004);
    EXPECT_EQ(w.windowTitle(), "Solvanta - SWQLT417 - PROFINET Converter ");
    EXPECT_EQ(w.size(), QSize(694, 396));
    // Without New, Open moves from the right column at 258 to the left one at 80.
    EXPECT_FALSE(shownOn(Step::New));
    EXPECT_EQ(geometry(Step::Open), QRect(80, 112, 170, 36));
    EXPECT_EQ(geometry(Step::PROFINET_XML), QRect(80, 200, 170, 36));
    EXPECT_EQ(geometry(Step::CreateBin), QRect(80, 244, 170, 36));
    EXPECT_EQ(w.linkTarget(), shell::oemSite());
    EXPECT_EQ(w.L_Velmor->text(), shell::shownAddress(shell::oemSite()));
    // First the caption is tied to slot 18, then the text itself is fixed, so that a wrong slot
    // and a wrong text fail on different lines.
    EXPECT_EQ(w.button(Step::Open)->text(), state().Lang_Strings[18]);
    EXPECT_EQ(w.button(Step::Open)->text(), "Open Configuration");
}

TEST_F(MainWindowTest, Product2004HasThreeRowsAndNoLink)
{
    TFMekanoreFirmWare& w = start(2004);
    EXPECT_EQ(w.size(), QSize(694, 352));
    EXPECT_FALSE(shownOn(Step::New));
    EXPECT_EQ(geometry(Step::Open), QRect(80, 112, 170, 36));
    // The label is hidden and its target is empty too, so nothing can be opened through it.
    EXPECT_TRUE(w.L_Velmor->isHidden());
    EXPECT_TRUE(w.linkTarget().isEmpty());
}

TEST_F(MainWindowTest, RowsWithTwoButtons)
{
    start(8);
    EXPECT_EQ(geometry(Step::NodeGuard_CANopen), QRect(80, 332, 170, 36));       // row 6
    EXPECT_EQ(geometry(Step::ReStart_Devices_CANopen), QRect(80, 376, 170, 36));  // row 7
    EXPECT_EQ(geometry(Step::PROFINET_XML), QRect(80, 420, 170, 36));            // row 8
    EXPECT_EQ(geometry(Step::CANopen_EDS), QRect(258, 420, 170, 36));
    // The PROFIBUS button stands right of the PROFINET one for product 3, but takes the left place
    // for product 23, which has no PROFINET button. The place belongs to the product and not to
    // the button.
    start(3);
    EXPECT_EQ(geometry(Step::PROFIBUS_GSD), QRect(258, 200, 170, 36));
    start(23);
    EXPECT_EQ(geometry(Step::PROFIBUS_GSD), QRect(80, 200, 170, 36));
    start(0);
    EXPECT_EQ(geometry(Step::CAN_Rec_Info), QRect(258, 200, 170, 36));
    EXPECT_EQ(geometry(Step::CAN_Send_Info), QRect(258, 244, 170, 36));
    start(10);
    // In the header, beside the name of the configuration, and therefore not at 80 or 258.
    EXPECT_EQ(geometry(Step::ScanDecode), QRect(516, 70, 170, 36));
}

TEST_F(MainWindowTest, Product33StepsNineAndTenStayUntranslated)
{
    // Gives just slots 1, 8 and 20, so a label that changes can be traced to its line. The file
    // has to exist before Load_Language runs.
    writeFile(dir.path() + "/LANGUAGE/Test.lng", "STR1 = Passo 1\nSTR8 = Passo 8\nSTR20 = Aggiorna\n");
    TFMekanoreFirmWare& w = start(33);
    EXPECT_EQ(w.height(), 660);
    for (int row = 1; row <= 10; ++row) EXPECT_FALSE(w.stepLabel(row)->isHidden());
    EXPECT_EQ(geometry(Step::SNMP_Trap), QRect(80, 420, 170, 36));    // row 8
    EXPECT_EQ(geometry(Step::SNMP_MIB), QRect(80, 464, 170, 36));     // row 9
    EXPECT_EQ(geometry(Step::CANopen_EDS), QRect(258, 464, 170, 36));
    EXPECT_EQ(geometry(Step::CreateBin), QRect(80, 508, 170, 36));

    state().Language_Name = "Test";
    // Load_Language fills the table of texts in the state. The controls keep their old texts until
    // Change_Language copies the new ones.
    state::Load_Language(state());
    w.Change_Language();
    EXPECT_EQ(w.stepLabel(1)->text(), "Passo 1");
    EXPECT_EQ(w.stepLabel(8)->text(), "Passo 8");
    // The last two labels and the two buttons below keep their English texts after the switch.
    EXPECT_EQ(w.stepLabel(9)->text(), "Step 9");
    EXPECT_EQ(w.stepLabel(10)->text(), "Step 10");
    EXPECT_EQ(w.button(Step::CreateBin)->text(), "Aggiorna");
    EXPECT_EQ(w.button(Step::NodeGuard_CANopen)->text(), "Set Node Guarding");
    EXPECT_EQ(w.button(Step::ReStart_Devices_CANopen)->text(), "ReStart Devices");
}

TEST_F(MainWindowTest, CreatesTheProgramFolders)
{
    start(3004);
    for (const char* f : {"MASTER", "PROJECTS", "LANGUAGE"}) EXPECT_TRUE(QFileInfo(dir.path() + "/" + f).isDir()) << f;
    // Both sides are compared in cleaned form, because the same folder can be written in more than
    // one way.
    EXPECT_EQ(state().Exe_Folder, QDir::cleanPath(dir.path()));
}

TEST_F(MainWindowTest, ProjectStepsRefuseWithoutAProject)
{
    // Only New, Open, Close, Information and Options work without a project.
    const std::set<Step> free = {Step::New, Step::Open, Step::Info, Step::Opz, Step::Close};
    TFMekanoreFirmWare& w = start(8);
    for (const shell::StepButton& b : shell::stepButtons()) {
        if (b.step == Step::Close) continue;  // would close the window
        // Empties the record so that each click is judged by its own boxes.
        ui.clear();
        // click takes the step itself, so steps that product 8 does not show are tested as well.
        w.click(b.step);
        // Exactly one box with this text counts as a refusal; a second error beside it would not
        // match.
        const bool refused = ui.errors() == QStringList{kNotValid};
        EXPECT_EQ(refused, !free.count(b.step)) << b.name;
    }
    // The flag in the table of steps must tell the same as the behaviour just seen.
    for (Step s : free) EXPECT_FALSE(shell::stepButton(s).needsProject);
}

TEST_F(MainWindowTest, ClickOnAButtonDispatchesOnTheSender)
{
    TFMekanoreFirmWare& w = start(4);
    // Clicks the real button, so the signal connection is tested too. The other tests mostly call
    // click on the window, which passes it by.
    w.button(Step::ModM_SetAccess)->click();
    EXPECT_EQ(ui.errors(), QStringList{kNotValid});
}

TEST_F(MainWindowTest, DeletedProjectOpensNoneAndCloseStoresAnEmptyName)
{
    // Names a project whose folder was never created.
    writeFile(dir.path() + "/Mekanor.xml", settingsNaming("Gone"));
    TFMekanoreFirmWare& w = start(3004);
    EXPECT_FALSE(state().projectOpen());
    EXPECT_EQ(state().Project_Name, "");
    // With no project open, both lines of the name field come from the message table.
    EXPECT_EQ(w.L_Name_Conf->text(), state().Lang_Strings[9]);
    EXPECT_EQ(w.L_Name_Conf_L2->text(), state().Lang_Strings[10]);
    EXPECT_EQ(w.L_Name_Conf->text(), "None Configuration Opened ");
    w.click(Step::Prm_Gen);
    EXPECT_EQ(ui.errors(), QStringList{kNotValid});
    // Closing saves the settings, and the name that was not found must not be written back.
    w.close();
    EXPECT_EQ(shell::readSettings(dir.path() + "/Mekanor.xml").Project_Name, "");
    // The element stays in the file and is empty, which the plain reading above cannot tell from a
    // missing one.
    EXPECT_TRUE(readFile(dir.path() + "/Mekanor.xml").contains("<lastproj><projectname/></lastproj>"));
}

TEST_F(MainWindowTest, ExistingProjectReopens)
{
    QDir().mkpath(projectFolder("Demo"));
    writeFile(dir.path() + "/Mekanor.xml", settingsNaming("Demo"));
    TFMekanoreFirmWare& w = start(3004);
    EXPECT_EQ(state().Project_Path, projectFolder("Demo"));
    EXPECT_EQ(state().files.FileName_ParGen, projectFolder("Demo") + "/ParGen.xml");
    // With a project open, the first line is a fixed text and the second holds the name.
    EXPECT_EQ(w.L_Name_Conf->text(), state().Lang_Strings[11]);
    EXPECT_EQ(w.L_Name_Conf_L2->text(), "Demo");
}

TEST_F(MainWindowTest, SettingsWhoseFirstNodeIsACommentGiveDefaults)
{
    QDir().mkpath(projectFolder("Demo"));
    // The settings are complete apart from the comment in front. The reader takes the first node
    // as the root, so the comment makes it ignore what follows and use defaults.
    writeFile(dir.path() + "/Mekanor.xml",
              "<!-- x --><Conf_Settings><lastproj><projectname>Demo</projectname></lastproj>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update></lastinternet></Conf_Settings>");
    TFMekanoreFirmWare& w = start(3004);
    EXPECT_FALSE(state().projectOpen());
    EXPECT_EQ(state().Last_IP_Address, "192.168.2.205");
    EXPECT_EQ(state().Language_Name, "English");
    // Both options are 1 in the file, so a timer at rest proves that they were not read.
    EXPECT_FALSE(w.Timer_Update.isActive());
}

TEST_F(MainWindowTest, UpdateTimerRunsOnlyWithBothOptions)
{
    writeFile(dir.path() + "/Mekanor.xml",
              "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
              "</lastinternet></Conf_Settings>");
    EXPECT_TRUE(start(3004).Timer_Update.isActive());
    // The first tick comes after a minute, in milliseconds.
    EXPECT_EQ(window->Timer_Update.interval(), 60000);
    writeFile(dir.path() + "/Mekanor.xml",
              "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>true</enable_update>"
              "</lastinternet></Conf_Settings>");
    // The value "true" does not switch the option on, while 1 does. The window is started again
    // because the options are read during construction.
    EXPECT_FALSE(start(3004).Timer_Update.isActive());
}

TEST_F(MainWindowTest, UnwritableSettingsAreReportedAndCloseStillEnds)
{
    // A folder cannot be opened for writing as a file, which makes saving fail on any platform and
    // for any user.
    QDir().mkpath(dir.path() + "/Mekanor.xml");  // a folder where the file belongs
    TFMekanoreFirmWare& w = start(3004);
    openProject("Demo");
    w.show();
    // A failed save returns false and shows one box that names the file, instead of throwing.
    EXPECT_FALSE(w.Save_Setting());
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].contains("Mekanor.xml"));
    ui.clear();
    // The window must close although saving fails again, otherwise the user could not leave the
    // program. The failure is reported once and the project is left as it is.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(QFileInfo(projectFolder("Demo")).isDir());
    EXPECT_EQ(state().Project_Name, "Demo");
}

TEST_F(MainWindowTest, StepWithoutItsWindowDoesNothing)
{
    TFMekanoreFirmWare& w = start(0);
    openProject("Demo");
    // No dialog or action is registered, so the clicks pass the project check and end without a
    // box. Some of the steps are not shown for product 0 and must be just as quiet.
    for (Step s : {Step::Prm_Gen, Step::CAN_Rec_Frame, Step::PROFINET_XML, Step::CreateBin, Step::Info, Step::Opz,
                   Step::New, Step::Open, Step::CANopen_EDS, Step::ScanDecode, Step::SNMP_MIB})
        w.click(s);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MainWindowTest, StepsShowTheirRegisteredWindow)
{
    struct Case {
        int product;
        Step step;
        Form form;
    };
    // Product and step together decide the window. The same step ModM_SetAccess opens FSetAccess
    // for products 4 and 3004, but the TCP variant for 11 and 19.
    const Case cases[] = {
        {0, Step::CAN_Rec_Frame, Form::FCAN_Rec_Frames},   {0, Step::CAN_Send_Info, Form::F_Sen_Info},
        {4, Step::ModM_SetAccess, Form::FSetAccess},        {3004, Step::ModM_SetAccess, Form::FSetAccess},
        {11, Step::ModM_SetAccess, Form::FModbus_TCP_Master_Set_Access},
        {19, Step::ModM_SetAccess, Form::FModbus_TCP_Master_Set_Access},
        {8, Step::NodeGuard_CANopen, Form::FNodeGuard},     {8, Step::ReStart_Devices_CANopen, Form::FReStart_Devices},
        {10, Step::MBus, Form::FMeter_Bus},                 {22, Step::DMX_Default, Form::FDMXDefVal},
        {16, Step::SNMP_Trap, Form::FSNMP_Trap_Access},     {3004, Step::Info, Form::FAbout},
        {3004, Step::Prm_Gen, Form::FParGen},
        {0, Step::CAN_Send_Frame, Form::FCAN_Send_Frame}, {0, Step::CAN_Rec_Info, Form::F_Rec_Info},
        {1, Step::DNet_Net, Form::FDNet},                   {1, Step::DNet_Offset, Form::FDefOffset},
        {6, Step::J1939_Rec_Frame, Form::FReceiveJ1939},    {6, Step::J1939_Send_Frame, Form::FTransmitJ1939},
        {7, Step::NMEA_Rec_Frame, Form::FReceiveNMEA},      {7, Step::NMEA_Send_Frame, Form::FTransmitNMEA},
        {24, Step::SDO_Server_CANopen, Form::FSet_SDO_Server_Access},
        {24, Step::SDO_Client_CANopen, Form::FSet_SDO_Client_Access},
        {33, Step::PDO_CANopen, Form::FSet_PDO_Access},     {3004, Step::Opz, Form::FSoftOptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shell::stepButton(c.step).name);
        TFMekanoreFirmWare& w = start(c.product);
        openProject("Demo");
        CountingDialog shownDialog, other;
        w.setForm(c.form, &shownDialog);
        // Registers a second dialog that must stay closed. For a set access window it is the other
        // variant, so mixing up the two is noticed.
        w.setForm(c.form == Form::FSetAccess ? Form::FModbus_TCP_Master_Set_Access : Form::FSetAccess, &other);
        w.click(c.step);
        EXPECT_EQ(shownDialog.shown, 1);
        EXPECT_EQ(other.shown, 0);
        // The dialogs are locals of this turn. The window goes first, so it never holds pointers
        // to dialogs that are gone.
        window.reset();
    }
}

TEST_F(MainWindowTest, StepActionRunsAfterTheProjectCheck)
{
    TFMekanoreFirmWare& w = start(3004);
    int runs = 0;
    w.setStepAction(Step::CreateBin, [&] { ++runs; });
    // No project is open yet: the click is refused before the action is reached, and runs stays 0.
    w.click(Step::CreateBin);
    EXPECT_EQ(runs, 0);
    openProject("Demo");
    // The named method takes the same path as a click on CreateBin and finds the action registered
    // for that step.
    w.Update_Device();
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, ErrorInsideAStepBecomesTheErrorBox)
{
    TFMekanoreFirmWare& w = start(3004);
    openProject("Demo");
    // The exception must end as a box with its own text. Leaving a Qt signal handler with an
    // exception is not supported.
    w.setStepAction(Step::PROFINET_XML, [] { throw std::runtime_error("cannot write"); });
    w.PROFINET_XML();
    EXPECT_EQ(ui.errors(), QStringList{"cannot write"});
}

// One product with one ParGen.xml and the state expected for both SNMP buttons.
struct GatingCase {
    int product;
    const char* parGen;  // nullptr: no ParGen.xml
    bool enabled;
};

TEST_F(MainWindowTest, SnmpStepsFollowParGen)
{
    // Products 18 and 19 need an SNMP_MapType of 1, while 30 and 1018 ignore the value. Product 21
    // looks at SNMP_MAP and wants "variable", with blanks around it allowed. Where nothing can be
    // read the defaults differ: 18 keeps its buttons and 21 loses them. A comment before the root
    // counts for 18 like a missing file, but a root without the element disables the buttons.
    const GatingCase cases[] = {
        {18, "<ParGen><SNMP_MapType>1</SNMP_MapType></ParGen>", true},
        {18, "<ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>", false},
        {18, "<ParGen><SNMP_MapType>2</SNMP_MapType></ParGen>", false},
        {18, "<ParGen><SNMP_MapType>abc</SNMP_MapType></ParGen>", false},
        {18, "<ParGen><Other>1</Other></ParGen>", false},
        {18, "<!-- no root --><ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>", true},
        {18, nullptr, true},
        {19, "<ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>", false},
        {30, "<ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>", true},
        {1018, "<ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>", true},
        {21, "<ParGen><SNMP_MAP> variable </SNMP_MAP></ParGen>", true},
        {21, "<ParGen><SNMP_MAP>NODE</SNMP_MAP></ParGen>", false},
        {21, "<ParGen><Other/></ParGen>", false},
        {21, nullptr, false},
    };
    for (const GatingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product << " " << (c.parGen ? c.parGen : "(no file)"));
        // Removes the ParGen.xml of the case before, which would otherwise still be there for the
        // cases without a file.
        QDir(dir.path() + "/PROJECTS").removeRecursively();
        QDir().mkpath(projectFolder("Demo"));
        if (c.parGen) writeFile(projectFolder("Demo") + "/ParGen.xml", c.parGen);
        // The window reopens the project named here while it is built, so the file is in place
        // before the rule runs.
        writeFile(dir.path() + "/Mekanor.xml", settingsNaming("Demo"));
        TFMekanoreFirmWare& w = start(c.product);
        w.show();  // the rule runs when the window first shows
        EXPECT_EQ(w.button(Step::SNMP_Trap)->isEnabled(), c.enabled);
        EXPECT_EQ(w.button(Step::SNMP_MIB)->isEnabled(), c.enabled);
        // The rule greys the button out but does not hide it, so the rows stay as they are.
        EXPECT_FALSE(w.button(Step::SNMP_MIB)->isHidden());
        EXPECT_TRUE(ui.shown.empty());
        window.reset();
    }
}

TEST_F(MainWindowTest, SnmpRuleWithoutAProject)
{
    // Without a project the result is the same as for a project without ParGen.xml: enabled for
    // 18, disabled for 21.
    start(18).FormShow();
    EXPECT_TRUE(window->button(Step::SNMP_Trap)->isEnabled());
    start(21).FormShow();
    EXPECT_FALSE(window->button(Step::SNMP_Trap)->isEnabled());
}

TEST_F(MainWindowTest, MalformedParGenIsReportedAndKeepsTheButtons)
{
    TFMekanoreFirmWare& w = start(18);
    openProject("Demo");
    // The closing tag of the root is left out. The 0 inside would disable the buttons if the part
    // before the error were used, so enabled buttons show that it was not.
    writeFile(state().files.FileName_ParGen, "<ParGen><SNMP_MapType>0</SNMP_MapType>");
    w.FormShow();
    EXPECT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(w.button(Step::SNMP_Trap)->isEnabled());
}

TEST_F(MainWindowTest, SetCommunicationReRunsTheSnmpRule)
{
    TFMekanoreFirmWare& w = start(18);
    openProject("Demo");
    // There is no ParGen.xml yet, so the buttons start enabled and a later change can be seen.
    w.FormShow();
    ASSERT_TRUE(w.button(Step::SNMP_Trap)->isEnabled());
    CountingDialog parGen;
    // Saves the file while the dialog is open, as its editor does. The rule must therefore run
    // after the dialog returns; run earlier, it would still see no file.
    parGen.whileShown = [&] { writeFile(state().files.FileName_ParGen, "<ParGen><SNMP_MapType>0</SNMP_MapType></ParGen>"); };
    w.setForm(Form::FParGen, &parGen);
    w.click(Step::Prm_Gen);
    EXPECT_EQ(parGen.shown, 1);
    EXPECT_FALSE(w.button(Step::SNMP_Trap)->isEnabled());
    EXPECT_FALSE(w.button(Step::SNMP_MIB)->isEnabled());
}

TEST_F(MainWindowTest, OptionsOkSavesTheSettingsAndArmsTheTimer)
{
    TFMekanoreFirmWare& w = start(3004);
    CountingDialog options;
    // Runs at both showings, so the options in the state are already changed when the first one is
    // cancelled.
    options.whileShown = [&] {
        state().Opt_Enable_Internet = true;
        state().Opt_Enable_Update = true;
    };
    w.setForm(Form::FSoftOptions, &options);
    w.click(Step::Opz);  // Cancel: nothing saved, timer as it was
    // Saving and starting the timer hang on the result of the dialog, not on the changed state.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Mekanor.xml"));
    EXPECT_FALSE(w.Timer_Update.isActive());
    // The same dialog again, this time closed with OK.
    options.result = QDialog::Accepted;
    w.click(Step::Opz);
    EXPECT_TRUE(shell::readSettings(dir.path() + "/Mekanor.xml").Opt_Enable_Update);
    EXPECT_TRUE(w.Timer_Update.isActive());
}

TEST_F(MainWindowTest, ChangeLanguageFollowsTheFixedOrder)
{
    TFMekanoreFirmWare& w = start(3004);
    std::vector<Form> order;
    CountingDialog dialogs[4];
    // Deliberately not in the expected order, so that following the order of registration would
    // fail.
    const Form registered[] = {Form::FSNMP_Trap_Access, Form::FNew_Project, Form::FProfinetFileName, Form::FDMXDefVal};
    // The third argument is called when the language changes. The lambda keeps its own copy of the
    // form and shares the list by reference.
    for (size_t i = 0; i < 4; ++i) w.setForm(registered[i], &dialogs[i], [&order, f = registered[i]] { order.push_back(f); });
    w.Change_Language();
    // The DMX editor keeps its start-up texts.
    EXPECT_EQ(order, (std::vector<Form>{Form::FProfinetFileName, Form::FNew_Project, Form::FSNMP_Trap_Access}));
}

TEST_F(MainWindowTest, ScanDecodeAsksWhenTheNetworkFileExists)
{
    TFMekanoreFirmWare& w = start(21);
    openProject("Demo");
    std::vector<std::tuple<int, QString, int>> shownWith;
    // Takes the place of the scan window and records what it is given: the scan code, the network
    // file and the form type.
    w.setScanWindow([&](int code, const QString& file, int type) { shownWith.emplace_back(code, file, type); });
    w.click(Step::ScanDecode);
    ASSERT_EQ(shownWith.size(), 1u);
    // 20 is the scan code of product 21, not its index. The file does not exist yet, so the scan
    // opens without a question.
    EXPECT_EQ(shownWith[0], std::make_tuple(20, projectFolder("Demo") + "/M_Bus.xml", 0));
    EXPECT_TRUE(ui.shown.empty());

    // An existing network file would be overwritten by the scan, so from here on the user is asked
    // first.
    writeFile(state().files.FileName_M_Bus, "<M-Bus_Network/>");
    ui.answers = {platform::Answer::No};
    w.click(Step::ScanDecode);
    // After No the count stays at 1 and the scan window is not opened.
    EXPECT_EQ(shownWith.size(), 1u);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(ui.shown[0].text, state().Lang_Strings[973]);
    ui.answers = {platform::Answer::Yes};
    w.click(Step::ScanDecode);
    // After Yes the scan opens although the file is there.
    EXPECT_EQ(shownWith.size(), 2u);
}

// Rows 3 and up of every product, as the table of steps places them; rows 1 and 2 and the
// Update Device row N follow the common rule.
TEST_F(MainWindowTest, EveryProductShowsExactlyItsSteps)
{
    using S = Step;
    // Where a button is expected: its row, the left edge of its column (80 or 258) and its step.
    struct Place {
        int row;
        int left;
        Step step;
    };
    struct Case {
        int product;
        int lastRow;
        std::vector<Place> rows;
    };
    // Products with the same steps still have a line each, so a change to one of them shows. The
    // row of Update Device is given as a number and not taken from the layout.
    const Case cases[] = {
        {0, 6, {{3, 80, S::CAN_Rec_Frame}, {3, 258, S::CAN_Rec_Info}, {4, 80, S::CAN_Send_Frame}, {4, 258, S::CAN_Send_Info}, {5, 80, S::PROFINET_XML}}},
        {27, 6, {{3, 80, S::CAN_Rec_Frame}, {3, 258, S::CAN_Rec_Info}, {4, 80, S::CAN_Send_Frame}, {4, 258, S::CAN_Send_Info}, {5, 80, S::PROFINET_XML}}},
        {1, 5, {{3, 80, S::DNet_Net}, {3, 258, S::DNet_Offset}, {4, 80, S::PROFINET_XML}}},
        {2, 4, {{3, 80, S::PROFINET_XML}}},
        {5, 4, {{3, 80, S::PROFINET_XML}}},
        {9, 4, {{3, 80, S::PROFINET_XML}}},
        {12, 4, {{3, 80, S::PROFINET_XML}}},
        {13, 4, {{3, 80, S::PROFINET_XML}}},
        {26, 4, {{3, 80, S::PROFINET_XML}}},
        {31, 4, {{3, 80, S::PROFINET_XML}}},
        {36, 4, {{3, 80, S::PROFINET_XML}}},
        {3, 4, {{3, 80, S::PROFINET_XML}, {3, 258, S::PROFIBUS_GSD}}},
        {4, 5, {{3, 80, S::ModM_SetAccess}, {4, 80, S::PROFINET_XML}}},
        {11, 5, {{3, 80, S::ModM_SetAccess}, {4, 80, S::PROFINET_XML}}},
        {25, 5, {{3, 80, S::ModM_SetAccess}, {4, 80, S::PROFINET_XML}}},
        {6, 6, {{3, 80, S::J1939_Rec_Frame}, {4, 80, S::J1939_Send_Frame}, {5, 80, S::PROFINET_XML}}},
        {14, 6, {{3, 80, S::J1939_Rec_Frame}, {4, 80, S::J1939_Send_Frame}, {5, 80, S::PROFINET_XML}}},
        {7, 6, {{3, 80, S::NMEA_Rec_Frame}, {4, 80, S::NMEA_Send_Frame}, {5, 80, S::PROFINET_XML}}},
        {28, 6, {{3, 80, S::NMEA_Rec_Frame}, {4, 80, S::NMEA_Send_Frame}, {5, 80, S::PROFINET_XML}}},
        {8, 9, {{3, 80, S::SDO_Server_CANopen}, {4, 80, S::SDO_Client_CANopen}, {5, 80, S::PDO_CANopen}, {6, 80, S::NodeGuard_CANopen}, {7, 80, S::ReStart_Devices_CANopen}, {8, 80, S::PROFINET_XML}, {8, 258, S::CANopen_EDS}}},
        {10, 5, {{3, 80, S::MBus}, {4, 80, S::PROFINET_XML}}},
        {15, 7, {{3, 80, S::CAN_Rec_Frame}, {3, 258, S::CAN_Rec_Info}, {4, 80, S::CAN_Send_Frame}, {4, 258, S::CAN_Send_Info}, {5, 80, S::SNMP_Trap}, {6, 80, S::SNMP_MIB}}},
        {34, 7, {{3, 80, S::CAN_Rec_Frame}, {3, 258, S::CAN_Rec_Info}, {4, 80, S::CAN_Send_Frame}, {4, 258, S::CAN_Send_Info}, {5, 80, S::SNMP_Trap}, {6, 80, S::SNMP_MIB}}},
        {16, 5, {{3, 80, S::SNMP_Trap}, {4, 80, S::SNMP_MIB}}},
        {17, 5, {{3, 80, S::SNMP_Trap}, {4, 80, S::SNMP_MIB}}},
        {35, 5, {{3, 80, S::SNMP_Trap}, {4, 80, S::SNMP_MIB}}},
        {37, 5, {{3, 80, S::SNMP_Trap}, {4, 80, S::SNMP_MIB}}},
        {18, 6, {{3, 80, S::ModM_SetAccess}, {4, 80, S::SNMP_Trap}, {5, 80, S::SNMP_MIB}}},
        {19, 6, {{3, 80, S::ModM_SetAccess}, {4, 80, S::SNMP_Trap}, {5, 80, S::SNMP_MIB}}},
        {30, 6, {{3, 80, S::ModM_SetAccess}, {4, 80, S::SNMP_Trap}, {5, 80, S::SNMP_MIB}}},
        {1018, 6, {{3, 80, S::ModM_SetAccess}, {4, 80, S::SNMP_Trap}, {5, 80, S::SNMP_MIB}}},
        {20, 6, {{3, 80, S::SNMP_Trap}, {4, 80, S::PROFINET_XML}, {5, 80, S::SNMP_MIB}}},
        {21, 6, {{3, 80, S::MBus}, {4, 80, S::SNMP_Trap}, {5, 80, S::SNMP_MIB}}},
        {22, 5, {{3, 80, S::DMX_Default}, {4, 80, S::PROFINET_XML}}},
        {29, 5, {{3, 80, S::DMX_Default}, {4, 80, S::PROFINET_XML}}},
        {23, 4, {{3, 80, S::PROFIBUS_GSD}}},
        {24, 7, {{3, 80, S::SDO_Server_CANopen}, {4, 80, S::SDO_Client_CANopen}, {5, 80, S::PDO_CANopen}, {6, 80, S::PROFINET_XML}, {6, 258, S::CANopen_EDS}}},
        {32, 7, {{3, 80, S::J1939_Rec_Frame}, {4, 80, S::J1939_Send_Frame}, {5, 80, S::SNMP_Trap}, {6, 80, S::SNMP_MIB}}},
        {33, 10, {{3, 80, S::SDO_Server_CANopen}, {4, 80, S::SDO_Client_CANopen}, {5, 80, S::PDO_CANopen}, {6, 80, S::NodeGuard_CANopen}, {7, 80, S::ReStart_Devices_CANopen}, {8, 80, S::SNMP_Trap}, {9, 80, S::SNMP_MIB}, {9, 258, S::CANopen_EDS}}},
        {2004, 3, {}},
        {3004, 4, {{3, 80, S::PROFINET_XML}}},
    };
    ASSERT_EQ(std::size(cases), 41u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        start(c.product);
        std::vector<Place> expected = c.rows;
        // These two have no New, so Open stands alone in the left column of row 1.
        if (c.product == 2004 || c.product == 3004) {
            expected.push_back({1, 80, S::Open});
        } else {
            expected.push_back({1, 80, S::New});
            expected.push_back({1, 258, S::Open});
        }
        expected.push_back({2, 80, S::Prm_Gen});
        expected.push_back({c.lastRow, 80, S::CreateBin});
        // Keyed by the name of the step. Comparing whole maps finds a missing, an extra and a
        // moved button in one go, and prints both sides.
        std::map<std::string, QRect> want, got;
        for (const Place& p : expected)
            want[shell::stepButton(p.step).name] = QRect(p.left, 112 + 44 * (p.row - 1), 170, 36);
        for (const shell::StepButton& b : shell::stepButtons()) {
            // Not part of the wizard rows; other tests check their places.
            if (b.step == S::Info || b.step == S::Opz || b.step == S::Close || b.step == S::ScanDecode) continue;
            if (shownOn(b.step)) got[b.name] = geometry(b.step);
        }
        EXPECT_EQ(got, want);
    }
}

} // namespace

namespace {

TEST_F(MainWindowTest, TimerTickShowsTheNewVersionLinkAndWaitsTwoHours)
{
    writeFile(dir.path() + "/Mekanor.xml",
              "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
              "</lastinternet></Conf_Settings>");
    TFMekanoreFirmWare& w = start(0);
    bool newer = true;
    // Replaces the query over the network and answers at once. The variable newer is captured by
    // reference, so changing it below changes the next answer.
    w.setUpdateCheck([&](std::function<void(bool)> done) {
        EXPECT_FALSE(w.Timer_Update.isActive());  // ticks never overlap
        done(newer);
    });
    // Calls the tick directly, so the test does not wait for the timer.
    w.Timer_UpdateTimer();
    EXPECT_FALSE(w.LL_Update->isHidden());
    // The link carries the device code GX48811, not the software code GS48811 shown in the header.
    EXPECT_TRUE(w.LL_Update->text().contains("download.asp#GX48811\">New Version Available. Click Here for more Details<"));
    EXPECT_TRUE(w.Timer_Update.isActive());
    // Two hours in milliseconds: 2 * 60 * 60 * 1000. The first tick after the start comes after
    // one minute, later ones at this distance.
    EXPECT_EQ(w.Timer_Update.interval(), 7200000);
    newer = false;
    // A later answer without a newer version takes the link away again, and the timer still goes
    // on.
    w.Timer_UpdateTimer();
    EXPECT_TRUE(w.LL_Update->isHidden());
    EXPECT_TRUE(w.Timer_Update.isActive());
}

TEST_F(MainWindowTest, IconButtonsAreNamedFromTheMessageTable)
{
    TFMekanoreFirmWare& w = start(3004);
    // These buttons show a picture and no text, so the tooltip and the name for screen readers are
    // what tells them apart.
    const std::pair<Step, int> icons[] = {{Step::Info, 12}, {Step::Opz, 13}, {Step::Close, 14}};
    for (const auto& [step, slot] : icons) {
        EXPECT_EQ(w.button(step)->toolTip(), state().Lang_Strings[slot]);
        EXPECT_EQ(w.button(step)->accessibleName(), state().Lang_Strings[slot]);
        // Compiled-in drawings, at both densities.
        EXPECT_EQ(w.button(step)->icon().availableSizes(), (QList<QSize>{{32, 32}, {64, 64}}));
    }
    // The information icon's disc, inside its rim, is its blue, opaque: the bytes are read in their order.
    const QImage info = w.button(Step::Info)->icon().pixmap(QSize(32, 32)).toImage();
    // Red 0x2B and blue 0xA8 differ widely, so swapped colour bytes would fail here. A colour
    // built from three values is fully opaque, so a transparent pixel fails too.
    EXPECT_EQ(info.pixelColor(16, 4), QColor(0x2B, 0x5F, 0xA8));
}

} // namespace
