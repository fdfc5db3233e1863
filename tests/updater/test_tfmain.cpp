/*
 * Drives the updater window TFmain with job files written to a temporary folder and a ScriptedUi
 * that records the messages it would show. Building the window reads the job and sets the caption
 * and status lines; showing it starts a timer of about 100 ms that creates the worker UDP_Update;
 * closing it stops both and runs a fixed series of waits through closePause. The tests look at
 * each of these stages, so whether UDP_Update exists tells if an update was started. Two tests
 * also cover image folders that another build left unfinished or is still writing.
 */
#include "common/file.h"
#include "job_fixtures.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/set_wait.h"
#include "updater/ui/tfmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace updater;
using testing_support::ScriptedUi;

namespace {

// The bytes reach the disk when f is destroyed on return, so the file is complete by the time a
// window reads it.
QString writeJob(const QTemporaryDir& dir, const QString& name, const QByteArray& xml)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    return f.fileName();
}

// The device address is a loopback one, so a worker started by a test sends to this machine. The
// extra keys come first; ops may be empty for the PLC read-back or carry a chip section after the
// root's list.
QByteArray job(const QByteArray& extra, const QByteArray& ops)
{
    return "<Ferrolift>" + extra
           + "<IP_Address_Dev>127.0.0.32</IP_Address_Dev><Application_Port>5000</Application_Port>"
             "<Boot_Port>2008</Boot_Port><Boot_Port_Sec>2007</Boot_Port_Sec><Address_Protection>0x78000</Address_Protection>"
             "<Protections><Protection>0x78</Protection></Protections>"
           + ops + "</Ferrolift>";
}

// One operation of bank type 2, whose image does not exist: reading the job does not need the
// file, so the window still gets a valid job.
QByteArray bankOps()
{
    return "<Operations>"
           + updater_tests::operationXml({"", "/nonexistent/bank.bin", "0x68000", "2", "0", "0", "0", "0", "1"})
           + "</Operations>";
}

// A label draws its text in the WindowText role, so this is the colour the user sees.
QColor colourOf(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

// Keeps handling events until the time is up, so that timers can fire; a single call of
// processEvents may return at once when nothing is queued.
void processFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(TFmain, ProjectOnlyJobShowsFirmwareNotUsed)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain w(ui, {writeJob(dir, "job.xml", job("<Title>My Title</Title>", bankOps()))}, dir.path(), {});
    ASSERT_TRUE(w.jobRead());
    EXPECT_EQ(w.windowTitle(), "My Title");
    EXPECT_EQ(w.LInit->text(), "Waiting...");
    // The job's only operation is for bank type 2, which belongs to the project line, so the
    // firmware line is grey from the start.
    EXPECT_EQ(w.LFirm->text(), "Not Used");
    EXPECT_EQ(colourOf(w.LFirm), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(w.LProj->text(), "Waiting...");
    EXPECT_EQ(colourOf(w.LProj), QColor(0, 0, 0));
    EXPECT_EQ(w.L_Ver->text(), "Ver. 1.807");
    EXPECT_EQ(w.size(), QSize(401, 161));
    // Building the window creates no worker; that has to wait until it is shown.
    EXPECT_FALSE(w.UDP_Update);
}

TEST(TFmain, CaptionDefaultsAndSpecialModes)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain plain(ui, {writeJob(dir, "a.xml", job({}, bankOps()))}, dir.path(), {});
    EXPECT_EQ(plain.windowTitle(), "Velmor - Ferrolift Tool");

    // This job has no Operations at all: the read-back mode supplies the operation, and it counts
    // for the project line.
    TFmain plc(ui, {writeJob(dir, "b.xml", job("<Read_Back_PLC_Bank>1</Read_Back_PLC_Bank>", {}))}, dir.path(), {});
    EXPECT_EQ(plc.LFirm->text(), "Not Used");
    EXPECT_EQ(plc.LProj->text(), "Waiting...");

    // The root's empty Operations must stay, since a job without that element fails. The operation
    // inside the chip section counts for neither status line, so both read "Not Used".
    const QByteArray chip = "<Operations/><STM32><Address_Protection>0x08020000</Address_Protection>" + bankOps()
                            + "</STM32>";
    TFmain chipOnly(ui, {writeJob(dir, "c.xml", job({}, chip))}, dir.path(), {});
    EXPECT_EQ(chipOnly.LFirm->text(), "Not Used");
    EXPECT_EQ(chipOnly.LProj->text(), "Not Used");
    // All three windows share this ui, so one check covers them.
    EXPECT_TRUE(ui.shown.empty());
}

