#include "advance/ui/tf_advance_functions.h"
#include "apps/configurator/windows.h"
#include "compiler/ui/boot_tcp.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "mbus/ui/scan_dialogs.h"
#include "mbus/ui/tf_scan_decode.h"
#include "platform/form_behaviour.h"
#include "platform/icmp.h"
#include "shell/projects.h"
#include "shell/ui/main_window.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/window_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The advanced functions' window binds its local port on every address while it is shown: a free port
// of the system's choice, never the program's fixed one, which a test run beside would find taken.
void createWindows(shell::TFMekanoreFirmWare& main)
{
    configurator::createWindows(main, advance::Ports{.local = 0});
}

TEST(Program, ProductIndexFromTheEnvironment)
{
    QString problem;
    EXPECT_EQ(configurator::startProductIndex("", 3004, &problem), 3004);
    EXPECT_EQ(configurator::startProductIndex("4", 3004, &problem), 4);
    EXPECT_EQ(configurator::startProductIndex("1018", 3004, &problem), 1018);
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(configurator::startProductIndex("38", 3004, &problem), 3004);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(configurator::startProductIndex("four", 2004, nullptr), 2004);
}

TEST(Program, WindowsAreRegisteredWithTheMainWindow)
{
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::TFMekanoreFirmWare main(3004, dir.path(), ui);
    createWindows(main);
    EXPECT_NE(main.form(shell::Form::FNew_Project), nullptr);
    EXPECT_NE(main.form(shell::Form::FOpenConf), nullptr);
    EXPECT_NE(main.form(shell::Form::FAbout), nullptr);
    EXPECT_NE(main.form(shell::Form::FBootTCP), nullptr);
    EXPECT_NE(main.form(shell::Form::FProfinetFileName), nullptr);
    EXPECT_NE(main.form(shell::Form::FSetAccess), nullptr);
    EXPECT_NE(main.form(shell::Form::FParGen), nullptr);
    EXPECT_TRUE(main.hasStepAction(shell::Step::CreateBin));
    EXPECT_TRUE(main.hasStepAction(shell::Step::PROFINET_XML));
    // Without a project the steps refuse before their windows are reached.
    main.click(shell::Step::PROFINET_XML);
    EXPECT_EQ(ui.errors(), QStringList{"Error! Project not Valid"});
}

// A window made before a language change is relabelled by it; one made after it shows the new texts
// where it follows the language, and the start-up texts where it keeps them.
TEST(Program, LanguageChangeReachesWindowsMadeBeforeAndAfterIt)
{
    using shell::Form;
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::TFMekanoreFirmWare main(10, dir.path(), ui);
    createWindows(main);
    QDialog* before = main.form(Form::FProfinetFileName);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(main.madeForm(Form::FBootTCP), nullptr);

    state::LangStrings& texts = main.state().Lang_Strings;
    for (int n = 0; n < state::LangStrings::Num_Lang_Strings; ++n) texts.set(n, QStringLiteral("Neu %1").arg(n));
    main.Change_Language();
    EXPECT_EQ(before->windowTitle(), "Neu 188");

    EXPECT_EQ(main.form(Form::FBootTCP)->windowTitle(), "Neu 70");
    auto* meterBus = qobject_cast<editors::mbus::TFMeter_Bus*>(main.form(Form::FMeter_Bus));
    ASSERT_NE(meterBus, nullptr);
    EXPECT_EQ(meterBus->windowTitle(), "Neu 743");
    EXPECT_EQ(main.madeForm(Form::FNewIDNode), meterBus->FNewIDNode);
    EXPECT_EQ(meterBus->FNewIDNode->windowTitle(), "Neu 800");
    EXPECT_EQ(meterBus->FSNMP_Trap_Access_MBus->windowTitle(), state::LangStrings::builtIn(1900));
    EXPECT_FALSE(main.form(Form::FDMXDefVal)->windowTitle().startsWith("Neu"));
    EXPECT_EQ(texts[70], "Neu 70");  // making them leaves the table in use as it was

    // A second change reaches the windows made since the first.
    texts.set(70, "Zweite");
    main.Change_Language();
    EXPECT_EQ(main.form(Form::FBootTCP)->windowTitle(), "Zweite");
}

