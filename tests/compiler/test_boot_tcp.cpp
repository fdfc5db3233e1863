// The update dialog driven through its handlers, with a scripted echo, clock and program start.
#include "compiler/ui/boot_tcp.h"
#include "compiler/ui/update_device.h"
#include "tests/compiler/project_fixture.h"
#include "tests/support/mouse.h"
#include "tests/support/window_keys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <deque>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace compiler;
using namespace compiler_test;

namespace {
// Answers from a script; every request moves the clock on by the time it would have taken.
class ScriptedPinger : public platform::Pinger {
public:
    std::deque<platform::EchoStatus> script;  // when it runs out: no reply
    // Milliseconds of pretended time, which the dialog reads as its own clock through setClock.
    qint64 clock = 0;
    int requests = 0;
    QStringList hosts;

    // Takes the next status off the script, or NoReply once it is empty. A reply carries as many
    // bytes as the payload, and an error carries a reason that must not turn up in the dialog.
    platform::EchoResult echo(const QString& host, const QByteArray& payload, int timeoutMs) override
    {
        ++requests;
        hosts << host;
        platform::EchoResult r;
        r.status = script.empty() ? platform::EchoStatus::NoReply : script.front();
        if (!script.empty()) script.pop_front();
        r.bytes = r.status == platform::EchoStatus::Reply ? int(payload.size()) : 0;
        if (r.status == platform::EchoStatus::Error) r.error = "no such host";
        // Silence costs the whole timeout, other outcomes 1 ms: two replies leave the clock at 2,
        // while repeated silence carries it past 10 s without a real wait.
        clock += r.status == platform::EchoStatus::NoReply ? timeoutMs : 1;
        return r;
    }
};

struct Started {
    QString program;
    QStringList arguments;
};

// The dialog on top of a project, prepared through FormShow but not yet visible on screen. The
// pinger, the clock and the starter are replaced first, so no packet is sent and no program runs
// unless a test sets a starter of its own.
struct DialogFixture : ProjectFixture {
    explicit DialogFixture(int product = 3004, const char* lastAddress = "127.0.0.1")
        : ProjectFixture(product), dialog(state)
    {
        // Set before FormShow, which fills the four address edits from it.
        state.Last_IP_Address = lastAddress;
        dialog.setPinger(&pinger);
        dialog.setClock([this] { return pinger.clock; });
        dialog.setStarter([this](const QString& program, const QStringList& arguments, const QString&) {
            started.push_back({program, arguments});
            platform::StartResult r;
            r.outcome = platform::StartOutcome::Finished;
            return r;
        });
        dialog.FormShow();
    }

    // Brings the dialog to the state Next asks for. An answered ping takes two replies, and the
    // script is replaced, so leftovers of an earlier one do not count.
    void pingOk()
    {
        pinger.script = {platform::EchoStatus::Reply, platform::EchoStatus::Reply};
        dialog.LbButton1Click();
    }

    // The job file Execute wrote, parsed.
    bool job(pugi::xml_document& doc) const
    {
        QFile file(state.Exe_Folder + "/Ferrolift.xml");
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        // load_buffer copies the bytes, so doc stays valid after the local array is gone.
        return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }

    // Declared before the dialog, which is given a pointer to it, so the pinger outlives the
    // dialog.
    ScriptedPinger pinger;
    TFBootTCP dialog;
    std::vector<Started> started;
};
} // namespace

TEST(BootTcp, ShowFillsTheAddressFromTheLastOne)
{
    DialogFixture f;
    EXPECT_EQ(f.dialog.E_IP1->text(), "127");
    EXPECT_EQ(f.dialog.E_IP4->text(), "1");
    EXPECT_EQ(f.dialog.L_IP_Address->text(), f.state.Lang_Strings[71] + "SWQLT417");
    EXPECT_TRUE(f.dialog.CB_Firmware->isChecked());

    f.state.Last_IP_Address = "10.0.0.300";  // not an address: the edits keep what they hold
    f.dialog.FormShow();
    EXPECT_EQ(f.dialog.E_IP4->text(), "1");
}