TEST(TFmain, ArgumentWinsOverTheJobBesideTheProgram)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    // This is the name looked for in the program's folder when no argument is given.
    writeJob(dir, "Ferrolift.xml", job("<Title>Beside</Title>", bankOps()));
    const QString other = writeJob(dir, "other.xml", job("<Title>Other</Title>", bankOps()));
    EXPECT_EQ(TFmain(ui, {other}, dir.path(), {}).windowTitle(), "Other");
    EXPECT_EQ(TFmain(ui, {}, dir.path(), {}).windowTitle(), "Beside");
}

TEST(TFmain, UnreadableJobShowsAnErrorAndStartsNothing)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    QByteArray broken = job({}, bankOps());
    // Removes a mandatory key, so the job is there but cannot be read, unlike in
    // MissingJobEndsQuietly.
    broken.replace("<Application_Port>5000</Application_Port>", "");
    TFmain w(ui, {writeJob(dir, "job.xml", broken)}, dir.path(), {});
    EXPECT_FALSE(w.jobRead());
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].contains("Application_Port"));
    w.show();
    // 200 ms is well past the start delay of about 100 ms, so a worker that was going to start
    // would exist by now.
    processFor(200);
    EXPECT_FALSE(w.UDP_Update);
}

// Images of a set a build could not place whole: the updater names the file with the system's reason
// and flashes none of the job; once the set can be completed it is, before the updater starts.
TEST(TFmain, ImagesOfASetNotPlacedWholeAreNotFlashed)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString bin = dir.filePath("bin"), bank = bin + "/bank.bin", bank1 = bin + "/bank1.bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    // Places a first whole set, so that there are old files for the second one to replace.
    ASSERT_TRUE(common::replaceFilesInPlace(bin, {{"bank.bin", "old"}, {"bank1.bin", "old 1"}}));
    // A folder in the later file's place stops its rename once the set is committed, for root too.
    EXPECT_FALSE(common::replaceFilesInPlace(bin, {{"bank.bin", "new"}, {"bank1.bin", "new 1"}}, nullptr,
                                             [&](common::InPlaceStage s) {
                                                 // The callback is called with a stage and acts only
                                                 // on the commit: from then on the new set counts,
                                                 // but its files are not all in place yet.
                                                 if (s != common::InPlaceStage::Committed) return;
                                                 // Moves the old file aside instead of deleting it,
                                                 // so it can be put back before the second try. A
                                                 // failed ASSERT in here leaves only the lambda, not
                                                 // the test.
                                                 ASSERT_TRUE(QFile::rename(bank1, bank1 + ".aside"));
                                                 ASSERT_TRUE(QDir().mkdir(bank1));
                                             }));
    const QByteArray ops = "<Operations>" + updater_tests::operationXml({"", bank, "0x68000", "2", "0", "0", "0", "0", "1"}) +
                           updater_tests::operationXml({"", bank1, "0x07000", "2", "0", "0", "0", "0", "1"}) + "</Operations>";
    const QString path = writeJob(dir, "job.xml", job({}, ops));
    {
        // The inner block destroys this window before the folder is repaired, so the second window
        // starts afresh.
        TFmain w(ui, {path}, dir.path(), {});
        EXPECT_FALSE(w.jobRead());
        // Only the image that could not be placed is named, followed by the system's own reason.
        EXPECT_EQ(ui.errors(), QStringList{bank1 + " cannot be replaced: Is a directory"});
    }
    // Clears the way for the rename that failed; the old image goes back, so only the pending set
    // can bring the new contents.
    ASSERT_TRUE(QDir().rmdir(bank1));
    ASSERT_TRUE(QFile::rename(bank1 + ".aside", bank1));
    ui.clear();
    TFmain w(ui, {path}, dir.path(), {});
    EXPECT_TRUE(w.jobRead());
    EXPECT_TRUE(ui.shown.empty());
    QFile first(bank), second(bank1);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    // "new" and "new 1" joined: both images come from the second set, although nothing but opening
    // the window happened since the repair.
    EXPECT_EQ(first.readAll() + second.readAll(), "newnew 1");
    // Hidden entries are listed too, so a helper file left over from the replacement would show up
    // here.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), (QStringList{"bank.bin", "bank1.bin"}));
}