// The dialog that is modal while `step` runs, closed at once.
QWidget* modalDuring(shell::TFMekanoreFirmWare& main, shell::Step step)
{
    QWidget* seen = nullptr;
    QTimer::singleShot(0, &main, [&] {
        seen = QApplication::activeModalWidget();
        if (seen) static_cast<QDialog*>(seen)->reject();
    });
    main.click(step);
    return seen;
}

// The program's windows for a product, with the project "Demo" open.
struct WithProject {
    explicit WithProject(int product) : main(product, dir.path(), ui)
    {
        createWindows(main);
        QDir().mkpath(dir.path() + "/PROJECTS/Demo");
        shell::openProject(main.state(), "Demo");
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::TFMekanoreFirmWare main;
};

TEST(Program, StepsOpenTheirWindows)
{
    WithProject p(3004);
    shell::TFMekanoreFirmWare& main = p.main;
    EXPECT_EQ(modalDuring(main, shell::Step::ModM_SetAccess), main.form(shell::Form::FSetAccess));
    EXPECT_EQ(modalDuring(main, shell::Step::Prm_Gen), main.form(shell::Form::FParGen));
    EXPECT_EQ(modalDuring(main, shell::Step::PROFINET_XML), main.form(shell::Form::FProfinetFileName));
    EXPECT_EQ(modalDuring(main, shell::Step::Info), main.form(shell::Form::FAbout));
}

// Every window of the configurator, made for a CANopen product (every window is made, the M-Bus and
// scan windows' own dialogs too), with whether it has a Cancel button: 35 windows in all, every one but
// the about box, the advanced functions (they close with OK), the scan window (by its close box alone)
// and the main window (by its own button).
struct EveryWindow : WithProject {
    struct Entry {
        QWidget* window;
        bool hasCancel;
    };
    EveryWindow() : WithProject(8)
    {
        using shell::Form;
        auto* scan = qobject_cast<mbus::TFScanDecode*>(main.form(Form::FScanDecode));
        auto* meterBus = qobject_cast<editors::mbus::TFMeter_Bus*>(main.form(Form::FMeter_Bus));
        if (!scan || !meterBus) return;
        const Form withoutCancel[] = {Form::FAbout, Form::FAdvanceFunctions, Form::FScanDecode};
        windows = {{&main, false},
                   {scan->FInsertKeyWireless, true},
                   {scan->FScanModbusStart, true},
                   {scan->FModbusStartAdd_SD, true},
                   {meterBus->FSNMP_Trap_Access_MBus, true}};
        for (int f = 0; f < shell::kFormCount; ++f)
            if (QDialog* d = main.form(Form(f)))
                windows.push_back({d, std::ranges::find(withoutCancel, Form(f)) == std::end(withoutCancel)});
    }
    std::vector<Entry> windows;
};

TEST(Program, EscapeClosesTheWindowsWithACancelButtonAndNoOther)
{
    EveryWindow all;
    EXPECT_EQ(all.windows.size(), 35u);
    for (const auto& [window, closes] : all.windows) {
        const char* name = window->metaObject()->className();
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog) dialog->setResult(-1);
        ASSERT_TRUE(testing_support::showActive(*window)) << name;
        testing_support::press(Qt::Key_Escape, QStringLiteral("\x1b"));
        EXPECT_EQ(window->isVisible(), !closes) << name;
        if (dialog) {
            EXPECT_EQ(dialog->result(), closes ? QDialog::Rejected : -1) << name;
        }
        window->hide();
    }
}

