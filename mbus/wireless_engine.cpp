/*
 * Runs the dialogue with the gateway as a state machine driven by received datagrams and the
 * timer. send() puts out one request and records which reply it expects; answer() takes that
 * reply, or none for a time-out, and picks the next step. Setup goes from enabling configuration
 * through the module type to a script of requests, after which the engine listens and passes
 * telegrams to the decoder. Entering a key runs another script from the listening state and then
 * returns to it. A failure or an abort leads to the closing requests and finally to ended_.
 */
#include "mbus/wireless_engine.h"

#include "mbus/link_frames.h"
#include "mbus/wireless_telegram.h"
#include "platform/udp_transport.h"

#include <QVariant>

namespace mbus {

namespace {
constexpr int kCloseTries = 3;
} // namespace

// Members are initialised in declaration order, so settings_ is already filled when its peer
// address and time scale are read here.
WirelessEngine::WirelessEngine(WirelessSettings settings, platform::Transport& transport, platform::Clock& clock,
                               Update update, Ended ended)
    : settings_(std::move(settings)), gatewayHost_(platform::hostAddress(settings_.peer.address)), transport_(transport),
      timing_(clock, settings_.timeScalePercent), update_(std::move(update)), ended_(std::move(ended))
{
}

WirelessEngine::~WirelessEngine()
{
    dropScript();
}

void WirelessEngine::start()
{
    // Success is assumed from the start and only fail() turns it into 2, so an abort during a good
    // scan ends with 1.
    result_ = 1;
    module_.reset();
    meters_.clear();
    closeTries_ = 0;
    send(Phase::Enable, {gateway::EnableConfiguration, Exchange::Expect::Exact, gateway::ConfigurationEnabled});
}

void WirelessEngine::send(Phase phase, const Exchange& e)
{
    phase_ = phase;
    current_ = e;
    awaiting_ = e.expect != Exchange::Expect::Nothing;
    timing_.beginPass();
    timing_.startWait();
    if (awaiting_) timing_.timedOut(waitMs());  // arms wakeAt
    transport_.send(settings_.peer, e.request);
    // A request that expects no reply moves the script on at once. next() may clear script_, to
    // which e can refer, so e must not be read after this call.
    if (!awaiting_) next();
}

// The script must hold at least one request, since its front is sent without a check.
void WirelessEngine::runScript(Script script)
{
    dropScript();
    script_ = std::move(script);
    scriptIndex_ = 0;
    send(Phase::Script, script_.front());
}

void WirelessEngine::next()
{
    // The script's last request went out: back to listening.
    if (++scriptIndex_ < script_.size()) return send(Phase::Script, script_[scriptIndex_]);
    dropScript();
    awaiting_ = false;
    timing_.beginPass();
    phase_ = Phase::Listening;
}

void WirelessEngine::fail()
{
    result_ = 2;
    close();
}

void WirelessEngine::close()
{
    dropScript();
    closeTries_ = 0;
    closeTry();
}

void WirelessEngine::dropScript()
{
    // The request in flight shares its buffer with the script's: both go cleared, refused,
    // unanswered or done.
    wipe(script_);
    script_.clear();
    current_ = {};
}

void WirelessEngine::closeTry()
{
    // With the counter at 0, 1 and 2 the request goes out; the fourth call finds 3 and ends the
    // scan, even if the gateway never confirmed.
    if (closeTries_++ >= kCloseTries) {
        awaiting_ = false;
        timing_.beginPass();
        phase_ = Phase::Done;
        if (ended_) ended_({result_});
        return;
    }
    send(Phase::Closing, {gateway::DisableConfiguration, Exchange::Expect::Exact, gateway::ConfigurationDisabled});
}

void WirelessEngine::answer(const std::optional<QByteArray>& a)
{
    awaiting_ = false;
    // A time-out is good only where any reply would do, so silence there does not stop a script;
    // the module type still fails, as neither module matches.
    const bool good = a ? answered(current_, *a) : current_.expect == Exchange::Expect::Any;
    switch (phase_) {
    case Phase::Enable:
        if (!good) return fail();
        return send(Phase::ModuleType, {gateway::TypeRadioModule, Exchange::Expect::Any});
    case Phase::ModuleType:
        if (a && *a == gateway::TelitModule) {
            module_ = RadioModule::Telit;
            return runScript(Telit_Config(settings_.mode, settings_.channel));
        }
        if (a && *a == gateway::RadioCraftsModule) {
            module_ = RadioModule::RadioCrafts;
            nextKeyPosition_ = 1;
            return runScript(RadioCrafts_Config(settings_.mode));
        }
        return fail();
    case Phase::Script: return good ? next() : fail();
    case Phase::Closing:
        // Lifting the counter to the limit makes closeTry() finish now; another reply or a
        // time-out costs one more try.
        if (a && *a == gateway::ConfigurationDisabled) closeTries_ = kCloseTries;
        return closeTry();
    case Phase::Listening:
    case Phase::Done: return;
    }
}

void WirelessEngine::onReceived(const platform::Endpoint& from, const QByteArray& data)
{
    if (phase_ == Phase::Done || !fromGateway(from)) return;
    // Until the module is known nothing counts as a telegram, so a gateway datagram is then taken
    // as the awaited reply.
    const bool telegram = module_ && isRadioTelegram(data, *module_);
    if (phase_ == Phase::Listening && telegram) {
        const int index = Decode_Wireless_Frame(
            meters_, std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), *module_,
            aes_, QDateTime::currentDateTime());
        // The index is negative when the telegram is too short to hold its identity fields.
        if (index >= 0 && update_) update_({index, meters_[size_t(index)]});
        return;
    }
    // A telegram heard while the module is being set up is no answer of the module.
    if (awaiting_ && !telegram) answer(data);
}