// The images of a build another program is writing longer than the wait: the updater says so and
// flashes none of the job; once that build is done the job is read.
TEST(TFmain, ImagesOfABuildBeingWrittenAreNotFlashed)
{
    // Shortens the wait for the other program to 20 ms, so the refusal comes quickly.
    const testing_support::WaitAs wait({.bound = std::chrono::milliseconds(20)});
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString bin = dir.filePath("bin"), bank = bin + "/bank.bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(common::replaceFilesInPlace(bin, {{"bank.bin", "old"}}));
    const QByteArray ops = "<Operations>" + updater_tests::operationXml({"", bank, "0x68000", "2", "0", "0", "0", "0", "1"}) + "</Operations>";
    const QString path = writeJob(dir, "job.xml", job({}, ops));
    {
        // An exclusive lock on the folder stands for a build in progress; it goes out of scope
        // with the inner block, before the second window is opened.
        const testing_support::HeldByAnother build(bin, LOCK_EX);
        ASSERT_TRUE(build.held());
        TFmain w(ui, {path}, dir.path(), {});
        EXPECT_FALSE(w.jobRead());
        // The message names the folder, not an image, because the whole folder is being written.
        EXPECT_EQ(ui.errors(), QStringList{bin + " cannot be read: another program is writing it"});
    }
    ui.clear();
    TFmain w(ui, {path}, dir.path(), {});
    EXPECT_TRUE(w.jobRead());
    EXPECT_TRUE(ui.shown.empty());
}

TEST(TFmain, MissingJobEndsQuietly)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    // No argument and no job in the folder: the window reports this only through jobRead, without
    // a message.
    TFmain w(ui, {}, dir.path(), {});
    EXPECT_FALSE(w.jobRead());
    EXPECT_TRUE(ui.shown.empty());
}

TEST(TFmain, StatusLinesFollowTheTables)
{
    // The two lines share their colours and, except for state 7, their texts. State 9 is outside
    // the table and reads "Error", but in grey instead of red.
    struct Case { int state; const char* firmware; const char* project; QColor colour; } cases[] = {
        {0, "Not Used", "Not Used", QColor(0x80, 0x80, 0x80)},
        {1, "Waiting...", "Waiting...", QColor(0, 0, 0)},
        {2, "OK", "OK", QColor(0, 0xFF, 0)},
        {3, "Write in Progress...", "Write in Progress...", QColor(0, 0x80, 0)},
        {4, "Read in Progress...", "Read in Progress...", QColor(0, 0, 0xFF)},
        {5, "Error", "Error", QColor(0xFF, 0, 0)},
        {6, "Error After Read", "Error After Read", QColor(0xFF, 0, 0)},
        {7, "File Firmware not found", "File Project not found", QColor(0xFF, 0, 0)},
        {9, "Error", "Error", QColor(0x80, 0x80, 0x80)},
    };
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain w(ui, {writeJob(dir, "job.xml", job({}, bankOps()))}, dir.path(), {});
    for (const Case& c : cases) {
        // The first value is for the init line, which has fewer states, so from 4 on it gets 9.
        // The last is the progress, deliberately past 100.
        w.Show_Update_Status({c.state < 4 ? c.state : 9, c.state, c.state, 102});
        EXPECT_EQ(w.LFirm->text(), c.firmware);
        EXPECT_EQ(w.LProj->text(), c.project);
        EXPECT_EQ(colourOf(w.LFirm), c.colour) << c.state;
        // QProgressBar ignores a value outside its range, so the window itself has to bring 102
        // down to 100.
        EXPECT_EQ(w.ProgressBar1->value(), 100);
    }
    const char* init[] = {"Waiting...", "OK", "Device Not Found", "PROTECTION", "Error"};
    // The position in the array is the state number.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(initLook(s).text, init[s]);
    EXPECT_EQ(initLook(3).colour, QColor(0xFF, 0, 0));
    EXPECT_EQ(initLook(1).colour, QColor(0, 0xFF, 0));
}

