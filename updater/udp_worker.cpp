#include "updater/udp_worker.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace updater {

namespace {
constexpr qint64 kReceiveBuffer = 8192;
constexpr uint16_t kListenPort = 2007;
} // namespace

UpdateWorker::UpdateWorker(Job job, EngineSettings settings, UpdateStatus initial)
    : job_(std::move(job)), settings_(std::move(settings)), initial_(initial)
{
}

UpdateWorker::~UpdateWorker() = default;

void UpdateWorker::send(const QString& host, uint16_t port, const QByteArray& data)
{
    if (host != sendHostText_) {
        sendHostText_ = host;
        sendHost_ = QHostAddress(host);
    }
    UDPS1->writeDatagram(data, sendHost_, port);
}

void UpdateWorker::Execute()
{
    const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    UDPS1 = std::make_unique<QUdpSocket>();
    bool open = UDPS1->bind(QHostAddress::AnyIPv4, 0);
    if (open && (job_.Boot_Port == kListenPort || job_.Boot_Port_Sec == kListenPort)) {
        local2007_ = std::make_unique<QUdpSocket>();
        open = local2007_->bind(QHostAddress::AnyIPv4, kListenPort, share);
    }
    if (!open) {
        // The lines keep their initial texts; nothing is sent.
        std::fprintf(stderr, "Ferrolift: the UDP endpoint cannot be opened\n");
        emit finished();
        return;
    }
    for (QUdpSocket* s : {UDPS1.get(), local2007_.get()})
        if (s) connect(s, &QUdpSocket::readyRead, this, [this, s] { readPending(s); });
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_.get(), &QTimer::timeout, this, [this] {
        if (machine_) machine_->onTimer();
        rearm();
    });
    machine_ = std::make_unique<UpdateMachine>(job_, *this, clock_, settings_,
                                               [this](const UpdateStatus& s) { emit statusChanged(s); }, initial_);
    machine_->start();
    rearm();
}

void UpdateWorker::readPending(QUdpSocket* socket)
{
    // One datagram per notification: the notifier fires again while more are queued, and no
    // extra peek is spent per datagram.
    const QNetworkDatagram d = socket->receiveDatagram(kReceiveBuffer);
    if (!d.isValid() || !machine_ || !machine_->running()) return rearm();
    if (d.senderAddress() != senderAddress_) {
        senderAddress_ = d.senderAddress();
        senderText_ = senderAddress_.toString();
    }
    machine_->onDatagram(senderText_, uint16_t(d.senderPort()), d.data());
    rearm();
}

void UpdateWorker::rearm()
{
    if (!machine_) return;
    if (!machine_->running()) {
        timer_->stop();
        machine_.reset();
        // Often called from a socket's own readyRead: the sockets go once the handler has returned.
        for (auto* s : {&UDPS1, &local2007_})
            if (*s) s->release()->deleteLater();
        emit finished();
        return;
    }
    const auto wake = machine_->wakeAt();
    if (!wake) return;  // only a datagram can move it on
    // A timer that fires no later than needed stays: firing early only runs a pass with nothing
    // due, and re-arming on every reply would cost more than the reply itself.
    if (timer_->isActive() && int32_t(armedAt_ - *wake) <= 0) return;
    armedAt_ = *wake;
    timer_->start(std::max(0, int32_t(*wake - clock_.nowMs())));
}

void UpdateWorker::stop()
{
    if (!machine_) return;
    machine_->stop();
    rearm();
}

TThreadUpdateUDP::TThreadUpdateUDP(Job job, EngineSettings settings, UpdateStatus initial, QObject* parent)
    : QObject(parent), worker_(new UpdateWorker(std::move(job), std::move(settings), initial))
{
    qRegisterMetaType<updater::UpdateStatus>();
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::started, worker_, &UpdateWorker::Execute);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &UpdateWorker::statusChanged, this, &TThreadUpdateUDP::statusChanged);
    connect(worker_, &UpdateWorker::finished, this, [this] {
        finished_ = true;
        emit workerFinished();
    });
    thread_.start();
}

TThreadUpdateUDP::~TThreadUpdateUDP()
{
    stopAndJoin();
}

void TThreadUpdateUDP::stopAndJoin()
{
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(worker_, &UpdateWorker::stop, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

} // namespace updater