// Each outcome shows its text alone in its colour: the answered ping after two replies, silence
// after 10 s, an error (the system's reason is not shown).
TEST(BootTcp, PingShowsOneTextPerOutcome)
{
    // The clock bounds show when the ping gives up: an answer after two requests of 1 ms, an error
    // after the first, and silence once more than 10000 ms have passed. The 400 ms above that
    // leave room for the last request's timeout.
    const struct {
        std::deque<platform::EchoStatus> script;
        int slot;
        const char* colour;
        bool answered;
        qint64 clockLow, clockHigh;
    } cases[] = {
        {{platform::EchoStatus::Reply, platform::EchoStatus::Reply}, 82, "rgb(0, 128, 0)", true, 2, 2},
        {{}, 83, "rgb(255, 0, 0)", false, 10001, 10400},
        {{platform::EchoStatus::Error}, 84, "rgb(255, 0, 0)", false, 1, 1},
    };
    for (const auto& c : cases) {
        DialogFixture f;
        f.pinger.script = c.script;
        f.dialog.LbButton1Click();
        EXPECT_EQ(f.dialog.Esegui_Ping, c.answered) << c.slot;
        EXPECT_EQ(f.dialog.LPing->text(), f.state.Lang_Strings[c.slot]);
        EXPECT_EQ(f.dialog.LPing->styleSheet(), QStringLiteral("color: %1").arg(c.colour)) << c.slot;
        EXPECT_TRUE(f.dialog.LPing->toolTip().isEmpty()) << c.slot;
        EXPECT_GE(f.pinger.clock, c.clockLow) << c.slot;
        EXPECT_LE(f.pinger.clock, c.clockHigh) << c.slot;
        EXPECT_EQ(f.pinger.hosts[0], "127.0.0.1");
    }
    EXPECT_EQ(QString("Device Not Found!"), DialogFixture().state.Lang_Strings[83]);
}