// Answers no ping: a window's Ping pressed by mistake sends nothing.
class SilentPinger : public platform::Pinger {
public:
    platform::EchoResult echo(const QString& host, const QByteArray&, int) override
    {
        hosts << host;
        return {};
    }
    QStringList hosts;
};

// The names of the buttons of a window clicked while it lives.
struct Clicks : QObject {
    explicit Clicks(QWidget& window)
    {
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->window() == &window)
                connect(b, &QAbstractButton::clicked, this, [this, b] { names << nameOf(*b); });
    }
    static QString nameOf(const QAbstractButton& b) { return b.objectName().isEmpty() ? b.text() : b.objectName(); }
    QStringList names;
};

// Runs `visit` on each control of the window that the keyboard reaches, on every page of its tabs
// (each shown in turn), push buttons aside.
template <class Visit>
void forEachKeyControl(QWidget& window, Visit visit)
{
    std::vector<QWidget*> seen;
    const auto visitShown = [&] {
        for (QWidget* c : window.findChildren<QWidget*>())
            if (c->window() == &window && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
                !c->focusProxy() && !qobject_cast<QPushButton*>(c) && std::ranges::find(seen, c) == seen.end()) {
                seen.push_back(c);
                visit(c);
            }
    };
    visitShown();
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            visitShown();
        }
}

void pressEnter(Qt::Key key)
{
    testing_support::press(key, QStringLiteral("\r"), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

// Enter presses the push button that has the focus and no other. In each edit, combo box, check box,
// list, tab bar and grid of every window it presses no button (Enter in the new project's name does
// what OK does: with no name, its error); on a window's focused Cancel it closes the window, and on
// the OK of the windows that close with it (Open Configuration and About open with the focus there)
// it presses OK.
TEST(Program, EnterPressesOnlyTheFocusedButton)
{
    using shell::Form;
    EveryWindow all;
    ASSERT_EQ(all.windows.size(), 35u);
    SilentPinger pinger;
    static_cast<compiler::TFBootTCP*>(all.main.form(Form::FBootTCP))->setPinger(&pinger);
    const std::pair<Form, const char*> opensOnOk[] = {
        {Form::FOpenConf, "Btn_OK"}, {Form::FAbout, "LbButton1"}, {Form::FSoftOptions, "Btn_OK"}};
    for (const auto& [form, ok] : opensOnOk) {
        QDialog* d = all.main.form(form);
        ASSERT_TRUE(testing_support::showActive(*d)) << ok;
        auto* button = d->findChild<QPushButton*>(QString::fromLatin1(ok));
        ASSERT_NE(button, nullptr) << ok;
        button->setFocus(Qt::TabFocusReason);  // where the window does not open on it
        const Clicks clicks(*d);
        pressEnter(Qt::Key_Return);
        EXPECT_EQ(clicks.names.join(' ').toStdString(), ok);
        d->hide();
    }
    testing_support::ScriptedUi& ui = all.ui;
    for (const auto& [window, hasCancel] : all.windows) {
        const char* name = window->metaObject()->className();
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog) dialog->setResult(-1);
        ASSERT_TRUE(testing_support::showActive(*window)) << name;
        Clicks clicks(*window);
        forEachKeyControl(*window, [&](QWidget* control) {
            const std::string where = std::string(name) + " " + control->objectName().toStdString() + " " +
                                      control->metaObject()->className();
            control->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), control) << where;
            const bool newName = control->objectName() == "E_New_Proj";
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                const qsizetype errors = ui.errors().size();
                pressEnter(key);
                EXPECT_EQ(ui.errors().size(), errors + (newName ? 1 : 0))
                    << where << ": " << ui.texts().join('|').toStdString();
            }
            EXPECT_TRUE(clicks.names.isEmpty()) << where << ": " << clicks.names.join(' ').toStdString();
            EXPECT_TRUE(window->isVisible()) << where;
        });
        QAbstractButton* cancel = hasCancel ? platform::cancelButton(window) : nullptr;
        EXPECT_EQ(cancel != nullptr, hasCancel) << name;
        if (cancel) {
            cancel->setFocus(Qt::TabFocusReason);
            clicks.names.clear();
            pressEnter(Qt::Key_Enter);
            EXPECT_EQ(clicks.names.join(' ').toStdString(), Clicks::nameOf(*cancel).toStdString()) << name;
            EXPECT_FALSE(window->isVisible()) << name;
            EXPECT_EQ(dialog->result(), QDialog::Rejected) << name;
        }
        window->hide();
    }
    EXPECT_TRUE(pinger.hosts.isEmpty());
}

