/*
 * Runs a `ScanEngine` under the engine host and carries its progress and result out as reports.
 * The window and the running scan share one `ScanControl`: the stop flag goes in through it and
 * the first serial error comes out. `scanLink` and `scanEngine` return factories that hold what
 * they need, so the host can build the link and the engine later. Every call that can move the
 * scan on ends in `after`, which sends the closing `ScanDone` once.
 */
#include "mbus/scan_host.h"

#include "platform/serial.h"
#include "platform/udp_transport.h"

namespace mbus {

namespace {

// The scan engine as the host runs it: it passes Stop on at each event and reports
// the result once the end steps have run, before the host drops the engine.
class HostedScan : public platform::Engine {
public:
    // The callback given to the engine captures `this`, so the object must stay at one address for
    // as long as the engine lives.
    HostedScan(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, platform::Report report,
               std::shared_ptr<ScanControl> control)
        : report_(std::move(report)), control_(std::move(control)),
          engine_(std::move(settings), transport, clock,
                  [this](const ScanEvent& e) { report_(QVariant::fromValue(e)); })
    {
    }
    void start() override
    {
        engine_.start();
        // A scan may already be over when `start` returns, and then no later event would report
        // it.
        after();
    }
    void onReceived(const platform::Endpoint& from, const QByteArray& data) override
    {
        // Stop is passed on before the data, so the engine knows of it when it decides its next
        // step.
        passStop();
        engine_.onReceived(from, data);
        after();
    }
    void onTimer() override
    {
        passStop();
        engine_.onTimer();
        after();
    }
    void abort() override
    {
        // Set before the engine is told, because `after` copies the flag into the final report.
        aborted_ = true;
        engine_.abort();
        after();
    }
    std::optional<uint32_t> wakeAt() const override { return engine_.wakeAt(); }
    bool running() const override { return engine_.running(); }

private:
    // The flag is looked at when data or a timer arrives, so a stop takes effect at the next such
    // event. It is not reset here, and `engine_.stop()` is called again at each further event.
    void passStop()
    {
        if (control_->stop) engine_.stop();
    }
    void after()
    {
        if (reported_ || engine_.running()) return;
        // Marked before reporting, so that a later event or an abort after the end sends no second
        // `ScanDone`.
        reported_ = true;
        report_(QVariant::fromValue(ScanDone{engine_.result(), aborted_, engine_.slaves()}));
    }

    // Members are built in this order: `report_` and `control_` must stand before `engine_`, whose
    // callback uses `report_`.
    platform::Report report_;
    std::shared_ptr<ScanControl> control_;
    ScanEngine engine_;
    bool aborted_ = false, reported_ = false;
};

// The serial line; a failed open or write leaves its error for the window.
class SerialLink : public platform::SerialTransport {
public:
    SerialLink(platform::SerialSettings settings, std::shared_ptr<ScanControl> control)
        : SerialTransport(std::move(settings)), control_(std::move(control))
    {
    }
    bool open(Receiver receiver) override
    {
        const bool ok = SerialTransport::open(std::move(receiver));
        if (!ok) control_->setSerialError(openError().message());
        return ok;
    }
    void send(const platform::Endpoint& to, const QByteArray& data) override
    {
        SerialTransport::send(to, data);
        // Looked at after each send; `setSerialError` keeps the first message, so a run of failing
        // writes does not replace it.
        if (writeError()) control_->setSerialError(writeError().message());
    }

private:
    std::shared_ptr<ScanControl> control_;
};

} // namespace

// For a serial scan `peer.address` holds the port's name. The factory captures copies and a share
// of `control`, so `settings` need not outlive this call.
platform::LinkFactory scanLink(const ScanSettings& settings, std::shared_ptr<ScanControl> control)
{
    if (!settings.serial) return [] { return std::make_unique<platform::UdpTransport>(); };
    platform::SerialSettings line;
    line.port = settings.peer.address;
    line.baud = 115200;
    return [line, control] { return std::make_unique<SerialLink>(line, control); };
}

platform::EngineFactory scanEngine(ScanSettings settings, std::shared_ptr<ScanControl> control)
{
    return [settings = std::move(settings), control](platform::Transport& transport, platform::Clock& clock,
                                                     platform::Report report) {
        // The settings are copied, not moved, into each engine, so the factory can be called more
        // than once.
        return std::make_unique<HostedScan>(settings, transport, clock, std::move(report), control);
    };
}

QString ScanControl::serialError() const
{
    // The copy is made under the lock, since the engine's thread may be writing the message.
    const std::lock_guard lock(mutex_);
    return serialError_;
}

void ScanControl::setSerialError(const QString& message)
{
    const std::lock_guard lock(mutex_);
    // A message once set stays for the life of the control.
    if (serialError_.isEmpty()) serialError_ = message;
}

} // namespace mbus