// The owner sits in the screen's corner with its centre near (100, 50), so a dialog centred on its
// owner instead of the screen would miss the expected point.
TEST(BootTcp, OpensCentredOnTheScreen)
{
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    DialogFixture f;
    // Passing the window flags keeps the dialog a top-level window; setParent without them would
    // turn it into a child embedded in the owner.
    f.dialog.setParent(&owner, f.dialog.windowFlags());
    f.dialog.show();
    const QScreen* screen = f.dialog.screen();
    ASSERT_TRUE(screen);
    EXPECT_LE((f.dialog.frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 4);
    f.dialog.hide();
    f.dialog.setParent(nullptr);
}

// Next is tried twice: before a ping it reports slot 85 and stays on the address page, after an
// answered one it swaps the pages and saves the address.
TEST(BootTcp, NextNeedsAnAnsweredPing)
{
    DialogFixture f;
    f.dialog.LbButton2Click();
    ASSERT_EQ(f.ui.errors().size(), 1);
    EXPECT_EQ(f.ui.errors()[0], f.state.Lang_Strings[85]);
    // isVisibleTo asks whether the widget would show if the dialog were shown, so the page can be
    // checked without opening the dialog.
    EXPECT_FALSE(f.dialog.CB_Firmware->isVisibleTo(&f.dialog));

    f.pingOk();
    // Emptied so that the value found afterwards can only come from Next.
    f.state.Last_IP_Address.clear();
    f.dialog.LbButton2Click();
    EXPECT_EQ(f.ui.errors().size(), 1);
    EXPECT_TRUE(f.dialog.CB_Firmware->isVisibleTo(&f.dialog));
    EXPECT_FALSE(f.dialog.E_IP1->isVisibleTo(&f.dialog));
    EXPECT_EQ(f.state.Last_IP_Address, "127.0.0.1");
}

TEST(BootTcp, NextAndExecuteTakeTheAddressAsTyped)
{
    // Only the ping gates the options page; what was typed after it goes into the job as it stands.
    DialogFixture f;
    f.pingOk();
    f.dialog.E_IP4->setText("256");
    f.dialog.LbButton2Click();
    f.dialog.LbButton4Click();
    EXPECT_TRUE(f.ui.errors().isEmpty()) << f.ui.errors().join('\n').toStdString();
    EXPECT_EQ(f.state.Last_IP_Address, "127.0.0.256");
    ASSERT_EQ(f.started.size(), 1u);
    pugi::xml_document doc;
    ASSERT_TRUE(f.job(doc));
    EXPECT_STREQ(doc.first_child().child("IP_Address_Dev").text().get(), "127.0.0.256");
}

// Each edit selects its text as it takes the focus (the first as the dialog opens, the others by
// "."), so what is typed or pasted replaces the "0" or the part of the saved address; the ping, the
// settings and the job take that address read in decimal.
TEST(BootTcp, TheAddressTypedOrPastedIsReadInDecimalEverywhere)
{
    // The pasted parts have leading zeros: 010 must come out as 10, where an octal reading would
    // give 8. The edits keep 010 as pasted, and the conversion shows in the host pinged, the saved
    // address and the job.
    const struct {
        const char* saved;
        bool pasted;
        QStringList parts;
        const char* address;
    } cases[] = {
        {"", false, {"10", "1", "2", "3"}, "10.1.2.3"},
        {"127.0.0.1", false, {"10", "1", "2", "3"}, "10.1.2.3"},
        {"", true, {"010", "001", "002", "003"}, "10.1.2.3"},
    };
    for (const auto& c : cases) {
        DialogFixture f(3004, c.saved);
        ASSERT_TRUE(testing_support::showActive(f.dialog));
        for (int i = 0; i < 4; ++i) {
            if (c.pasted) {
                QGuiApplication::clipboard()->setText(c.parts[i]);
                testing_support::press(Qt::Key_V, {}, Qt::ControlModifier);
            } else {
                testing_support::type(c.parts[i]);
            }
            // The dot moves the focus to the next edit and selects its text; after the fourth part
            // there is no next edit, so none is sent.
            if (i < 3) testing_support::type(".");
        }
        EXPECT_EQ((QStringList{f.dialog.E_IP1->text(), f.dialog.E_IP2->text(), f.dialog.E_IP3->text(), f.dialog.E_IP4->text()}),
                  c.parts) << c.saved;
        f.pingOk();
        EXPECT_EQ(f.pinger.hosts.last(), c.address);
        f.dialog.LbButton2Click();
        EXPECT_EQ(f.state.Last_IP_Address, c.address);
        f.dialog.LbButton4Click();
        pugi::xml_document doc;
        ASSERT_TRUE(f.job(doc));
        EXPECT_STREQ(doc.first_child().child("IP_Address_Dev").text().get(), c.address);
        f.dialog.hide();
    }
}

// Escape stands for Cancel: it closes the address page and does nothing on the options page, which
// only Execute and the close box leave.
TEST(BootTcp, EscapeClosesOnlyTheAddressPage)
{
    for (const bool optionsPage : {false, true}) {
        DialogFixture f;
        ASSERT_TRUE(testing_support::showActive(f.dialog));
        if (optionsPage) {
            f.pingOk();
            f.dialog.LbButton2Click();
        }
        // Neither Rejected (0) nor Accepted (1), so on the options page an unchanged -1 proves
        // that Escape did not finish the dialog.
        f.dialog.setResult(-1);
        testing_support::press(Qt::Key_Escape);
        EXPECT_EQ(f.dialog.isVisible(), optionsPage);
        EXPECT_EQ(f.dialog.result(), optionsPage ? -1 : QDialog::Rejected);
        f.dialog.hide();
    }
}

TEST(BootTcp, DotMovesToTheNextField)
{
    DialogFixture f;
    f.dialog.show();
    f.dialog.E_IP1->setFocus();
    f.dialog.E_IP1->setText("12");
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, ".");
    // Sent straight to the edit, so the test does not depend on the window being active;
    // focusWidget likewise returns the dialog's own focus child, active or not.
    QCoreApplication::sendEvent(f.dialog.E_IP1, &dot);
    EXPECT_EQ(f.dialog.E_IP1->text(), "12");
    EXPECT_EQ(f.dialog.focusWidget(), f.dialog.E_IP2);
    // The fourth box takes the "." as any other key.
    f.dialog.E_IP3->setFocus();
    QCoreApplication::sendEvent(f.dialog.E_IP3, &dot);
    EXPECT_EQ(f.dialog.focusWidget(), f.dialog.E_IP4);
    f.dialog.E_IP4->setText("5");
    QCoreApplication::sendEvent(f.dialog.E_IP4, &dot);
    EXPECT_EQ(f.dialog.E_IP4->text(), "5.");
    EXPECT_EQ(f.dialog.focusWidget(), f.dialog.E_IP4);
    f.dialog.hide();
}

TEST(BootTcp, ExecuteWritesTheJobAndStartsTheUpdater)
{
    DialogFixture f;
    f.pingOk();
    f.dialog.LbButton2Click();
    f.dialog.CB_Read_Firm->setChecked(false);
    f.dialog.LbButton4Click();
    EXPECT_TRUE(f.ui.errors().isEmpty()) << f.ui.errors().join('\n').toStdString();
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.started[0].program, f.state.Exe_Folder + "/Ferrolift_Solvanta");
    EXPECT_TRUE(f.started[0].arguments.isEmpty());

    pugi::xml_document doc;
    ASSERT_TRUE(f.job(doc));
    const pugi::xml_node root = doc.first_child();
    EXPECT_STREQ(root.child("IP_Address_Dev").text().get(), "127.0.0.1");
    const pugi::xml_node first = root.child("Operations").first_child();
    EXPECT_STREQ(first.child("Ope_Read_Back").text().get(), "0");
    const QString bank = f.state.Project_Path + "/bin/bank.bin";
    EXPECT_EQ(QString::fromUtf8(first.next_sibling().next_sibling().child("Ope_FileName").text().get()), bank);
}

