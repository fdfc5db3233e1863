#pragma once
// The wired scan: puts the gateway into analyzer mode, sets the M-Bus line, finds the meters by
// primary address (0 to 250) or by a digit-by-digit secondary-address search, reads and decodes
// their telegrams, and takes the gateway out of analyzer mode again. Fed with events like every
// engine: it never waits itself, and every pause and time-out scales by the time scale.
#include "mbus/link_frames.h"
#include "mbus/result_model.h"
#include "platform/engine.h"
#include "platform/timing.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace mbus {

enum class ScanType { Primary, Secondary };

struct ScanSettings {
    ScanType type = ScanType::Primary;
    bool serial = false;           // the meters hang on a serial line, not behind the gateway
    platform::Endpoint peer;       // the gateway (UDP) or the serial line
    uint32_t baudrate = 2400;
    Parity parity = Parity::Even;
    bool appReset = false;
    int appResetByte = -1;
    bool sndNke = false;
    int cutAfter = 3;
    FixedC fixedC = FixedC::None;
    bool remote = false;           // the enlarged time-out of a remote scan
    int timeScalePercent = 100;    // tests only
    int timeoutScalePercent = 0;   // tests only; 0: as timeScalePercent
};

// Progress as the scan window shows it: Event 1 start, 2 a slave read or given up, 3 end.
struct ScanEvent {
    int event, value, found, kind;
};

class ScanEngine : public platform::Engine {
public:
    using Report = std::function<void(const ScanEvent&)>;

    ScanEngine(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, Report report);

    void start() override;
    void onReceived(const platform::Endpoint& from, const QByteArray& data) override;
    void onTimer() override;
    void stop() override { abort_ = true; run(); }    // abort: the end steps still run
    void stopAfterCurrent() { stop_ = true; }
    std::optional<uint32_t> wakeAt() const override;
    bool running() const override { return inScan_; }

    int result() const { return result_; }  // 1 ended normally, 2 gateway not found
    const std::vector<TSlave_MBus>& slaves() const { return slaves_; }
    int step() const { return step_; }

private:
    // What the request in flight is answered with: a gateway text, nothing from any meter (a
    // broadcast), an ACK, a selection's ACK, the polled address's telegram or the selected meter's.
    enum class Expect { Text, Broadcast, Ack, Selection, Telegram, SelectedTelegram };
    // What an answer says of that request: it is its answer; it is an earlier request's (the bus's
    // answer to a gateway command certainly so); or it says only that nobody is there, which the
    // time-out would say too.
    enum class Fit { Mine, Stale, Earlier, Nobody };

    void run();
    bool pass();
    void send(const QByteArray& request, uint32_t timeoutMs, int waitStep, Expect expect);
    void sendText(const QByteArray& command, const QByteArray& answer, uint32_t timeoutMs, int waitStep);
    void transmit(const QByteArray& request, uint32_t timeoutMs);
    void arrive(const QByteArray& data);
    Fit fit(const QByteArray& answer) const;
    void take(const QByteArray& answer);
    int owed();
    bool earlierMayCome();
    bool owedOnlyByBroadcasts();
    void settle(int answers);
    void giveUp();
    void release(bool all);
    bool takeLateTelegram(const QByteArray& answer);
    struct Account;
    std::deque<Account>::const_iterator askingAt() const;
    const Account& asking() const { return *askingAt(); }
    Account& asking() { return const_cast<Account&>(std::as_const(*this).asking()); }
    bool nextAddress();
    bool readTelegram(Account& account, const QByteArray& telegram);
    void pauseThen(uint32_t ms, int next);
    bool timedOut() { return timing_.timedOut(timeout_); }
    std::optional<QByteArray> takeAnswer();
    void report(int event, int value, int found, int kind);
    int afterStart() const;
    void readAddress(const QByteArray& answer);
    void readSelected(const QByteArray& answer);
    void askAgain();
    void selectedRead();
    bool takeOpenSelection(const QByteArray& answer);
    std::optional<QByteArray> garbledAside() const;
    bool selectionOpen() const;
    bool selectionHeld() const;
    bool digitStep(int index);
    void waitDigit(int index);

    ScanSettings settings_;
    platform::Transport& transport_;
    platform::Timing timing_;
    Report report_;

    bool inScan_ = false, stop_ = false, abort_ = false;
    int result_ = -1;
    int step_ = 0;
    uint32_t timeout_ = 0;
    std::optional<QByteArray> answer_;
    QByteArray serialBuffer_;
    bool awaiting_ = false;
    // The gateway answers a request once at most, late or not, in the order of the requests, and no
    // answer names its request: a late answer is told from the one waited for by what it says. A
    // request given up by its time-out stays owed (the tick it was given up) until an answer of its
    // comes or it is overdue; an answer saying only that nobody is there is set aside while as many
    // are owed, as it may be theirs. No meter answers a broadcast, so what one is owed may never come.
    struct Owed {
        uint32_t tick;
        bool broadcast;
    };
    Expect expect_ = Expect::Text;
    QByteArray expectedText_;  // the text a gateway command takes
    bool answered_ = false;    // the request in flight had its answer
    std::deque<Owed> owed_;
    int aside_ = 0;            // answers set aside in this wait
    QByteArray asideAnswer_;   // the last of them
    int doubt_ = 0;            // answers let go by the gateway's pace, not by an answer, that may still come
    bool late_ = false;        // an addressed request had no answer in its wait: any answer may be an earlier one's
    bool inDoubt() const { return doubt_ > 0 || late_; }
    uint32_t waitStart_ = 0;
    // What the primary scan knows of each address not reported yet, in the order first asked, which
    // is the order of the reports. An address whose wait ended on an answer that says nobody is there
    // stays open until its time-out has run out: that answer may have been an earlier request's, and a
    // telegram naming it that comes meanwhile is its own. Its meter is then read on from there, its
    // frame count going on, before the next new address; what was read of the addresses after it
    // stays as it is, and none of them is asked again.
    struct Account {
        enum class State { Asking, Open, More, Read };
        int address = -1;
        State state = State::Asking;
        int frames = 0;      // telegrams read: the frame number of its next REQ_UD2
        uint32_t until = 0;  // open: its telegram may still come up to this tick
        bool asked = false;  // a request to it has gone
    };
    bool stopBeforeAsking();
    std::deque<Account> accounts_;
    int cursor_ = -1;  // the last address asked for the first time
    // A selection whose wait ended on a NO_SLAVE stays open, at most until its time-out has run out:
    // an answer that comes then is the selection's own (an ACK: its meter is read). While something
    // owed or in doubt makes it likely the NO_SLAVE was an earlier request's, it holds: nothing more is
    // asked until its end. Else it is open only until the next request goes.
    struct OpenSelection {
        bool active = false;
        bool holds = false;  // the next request waits for its end
        std::array<int, 8> digits{};  // its digit step is that of its last digit not a wildcard
        uint32_t until = 0;
    };
    OpenSelection open_;
    int selections_ = 0;
    int framesRead_ = 0;
    bool reading_ = false;     // a selected meter is listed and its found line not yet reported
    int asksAgain_ = 0;        // of the telegram being asked for
    QByteArray lastTelegram_;  // of the selected meter
    int lateTelegrams_ = 0;    // its telegrams asked for that did not come in time: they may still come
    int device_ = -1;
    std::array<int, 8> digits_{};
    int resumeStep_ = 108;
    int closeTries_ = 0;
    bool sendEnd_ = false;
    int endKind_ = 1;
    std::vector<TSlave_MBus> slaves_;
};

} // namespace mbus