// No key ends the update: each goes to the window and the worker keeps going. Only a close of
// the window stops it, through FormCloseQuery: the worker is told to stop, then 40 waits of 30 ms.
TEST(TFmain, NoKeyClosesTheWindowAndTheCloseStopsTheWorker)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain w(ui, {writeJob(dir, "job.xml", job({}, bankOps()))}, dir.path(), {});
    std::vector<int> pauses;
    bool stoppedInTheWaits = false;
    // Takes the place of the real pause and records each length. The first call alone handles
    // events until the worker has finished, at most 5 s; the other calls return at once, so the
    // test does not spend 40 real waits.
    w.closePause = [&](int ms) {
        // The worker winds down while the close waits (bounded, for a loaded machine).
        QElapsedTimer bound;
        bound.start();
        while (pauses.empty() && !w.UDP_Update->finished() && bound.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Noted during the first wait, before close returns: it shows that the worker was told to
        // stop ahead of the waits and not after them.
        if (pauses.empty()) stoppedInTheWaits = w.UDP_Update->finished();
        pauses.push_back(ms);
    };
    w.show();
    QElapsedTimer t;
    t.start();
    while (!w.UDP_Update && t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(w.UDP_Update);
    // The clock starts only after show, and Qt's coarse timers may fire slightly early, so 90
    // leaves a margin below 100.
    EXPECT_GE(t.elapsed(), 90);  // 100 ms after showing

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } keys[] = {{Qt::Key_Escape, Qt::NoModifier, "\x1b"}, {Qt::Key_Return, Qt::NoModifier, "\r"},
                {Qt::Key_Enter, Qt::KeypadModifier, "\r"}, {Qt::Key_Space, Qt::NoModifier, " "},
                {Qt::Key_F4, Qt::AltModifier, ""},       {Qt::Key_W, Qt::ControlModifier, "\x17"},
                {Qt::Key_Q, Qt::NoModifier, "q"}};
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, QString::fromLatin1(k.text));
        // Sends the events straight to the window, so the result does not depend on keyboard focus
        // or on a window manager that would turn Alt+F4 into a close.
        QApplication::sendEvent(&w, &press);
        QApplication::sendEvent(&w, &release);
        QApplication::processEvents();
        EXPECT_TRUE(w.isVisible()) << k.key;
        EXPECT_FALSE(w.UDP_Update->finished()) << k.key;
    }
    // No wait has been asked for yet, so none of the keys set off a close that was then refused.
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(w.LInit->text(), "Waiting...");

    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(stoppedInTheWaits);
    // The full 40 × 30 ms = 1200 ms is waited even though the worker finished during the first
    // pause.
    EXPECT_EQ(pauses, std::vector<int>(40, 30));
    EXPECT_TRUE(w.UDP_Update->finished());
    // Stopping the worker is not shown as an error; the line keeps its text.
    EXPECT_EQ(w.LInit->text(), "Waiting...");
}

TEST(TFmain, ClosingBeforeTheWorkerStartsStillWaits)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain w(ui, {writeJob(dir, "job.xml", job({}, bankOps()))}, dir.path(), {});
    std::vector<int> pauses;
    // Only records the pauses and handles no events, so the start timer cannot fire while the
    // window is closing.
    w.closePause = [&](int ms) { pauses.push_back(ms); };
    w.show();
    EXPECT_TRUE(w.close());
    // The waits are the same 40 although there is no worker to wait for.
    EXPECT_EQ(pauses, std::vector<int>(40, 30));
    // Runs events for longer than the start delay, so a timer left armed by the close would have
    // created the worker by now.
    processFor(250);
    EXPECT_FALSE(w.UDP_Update);
    EXPECT_FALSE(w.TimerStartUpdate->isActive());
}

TEST(TFmain, TheCloseWaitsHandleMessages)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TFmain w(ui, {writeJob(dir, "job.xml", job({}, bankOps()))}, dir.path(), {});
    bool handled = false;
    // A zero timer fires only when events are handled, so it tells a pause that handles them from
    // a plain sleep.
    QTimer::singleShot(0, &w, [&] { handled = true; });
    // Calls the window's own closePause, which the tests above replace.
    w.closePause(30);
    EXPECT_TRUE(handled);
}