// Product 7 has an updater that takes its orders as arguments instead of a job file. The four
// cleared boxes become the four NO, and the test also checks that no Ferrolift.xml is left behind.
TEST(BootTcp, PerModelUpdaterGetsItsCommandLine)
{
    DialogFixture f(7);
    f.pingOk();
    f.dialog.LbButton2Click();
    for (QCheckBox* b : {f.dialog.CB_Firmware, f.dialog.CB_Read_Firm, f.dialog.CB_Conf, f.dialog.CB_Read_Conf})
        b->setChecked(false);
    f.dialog.LbButton4Click();
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.started[0].program, f.state.Exe_Folder + "/TCP_48802_Update");
    EXPECT_EQ(f.started[0].arguments, (QStringList{"127.0.0.1", "2007", "NO", "NO", "NO", "NO",
                                                   f.state.Master_Folder + "/sim48802.sim",
                                                   f.state.Project_Path + "/bin"}));
    EXPECT_FALSE(QFile::exists(f.state.Exe_Folder + "/Ferrolift.xml"));
}

TEST(BootTcp, AnUpdaterThatCannotStartIsReported)
{
    DialogFixture f;
    f.pingOk();
    f.dialog.LbButton2Click();
    // Sets just an error and leaves the outcome at its default, unlike the fixture's starter,
    // which reports Finished.
    f.dialog.setStarter([](const QString&, const QStringList&, const QString&) {
        platform::StartResult r;
        r.error = "No such file";
        return r;
    });
    f.dialog.LbButton4Click();
    ASSERT_EQ(f.ui.errors().size(), 1);
    EXPECT_TRUE(f.ui.errors()[0].contains("Ferrolift_Solvanta"));
}

TEST(BootTcp, ExecuteWaitsForAnUpdaterThatOutlivedTheWait)
{
    DialogFixture f;
    f.pingOk();
    f.dialog.LbButton2Click();
    // Stands for the running updater. The dialog learns of its end by the object's destruction, so
    // deleting it is how the test ends the updater.
    QObject* stillRunning = nullptr;
    int starts = 0;
    f.dialog.setStarter([&](const QString&, const QStringList&, const QString&) {
        ++starts;
        platform::StartResult r;
        r.outcome = platform::StartOutcome::TimedOut;
        r.running = stillRunning = new QObject;
        return r;
    });
    f.dialog.LbButton4Click();
    EXPECT_FALSE(f.dialog.Btn_Update->isEnabled());
    f.dialog.LbButton4Click();  // a second updater on the same device is not started
    EXPECT_EQ(starts, 1);
    delete stillRunning;  // the first updater ends
    EXPECT_TRUE(f.dialog.Btn_Update->isEnabled());
    f.dialog.LbButton4Click();
    EXPECT_EQ(starts, 2);
    // Ends the second updater while the dialog still exists; the second start made a new object.
    delete stillRunning;
}

// Execute lies where Next was: a double click on Next shows the options page and starts nothing; a
// click on Execute after the double-click interval starts the update.
TEST(BootTcp, ADoubleClickOnNextShowsTheOptionsAndStartsNothing)
{
    DialogFixture f;
    ASSERT_TRUE(testing_support::showActive(f.dialog));
    f.pingOk();
    testing_support::Mouse mouse;
    // The point is taken once, while Next is visible, and used again for Execute, which proves
    // that both buttons lie under the same spot.
    const QPoint at = testing_support::Mouse::on(f.dialog.Btn_Next);
    ASSERT_EQ(f.dialog.childAt(f.dialog.mapFromGlobal(at)), f.dialog.Btn_Next);
    mouse.doubleClick(at);
    EXPECT_TRUE(f.dialog.Btn_Update->isVisible());
    EXPECT_FALSE(f.dialog.Btn_Next->isVisible());
    EXPECT_TRUE(f.started.empty());
    EXPECT_FALSE(QFile::exists(f.state.Exe_Folder + "/Ferrolift.xml"));
    ASSERT_EQ(f.dialog.childAt(f.dialog.mapFromGlobal(at)), f.dialog.Btn_Update);
    mouse.click(at);
    EXPECT_EQ(f.started.size(), 1u);
}

