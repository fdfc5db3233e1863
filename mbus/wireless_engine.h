#pragma once
// The wireless path: puts the gateway into configuration mode, learns its radio module, sets the
// module up for the chosen radio mode and channel, then decodes every telegram it forwards, one
// meter per identity. A key the user enters is installed into the module between two telegrams.
// The meter list belongs to this engine (its thread); the window gets copies through `Update`.
#include "crypto/aes.h"
#include "mbus/radio_modules.h"
#include "mbus/result_model.h"
#include "platform/engine.h"
#include "platform/engine_host.h"
#include "platform/host_address.h"
#include "platform/timing.h"

#include <QMetaType>
#include <functional>
#include <optional>

namespace mbus {

struct WirelessSettings {
    platform::Endpoint peer;  // the gateway and the port the user picked, which is our local port too
    int mode = kModeS;
    int channel = 0;          // the index of the radio-channel choice
    bool remote = false;      // the enlarged time-out of a remote scan
    int timeScalePercent = 100;  // tests only
};

// A meter added or updated: its index and a copy of it.
struct WirelessRow {
    int index = -1;
    TSlave_wMBus meter;
};

// The last status of a wireless scan, once its end steps have run.
struct WirelessEnd {
    int result = -1;  // 1 ended, 2 the gateway or its module did not answer as it should
};

class WirelessEngine : public platform::Engine {
public:
    using Update = std::function<void(const WirelessRow&)>;
    using Ended = std::function<void(const WirelessEnd&)>;

    WirelessEngine(WirelessSettings settings, platform::Transport& transport, platform::Clock& clock, Update update,
                   Ended ended = {});
    ~WirelessEngine() override;

    void start() override;
    void onReceived(const platform::Endpoint& from, const QByteArray& data) override;
    void onTimer() override;
    void abort() override;
    std::optional<uint32_t> wakeAt() const override;
    bool running() const override { return phase_ != Phase::Done; }

    // False when the index names no meter, the module's key table is full, or the module is not
    // listening (setting up, or installing another key).
    bool Insert_Wireless_Key(int index, const crypto::Key& key);

    bool listening() const { return phase_ == Phase::Listening; }
    int result() const { return result_; }  // 1 normal end, 2 the gateway or module answered wrongly or not
    std::optional<RadioModule> module() const { return module_; }
    const std::vector<TSlave_wMBus>& meters() const { return meters_; }

private:
    enum class Phase { Enable, ModuleType, Script, Listening, Closing, Done };

    void send(Phase phase, const Exchange& e);
    void runScript(Script script);
    void next();
    void answer(const std::optional<QByteArray>& a);  // none: the time-out
    void fail();
    void close();
    void dropScript();
    void closeTry();
    uint32_t waitMs() const;
    bool fromGateway(const platform::Endpoint& from) const;

    WirelessSettings settings_;
    std::optional<platform::HostAddress> gatewayHost_;
    platform::Transport& transport_;
    platform::Timing timing_;
    Update update_;
    Ended ended_;
    crypto::CbcDecryptor aes_;
    Phase phase_ = Phase::Done;
    int result_ = -1;
    std::optional<RadioModule> module_;
    Exchange current_;
    bool awaiting_ = false;
    Script script_;
    size_t scriptIndex_ = 0;
    int closeTries_ = 0;
    int nextKeyPosition_ = 1;
    std::vector<TSlave_wMBus> meters_;
};

// The text the window shows when the chosen port cannot be opened (in use, or below 1024 without
// the right to bind it).
QString bindFailureText(uint16_t port);

// What a host needs to run the listener: the UDP link on the chosen port, which its requests go out
// from too, and the engine, whose meter rows arrive as WirelessRow statuses and its end as a WirelessEnd.
platform::LinkFactory wirelessLink(uint16_t port);
platform::EngineFactory wirelessEngine(WirelessSettings settings);

} // namespace mbus

Q_DECLARE_METATYPE(mbus::WirelessRow)
Q_DECLARE_METATYPE(mbus::WirelessEnd)
