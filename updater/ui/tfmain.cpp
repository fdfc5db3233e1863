#include "updater/ui/tfmain.h"

#include "platform/form_behaviour.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>

namespace updater {

namespace {

// The close waits 40 times 30 ms, handling messages, so the worker can finish the step in hand.
constexpr int kClosePauses = 40;
constexpr int kClosePauseMs = 30;

void handleMessagesFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const QColor kBlack(0x00, 0x00, 0x00), kLime(0x00, 0xFF, 0x00), kRed(0xFF, 0x00, 0x00), kGrey(0x80, 0x80, 0x80),
    kGreen(0x00, 0x80, 0x00), kBlue(0x00, 0x00, 0xFF);

QLabel* label(QWidget* parent, int x, int y, const QString& text, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    l->adjustSize();
    return l;
}

void showLine(QLabel* l, const LineLook& look)
{
    l->setText(look.text);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, look.colour);
    l->setPalette(p);
    l->adjustSize();
}

} // namespace

LineLook initLook(int state)
{
    static const LineLook kLooks[] = {
        {"Waiting...", kBlack}, {"OK", kLime}, {"Device Not Found", kRed}, {"PROTECTION", kRed}};
    return state >= 0 && state < int(std::size(kLooks)) ? kLooks[state] : LineLook{"Error", kGrey};
}

LineLook operationLook(int state, bool firmwareLine)
{
    static const LineLook kLooks[] = {{"Not Used", kGrey},
                                      {"Waiting...", kBlack},
                                      {"OK", kLime},
                                      {"Write in Progress...", kGreen},
                                      {"Read in Progress...", kBlue},
                                      {"Error", kRed},
                                      {"Error After Read", kRed}};
    if (state == line::FileNotFound)
        return {firmwareLine ? "File Firmware not found" : "File Project not found", kRed};
    return state >= 0 && state < int(std::size(kLooks)) ? kLooks[state] : LineLook{"Error", kGrey};
}

TFmain::TFmain(platform::Ui& ui, QStringList arguments, QString programFolder, EngineSettings settings,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      closePause(handleMessagesFor), ui_(ui), arguments_(std::move(arguments)), programFolder_(std::move(programFolder)),
      settings_(std::move(settings))
{
    setWindowTitle("Fmain");
    setFixedSize(401, 161);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF8, 0xF7, 0xED));
    setPalette(p);
    setAutoFillBackground(true);
    QFont f("Verdana");
    f.setPixelSize(11);
    setFont(f);

    Label1 = label(this, 16, 16, "INIT :", false);
    LInit = label(this, 56, 16, "Waiting...", true);
    Label2 = label(this, 16, 48, "FIRMWARE :", false);
    LFirm = label(this, 96, 48, "Waiting...", true);
    Label3 = label(this, 16, 80, "PROJECT :", false);
    LProj = label(this, 88, 80, "Waiting...", true);
    L_Ver = label(this, 328, 8, "Ver. 1.807", false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 120, 369, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    TimerStartUpdate = new QTimer(this);
    TimerStartUpdate->setInterval(100);
    TimerStartUpdate->setSingleShot(true);
    connect(TimerStartUpdate, &QTimer::timeout, this, &TFmain::TimerStartUpdateTimer);
    FormCreate();
}

TFmain::~TFmain() = default;

void TFmain::FormCreate()
{
    JobRead r = Read_Star_XML(jobPath(arguments_, programFolder_));
    if (r.status == JobRead::Failed) ui_.error(r.error);
    if (r.status != JobRead::Ok) return;
    // Every image is read now, each set whole: a set that cannot be completed is flashed in no part
    // (the program ends as for a bad job), and a build made while the update runs waits for the next.
    if (const std::optional<QString> why = readImages(r.job)) {
        ui_.error(*why);
        return;
    }
    job_ = r.job;
    jobRead_ = true;
    setWindowTitle(job_.Title);
    Show_Update_Status(Check_Operation_List(job_));
}

void TFmain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        platform::centreOnScreen(this);
    }
    FormShow();
}

void TFmain::FormShow()
{
    if (jobRead_ && !UDP_Update) TimerStartUpdate->start();
}

void TFmain::TimerStartUpdateTimer()
{
    TimerStartUpdate->stop();
    Start_Auto_Update();
}

void TFmain::Start_Auto_Update()
{
    if (UDP_Update) return;
    UDP_Update = std::make_unique<TThreadUpdateUDP>(job_, settings_, Update_Status);
    connect(UDP_Update.get(), &TThreadUpdateUDP::statusChanged, this, &TFmain::Show_Update_Status);
    connect(UDP_Update.get(), &TThreadUpdateUDP::workerFinished, this, [this] {
        std::printf("Ferrolift: finished\n");
        std::fflush(stdout);
        emit workerFinished();
    });
}

void TFmain::closeEvent(QCloseEvent* event)
{
    // A second close while the first one waits is that same close.
    if (closing_) return event->ignore();
    closing_ = true;
    FormCloseQuery();
    closing_ = false;
    event->accept();
}

void TFmain::keyPressEvent(QKeyEvent* event)
{
    // The window asks nothing of the user: Escape does not close it while the device is written.
    event->accept();
}

void TFmain::FormCloseQuery()
{
    // A worker not yet started never will be.
    TimerStartUpdate->stop();
    if (UDP_Update) UDP_Update->requestStop();
    for (int i = 0; i < kClosePauses; ++i) closePause(kClosePauseMs);
    // The worker has wound down by now; its thread must be gone before the window.
    if (UDP_Update) UDP_Update->stopAndJoin();
}

void TFmain::Show_Update_Status(const UpdateStatus& s)
{
    Update_Status = s;
    const LineLook init = initLook(s.Init_State), firm = operationLook(s.Firmware_State, true),
                   proj = operationLook(s.Project_State, false);
    showLine(LInit, init);
    showLine(LFirm, firm);
    showLine(LProj, proj);
    ProgressBar1->setValue(std::clamp(s.Progress, 0, 100));
    // One line per change on the console, for whoever started the updater from a script.
    std::printf("INIT : %s | FIRMWARE : %s | PROJECT : %s | %d%%\n", qPrintable(init.text), qPrintable(firm.text),
                qPrintable(proj.text), s.Progress);
    std::fflush(stdout);
}

} // namespace updater