bool WirelessEngine::fromGateway(const platform::Endpoint& from) const
{
    // The address as the user typed it may be written otherwise than the socket writes it.
    return from.address == settings_.peer.address || (gatewayHost_ && platform::hostAddress(from.address) == gatewayHost_);
}

uint32_t WirelessEngine::waitMs() const
{
    return (settings_.remote ? kRemoteExtraMs : 0) + current_.extraMs;
}

void WirelessEngine::onTimer()
{
    if (!awaiting_) return;
    timing_.beginPass();
    if (timing_.timedOut(waitMs())) answer(std::nullopt);
}

std::optional<uint32_t> WirelessEngine::wakeAt() const
{
    return awaiting_ ? timing_.wakeAt() : std::nullopt;
}

void WirelessEngine::abort()
{
    // Closing again would reset closeTries_ and restart the tries.
    if (phase_ == Phase::Closing || phase_ == Phase::Done) return;
    close();
}

bool WirelessEngine::Insert_Wireless_Key(int index, const crypto::Key& key)
{
    if (index < 0 || size_t(index) >= meters_.size() || !module_) return false;
    TSlave_wMBus& meter = meters_[size_t(index)];
    // The position is given out before the phase check, so a meter refused there keeps it for the
    // next attempt, and a changed key reuses the same slot.
    if (*module_ == RadioModule::RadioCrafts && meter.RadioCrafts_Ind_Tab_Decript < 1) {
        if (nextKeyPosition_ > kRadioCraftsKeys) return false;
        meter.RadioCrafts_Ind_Tab_Decript = nextKeyPosition_++;
    }
    if (phase_ != Phase::Listening) return false;
    meter.Enable_Key = true;
    meter.Key = key;
    if (update_) update_({index, meter});
    runScript(*module_ == RadioModule::Telit ? Telit_Key(meter, key)
                                             : RadioCrafts_Key(meter.RadioCrafts_Ind_Tab_Decript, meter, key));
    return true;
}

QString bindFailureText(uint16_t port)
{
    return QStringLiteral("UDP port %1 cannot be opened (in use, or reserved for the system). Choose another port.")
        .arg(port);
}

platform::LinkFactory wirelessLink(uint16_t port)
{
    // The gateway's radio channel answers to the port it was sent from: the user's port sends too.
    return [port] {
        return std::make_unique<platform::UdpTransport>(std::vector<uint16_t>{port},
                                                        platform::UdpTransport::SendFrom::FirstLocalPort);
    };
}

platform::EngineFactory wirelessEngine(WirelessSettings settings)
{
    // The captured copy of the settings lets the factory outlive its caller. Rows and the end
    // share one report and differ by the type inside the QVariant.
    return [settings](platform::Transport& t, platform::Clock& c, platform::Report report) {
        return std::make_unique<WirelessEngine>(
            settings, t, c, [report](const WirelessRow& row) { report(QVariant::fromValue(row)); },
            [report](const WirelessEnd& end) { report(QVariant::fromValue(end)); });
    };
}

} // namespace mbus