// The clicks on the greyed Execute while the updater runs are dropped: when it ends, nothing starts
// another one.
TEST(BootTcp, AClickOnExecuteWhileTheUpdaterRunsStartsNothingAfterwards)
{
    DialogFixture f;
    testing_support::Mouse mouse;
    QPoint at;
    const QString ended = f.state.Exe_Folder + "/updater-ended";
    int runs = 0;
    f.dialog.setStarter([&](const QString&, const QStringList&, const QString&) {
        // The updater runs until the click made meanwhile has come.
        if (++runs == 1) QTimer::singleShot(0, [&] {
            // Runs from the event loop while the starter is still waiting, so the click lands on
            // the greyed Execute.
            mouse.clickQueued(at);
            QTimer::singleShot(100, [&] { QFile(ended).open(QIODevice::WriteOnly); });
        });
        // With sh -c the first argument after the script becomes $0, here the path of the marker
        // file. The zero timer above must fire during this call, so the wait inside has to process
        // events; if it blocked, the file would not be made and the loop would not end.
        return platform::Start_Program("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", ended});
    });
    ASSERT_TRUE(testing_support::showActive(f.dialog));
    f.pingOk();
    f.dialog.LbButton2Click();
    at = testing_support::Mouse::on(f.dialog.Btn_Update);
    mouse.click(at);
    // Gives clicks still queued after the updater's end a chance to arrive; one that got through
    // would raise runs to 2.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.dialog.Btn_Update->isEnabled());
}

// The window manager's close of the update dialog, and of the window under it, while the updater runs
// closes neither; once it has ended the dialog closes as before.
TEST(BootTcp, AWindowManagersCloseWhileTheUpdaterRunsClosesNothing)
{
    DialogFixture f;
    QWidget main;
    main.resize(400, 300);
    testing_support::Mouse mouse;
    const QString ended = f.state.Exe_Folder + "/updater-ended";
    f.dialog.setStarter([&](const QString&, const QStringList&, const QString&) {
        // The updater runs until the closes made meanwhile have come.
        QTimer::singleShot(0, [&] {
            // Both closes are queued while the updater runs, and the marker file that ends it
            // follows 100 ms later, which leaves time for them to be handled first.
            mouse.clickCloseBoxQueued(&f.dialog);
            mouse.clickCloseBoxQueued(&main);
            QTimer::singleShot(100, [&] { QFile(ended).open(QIODevice::WriteOnly); });
        });
        return platform::Start_Program("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", ended});
    });
    ASSERT_TRUE(testing_support::showActive(main));
    ASSERT_TRUE(testing_support::showActive(f.dialog));
    f.pingOk();
    f.dialog.LbButton2Click();
    mouse.click(testing_support::Mouse::on(f.dialog.Btn_Update));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Without the marker the closes may not have been sent, and the visibility checks below would
    // prove nothing.
    ASSERT_TRUE(QFile::exists(ended));
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(f.dialog.Btn_Update->isEnabled());
    mouse.clickCloseBox(&f.dialog);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_TRUE(main.isVisible());
}

TEST(BootTcp, UnparsableParGenStopsExecuteOfAnSnmpProduct)
{
    DialogFixture f(18);
    // The root element is left open. The file is written after FormShow has run, and the whole
    // path from ping to Execute must give one error and no start.
    f.write("ParGen.xml", "<Parametri_Generali>");
    f.pingOk();
    f.dialog.LbButton2Click();
    f.dialog.LbButton4Click();
    EXPECT_EQ(f.ui.errors().size(), 1);
    EXPECT_TRUE(f.started.empty());
}

namespace {
// Counts the calls of exec and returns at once, as the real one would open a modal loop and wait
// for a user.
class CountingDialog : public TFBootTCP {
public:
    using TFBootTCP::TFBootTCP;
    int shown = 0;
    int exec() override
    {
        ++shown;
        return QDialog::Rejected;
    }
};
} // namespace

TEST(UpdateDevice, BuildsWritesThenShowsTheDialog)
{
    ProjectFixture p;
    CountingDialog dialog(p.state);
    EXPECT_TRUE(Update_Device(p.state, dialog));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(p.bank("bank1.bin").size(), 2048);
}

// A ParGen.xml cut off in the middle fails the build, so Update_Device returns false with one
// error, no dialog and no bank.bin.
TEST(UpdateDevice, AFailedBuildDoesNotOpenTheDialog)
{
    ProjectFixture p;
    p.write("ParGen.xml", "<Parametri_Generali><PROFINET_IP1>");
    CountingDialog dialog(p.state);
    EXPECT_FALSE(Update_Device(p.state, dialog));
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(p.ui.errors().size(), 1);
    EXPECT_FALSE(p.bankExists("bank.bin"));
}
