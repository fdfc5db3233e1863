/*
 * Drives the two-page dialog that sends a project to a device: the first page takes an address and
 * pings it, the second takes the update options and starts the updater. Both pages live in one
 * fixed window, and showing one list of widgets hides the other. Esegui_Ping joins them: a found
 * device sets it, and Next turns the page only when it is set. One function composes the address
 * for the ping, the saved setting and the job. Execute then writes the job file before it starts
 * the program.
 */
#include "compiler/ui/boot_tcp.h"

#include "common/file.h"
#include "compiler/build.h"
#include "compiler/device_ping.h"
#include "compiler/job_file.h"
#include "platform/form_behaviour.h"
#include "platform/host_address.h"
#include "products/products.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace compiler {

namespace {
// The parent owns the new widget, so the raw pointers kept in the dialog need no delete. With the
// default width of -1 the size is left alone, as for the software code label, which adjusts itself
// once text and font are set.
template <class W>
W* place(QWidget* parent, int left, int top, int width = -1)
{
    auto* w = new W(parent);
    w->move(left, top);
    if (width > 0) w->resize(width, w->sizeHint().height());
    return w;
}
} // namespace

// The pinger, the clock and the program start get working defaults here, which the setters can
// replace before use.
TFBootTCP::TFBootTCP(state::AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), ownPinger_(std::make_unique<platform::IcmpPinger>()), pinger_(ownPinger_.get()),
      starter_([](const QString& program, const QStringList& arguments, const QString& folder) {
          return platform::Start_Program(program, arguments, folder);
      })
{
    // The lambda shares ownership of the timer, which therefore lives as long as now_ or a copy of
    // it. The clock counts milliseconds from here.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    now_ = [timer] { return timer->elapsed(); };

    setFixedSize(350, 233);
    L_SW_Code = place<QLabel>(this, 16, 4);
    L_SW_Code->setText(state_.SW_Code);
    QFont codeFont = L_SW_Code->font();
    codeFont.setPointSize(products::titlePointSize(state_.ProductIndex));
    L_SW_Code->setFont(codeFont);
    L_SW_Code->setStyleSheet(QStringLiteral("color: grey"));
    L_SW_Code->adjustSize();
    L_SW_Desc = place<QLabel>(this, 16, 44, 320);

    L_IP_Address = place<QLabel>(this, 16, 75, 320);
    E_IP1 = place<QLineEdit>(this, 35, 97, 41);
    E_IP2 = place<QLineEdit>(this, 91, 97, 41);
    E_IP3 = place<QLineEdit>(this, 147, 97, 41);
    E_IP4 = place<QLineEdit>(this, 203, 97, 41);
    // The dots have no members of their own, so they are gathered here to be shown and hidden with
    // the address page.
    QList<QWidget*> dots;
    for (int left : {83, 139, 195}) {
        auto* dot = place<QLabel>(this, left, 105);
        dot->setText(QStringLiteral("."));
        dots << dot;
    }
    for (QLineEdit* e : {E_IP1, E_IP2, E_IP3, E_IP4}) e->setText(QStringLiteral("0"));
    // The fourth part's box takes a "." as it comes.
    platform::moveOnDot({E_IP1, E_IP2, E_IP3, E_IP4}, platform::DotInLast::Typed);
    L_Ping = place<QLabel>(this, 16, 136, 320);
    Btn_Ping = place<QPushButton>(this, 35, 155, 100);
    LPing = place<QLabel>(this, 151, 163, 190);

    // These widgets take the same area as the address boxes, which works because one page is
    // hidden while the other shows.
    L_Options = place<QLabel>(this, 16, 75, 320);
    CB_Firmware = place<QCheckBox>(this, 36, 96, 300);
    CB_Read_Firm = place<QCheckBox>(this, 56, 119, 280);
    CB_Conf = place<QCheckBox>(this, 36, 142, 300);
    CB_Read_Conf = place<QCheckBox>(this, 56, 165, 280);
    for (QCheckBox* b : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf}) b->setChecked(true);

    Btn_Cancel = place<QPushButton>(this, 16, 198, 100);
    Btn_Next = place<QPushButton>(this, 234, 198, 100);
    // Covers the row of Cancel and Next, from 16 to 334, and belongs to the other page.
    Btn_Update = place<QPushButton>(this, 16, 198, 318);

    // A widget in neither list, such as the title and its description, stays visible on both
    // pages. One added to a page must join its list.
    addressPage_ = {L_IP_Address, E_IP1, E_IP2, E_IP3, E_IP4, L_Ping, Btn_Ping, LPing, Btn_Cancel, Btn_Next};
    addressPage_ << dots;
    optionsPage_ = {L_Options, CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf, Btn_Update};

    connect(Btn_Ping, &QPushButton::clicked, this, [this] { platform::guarded(state_.ui, [this] { LbButton1Click(); }); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { platform::guarded(state_.ui, [this] { LbButton2Click(); }); });
    // This slot is not wrapped here because LbButton4Click calls platform::guarded itself.
    connect(Btn_Update, &QPushButton::clicked, this, [this] { LbButton4Click(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape stands for Cancel, so it does nothing on the options page, where Cancel is gone.
    platform::setCancelButton(Btn_Cancel);
    Set_Lang();
}

TFBootTCP::~TFBootTCP() = default;

// Only the pointer is kept, so the caller's pinger must outlive its last use here.
void TFBootTCP::setPinger(platform::Pinger* pinger) { pinger_ = pinger; }
void TFBootTCP::setClock(std::function<qint64()> now) { now_ = std::move(now); }
void TFBootTCP::setStarter(Starter starter) { starter_ = std::move(starter); }

// Leaves the address label and the ping result alone: FormShow and showPingText fill those from
// their own slots.
void TFBootTCP::Set_Lang()
{
    const auto& t = state_.Lang_Strings;
    setWindowTitle(t[70]);
    L_SW_Desc->setText(t[70]);
    L_Ping->setText(t[72]);
    Btn_Ping->setText(t[73]);
    Btn_Cancel->setText(t[74]);
    Btn_Next->setText(t[75]);
    L_Options->setText(t[76]);
    CB_Firmware->setText(t[77]);
    CB_Read_Firm->setText(t[78]);
    CB_Conf->setText(t[79]);
    CB_Read_Conf->setText(t[80]);
    Btn_Update->setText(t[81]);
}

void TFBootTCP::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
    platform::centreOnScreen(this);
}

void TFBootTCP::showAddressPage(bool on)
{
    for (QWidget* w : addressPage_) w->setVisible(on);
    for (QWidget* w : optionsPage_) w->setVisible(!on);
}

void TFBootTCP::FormShow()
{
    showAddressPage(true);
    LPing->clear();
    QStringList parts;
    // A stored address that fails the check leaves the boxes as they are: the zeros of the
    // constructor, or what an earlier showing left.
    if (Valid_IP(state_.Last_IP_Address, &parts)) {
        E_IP1->setText(parts[0]);
        E_IP2->setText(parts[1]);
        E_IP3->setText(parts[2]);
        E_IP4->setText(parts[3]);
    }
    // The OEM editions have no model code of their own; their software code names the device.
    const QString model = QString::fromUtf8(state_.product.Device_Code);
    L_IP_Address->setText(state_.Lang_Strings[71] + (model.isEmpty() ? state_.SW_Code : model));
    // A success from an earlier showing does not count: the device must be pinged again before
    // Next.
    Esegui_Ping = false;
}

QString TFBootTCP::deviceAddress() const
{
    // The ping, the settings and the job take one address: the typed parts read in decimal and written
    // without leading zeros, or the text as typed where it is no address (the ping looks a name up).
    const QString typed = E_IP1->text() + u'.' + E_IP2->text() + u'.' + E_IP3->text() + u'.' + E_IP4->text();
    return platform::dottedIpv4(typed).value_or(typed);
}

void TFBootTCP::showPingText(int slot, const QString& color)
{
    LPing->setText(state_.Lang_Strings[slot]);
    LPing->setStyleSheet(QStringLiteral("color: %1").arg(color));
    LPing->adjustSize();
}

void TFBootTCP::LbButton1Click()
{
    // Cleared before the ping, so a failed attempt withdraws an earlier success.
    Esegui_Ping = false;
    // Pending events are handled during the wait, so the window keeps repainting and reacting.
    const PingResult r = runPing(*pinger_, deviceAddress(), now_, [] { QCoreApplication::processEvents(); });
    switch (r.outcome) {
    case PingOutcome::Found:
        Esegui_Ping = true;
        showPingText(82, QStringLiteral("rgb(0, 128, 0)"));
        break;
    case PingOutcome::NotFound: showPingText(83, QStringLiteral("rgb(255, 0, 0)")); break;
    case PingOutcome::Error: showPingText(84, QStringLiteral("rgb(255, 0, 0)")); break;
    }
}

void TFBootTCP::LbButton2Click()
{
    if (!Esegui_Ping) {
        state_.ui.error(state_.Lang_Strings[85]);
        return;
    }
    showAddressPage(false);
    // Kept for the next showing, where FormShow splits it back into the four boxes.
    state_.Last_IP_Address = deviceAddress();
}

void TFBootTCP::LbButton4Click()
{
    // One updater per device at a time: Execute waits for the one it started.
    if (updater_) return;
    platform::guarded(state_.ui, [this] { execute(); });
}

void TFBootTCP::updaterStillRuns(QObject* updater)
{
    // The QPointer turns null by itself when the process object is destroyed, which also lifts the
    // check in LbButton4Click. With `this` as context, the connection ends if the dialog goes
    // first.
    updater_ = updater;
    Btn_Update->setEnabled(false);
    connect(updater, &QObject::destroyed, this, [this] { Btn_Update->setEnabled(true); });
}

void TFBootTCP::execute()
{
    // For other products the map type keeps its value, which starts at 0.
    if (needsMapType(state_.ProductIndex)) map_type_265 = Get_Map_Type_265(state_.ProductIndex, state_.files.FileName_ParGen);
    const UpdateTarget target{state_.ProductIndex, state_.SW_Code, state_.Exe_Folder, state_.Master_Folder,
                              state_.Project_Path};
    UpdateOptions options;
    options.ipAddress = deviceAddress();
    options.firmware = CB_Firmware->isChecked();
    options.readFirmware = CB_Read_Firm->isChecked();
    options.configuration = CB_Conf->isChecked();
    options.readConfiguration = CB_Read_Conf->isChecked();
    options.mapType265 = map_type_265;
    const UpdateLaunch launch = planUpdate(target, options);
    // Not every plan has a job file. Where there is one it must be on disk before the updater
    // starts, so a failed write throws and nothing is started.
    if (launch.jobFile) {
        QString error;
        if (!common::writeFileAtomic(launch.jobPath, *launch.jobFile, &error))
            throw BuildError(error);
    }
    Btn_Update->setEnabled(false);
    const platform::StartResult r = starter_(launch.program, launch.arguments, state_.Exe_Folder);
    // Enabled again first; if the wait timed out with the updater still running, the next step
    // disables it until that process object is gone.
    Btn_Update->setEnabled(true);
    if (r.outcome == platform::StartOutcome::TimedOut && r.running) updaterStillRuns(r.running);
    if (r.outcome == platform::StartOutcome::NotStarted)
        state_.ui.error(QStringLiteral("%1 cannot be started: %2").arg(launch.program, r.error));
}

} // namespace compiler