TEST(Program, PgnStepsOpenTheirWindows)
{
    const struct {
        int product;
        shell::Step step;
        shell::Form form;
    } cases[] = {
        {6, shell::Step::J1939_Rec_Frame, shell::Form::FReceiveJ1939},
        {14, shell::Step::J1939_Send_Frame, shell::Form::FTransmitJ1939},
        {32, shell::Step::J1939_Rec_Frame, shell::Form::FReceiveJ1939},
        {7, shell::Step::NMEA_Rec_Frame, shell::Form::FReceiveNMEA},
        {28, shell::Step::NMEA_Send_Frame, shell::Form::FTransmitNMEA},
    };
    for (const auto& c : cases) {
        WithProject p(c.product);
        shell::TFMekanoreFirmWare& main = p.main;
        EXPECT_EQ(modalDuring(main, c.step), main.form(c.form)) << c.product;
    }
}

TEST(Program, CanStepsOpenTheirWindows)
{
    using shell::Form;
    using shell::Step;
    const std::pair<Step, Form> steps[] = {{Step::CAN_Rec_Frame, Form::FCAN_Rec_Frames},
                                           {Step::CAN_Send_Frame, Form::FCAN_Send_Frame},
                                           {Step::CAN_Rec_Info, Form::F_Rec_Info},
                                           {Step::CAN_Send_Info, Form::F_Sen_Info}};
    for (int product : {0, 15, 27, 34}) {
        WithProject p(product);
        shell::TFMekanoreFirmWare& main = p.main;
        testing_support::ScriptedUi& ui = p.ui;
        for (const auto& [step, form] : steps) {
            ASSERT_NE(main.form(form), nullptr) << product;
            EXPECT_EQ(modalDuring(main, step), main.form(form)) << product << " step " << int(step);
        }
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.texts().join('|').toStdString();
    }
}

TEST(Program, CanopenStepsOpenTheirWindows)
{
    using shell::Form;
    using shell::Step;
    for (int product : {8, 24, 33}) {
        WithProject p(product);
        shell::TFMekanoreFirmWare& main = p.main;
        EXPECT_EQ(modalDuring(main, Step::SDO_Server_CANopen), main.form(Form::FSet_SDO_Server_Access)) << product;
        EXPECT_EQ(modalDuring(main, Step::SDO_Client_CANopen), main.form(Form::FSet_SDO_Client_Access)) << product;
        EXPECT_EQ(modalDuring(main, Step::PDO_CANopen), main.form(Form::FSet_PDO_Access)) << product;
        EXPECT_TRUE(main.hasStepAction(Step::CANopen_EDS)) << product;
        if (product == 24) continue;
        EXPECT_EQ(modalDuring(main, Step::NodeGuard_CANopen), main.form(Form::FNodeGuard)) << product;
        EXPECT_EQ(modalDuring(main, Step::ReStart_Devices_CANopen), main.form(Form::FReStart_Devices)) << product;
    }
}

TEST(Program, DeviceNetStepsOpenTheirWindows)
{
    WithProject p(1);
    shell::TFMekanoreFirmWare& main = p.main;
    EXPECT_EQ(modalDuring(main, shell::Step::DNet_Net), main.form(shell::Form::FDNet));
    EXPECT_EQ(modalDuring(main, shell::Step::DNet_Offset), main.form(shell::Form::FDefOffset));
}

TEST(Program, ScanAndDecodeOpensTheScanWindow)
{
    for (auto [product, code] : {std::pair{10, 11}, {21, 20}}) {
        SCOPED_TRACE(product);
        WithProject p(product);
        auto* scan = qobject_cast<mbus::TFScanDecode*>(modalDuring(p.main, shell::Step::ScanDecode));
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->XML_Code_Dev, code);
        EXPECT_EQ(scan->FileName_MBus, p.main.state().files.FileName_M_Bus);
        EXPECT_EQ(scan->Form_Type, 0);
        EXPECT_FALSE(scan->CB_ScanMethod->isVisibleTo(scan));
        EXPECT_EQ(scan->formStyle(), 1);
    }
}

TEST(Program, ProfibusGsdStepWithoutParGen)
{
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::TFMekanoreFirmWare main(3, dir.path(), ui);
    createWindows(main);
    EXPECT_TRUE(main.hasStepAction(shell::Step::PROFIBUS_GSD));
    QDir().mkpath(dir.path() + "/PROJECTS/Demo");
    shell::openProject(main.state(), "Demo");
    ui.clear();
    main.click(shell::Step::PROFIBUS_GSD);
    EXPECT_EQ(ui.errors(), QStringList{"Error! Please set the Set Communication Parameter before to create the GSD file"});
}

TEST(Program, AgentProductsGetTheSnmpEditorAndMib)
{
    for (int product : {30, 16, 33}) {  // 16 and 33: families whose tables are not built yet
        SCOPED_TRACE(product);
        WithProject p(product);
        shell::TFMekanoreFirmWare& main = p.main;
        testing_support::ScriptedUi& ui = p.ui;
        EXPECT_EQ(modalDuring(main, shell::Step::SNMP_Trap), main.form(shell::Form::FSNMP_Trap_Access));
        ASSERT_TRUE(main.hasStepAction(shell::Step::SNMP_MIB));
        ui.fileRequests.clear();
        main.click(shell::Step::SNMP_MIB);  // the save dialog, cancelled by the script
        ASSERT_EQ(ui.fileRequests.size(), 1u);
        EXPECT_EQ(ui.fileRequests[0].folder, main.state().Project_Path);
    }
}

struct ProgramRun {
    int exitCode = -1;
    QByteArray errors;
};

// Starts a copy of the program in `folder` and lets it end as soon as its window is shown.
ProgramRun runProgram(const QString& folder, const QByteArray& productIndex)
{
    const QString program = folder + "/Mekanor_PROFINET_CAN";
    QFile::copy(QStringLiteral(MEKANOR_OUT_DIR) + "/Mekanor_PROFINET_CAN", program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MEKANOR_EXIT_WHEN_SHOWN", "1");
    env.insert("PRODUCT_INDEX", QString::fromLatin1(productIndex));
    p.setProcessEnvironment(env);
    p.start(program, {});
    ProgramRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.errors = p.readAllStandardError();
    return r;
}

TEST(Program, StartsAndCreatesItsFoldersBesideItself)
{
    if (!QFileInfo::exists(QStringLiteral(MEKANOR_OUT_DIR) + "/Mekanor_PROFINET_CAN")) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const ProgramRun r = runProgram(dir.path(), "4");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    for (const char* f : {"MASTER", "PROJECTS", "LANGUAGE"}) EXPECT_TRUE(QFileInfo(dir.path() + "/" + f).isDir()) << f;
}

TEST(Program, RefusedProductIndexIsReported)
{
    if (!QFileInfo::exists(QStringLiteral(MEKANOR_OUT_DIR) + "/Mekanor_PROFINET_CAN")) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const ProgramRun r = runProgram(dir.path(), "99");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains("PRODUCT_INDEX=99 is not a product")) << r.errors.toStdString();
}

} // namespace
