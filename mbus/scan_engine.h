#pragma once
// The wired scan: puts the gateway into analyzer mode, sets the M-Bus line, finds the meters by
// primary address (0 to 250) or by a digit-by-digit secondary-address search, reads and decodes
// their telegrams, and takes the gateway out of analyzer mode again. Fed with events like every
// engine: it never waits itself, and every pause and time-out scales by the time scale.
#include "mbus/answer_matcher.h"
#include "mbus/link_frames.h"
#include "mbus/result_model.h"
#include "platform/engine.h"
#include "platform/timing.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <span>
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

// Progress as the scan window shows it; the numbers are the window's.
struct ScanEvent {
    enum Event : int {
        Started = 1,  // the scan began
        Slave = 2,    // a slave read or given up: its address (primary) or identification, `found` 1 when read
        Ended = 3,    // the scan ran through, or a primary scan was stopped; once analyzer mode is left
    };
    enum Kind : int { Primary = 1, Secondary = 2 };
    int event, value, found, kind;
};

namespace wired {
// The steps of the wired scan by their numbers: start 0, the gateway's answers 1, 300 and 301, the
// primary scan 2 to 10, the secondary search 100 to 125, the end 200 to 203. A step that sends sleeps
// first (500 ms in the primary scan, 800 ms in the secondary search); each step that waits for an
// answer has its row in the table of waits (`kWaits`, scan_engine.cpp).
enum Step : int {
    Start = 0,                // "Velmor_Enable_Analyzer_Mode"
    AnalyzerWait = 1,
    LineSettings = 300,       // the line's speed and parity
    LineSettingsWait = 301,
    PrimaryStart = 2,         // SND_NKE to 255
    BroadcastWait = 3,
    NextAddress = 4,
    Reset = 5,                // application reset to the address
    ResetWait = 6,
    Nke = 7,                  // SND_NKE to the address
    NkeWait = 8,
    Ask = 9,                  // REQ_UD2 to the address
    AskWait = 10,
    SecondaryStart = 100,
    SelectedNke = 101,        // SND_NKE to 253
    SelectedNkeWait = 102,
    BroadcastReset = 103,     // application reset to 255
    BroadcastResetWait = 104,
    SearchBroadcast = 105,    // SND_NKE to 255
    SearchBroadcastWait = 106,
    SearchStart = 107,
    // A digit step counts its digit on and sends the selection; its wait follows it.
    DigitA = 108, DigitAWait = 109, DigitB = 110, DigitBWait = 111, DigitC = 112, DigitCWait = 113,
    DigitD = 114, DigitDWait = 115, DigitE = 116, DigitEWait = 117, DigitF = 118, DigitFWait = 119,
    DigitG = 120, DigitGWait = 121, DigitH = 122, DigitHWait = 123,
    AskSelected = 124,        // REQ_UD2 to 253
    AskSelectedWait = 125,
    End = 200,
    LeaveAnalyzer = 201,      // "Velmor_Disable_Analyzer_Mode", three tries at most
    LeaveAnalyzerWait = 202,
    Done = 203,
};
// The step's name, for a trace; "?" for a number that is no step.
const char* stepName(Step step);
} // namespace wired

// What each answer does, by what the scan waits for. The gateway answers every request once at most,
// in order, and names none, so an answer in a wait may be an earlier request's: "owed" are the
// requests given up by their time-out with no answer at all, "in doubt" the answers that may still
// come though nothing is owed (a broadcast's that went missing, one owed over 5 s, or an addressed
// request's over twice its time-out on the line where that is longer, any answer once an addressed
// request went without one: a late gateway).
//
//  waiting for            | its telegram      | another telegram | ACK          | NO_SLAVE        | garbled bytes, text
//  -----------------------+-------------------+------------------+--------------+-----------------+---------------------
//  a command's text       | (its text: ends the wait; anything else is an earlier request's)
//  a broadcast            |                   | earlier [11]     | no use [1]   | nobody [2] [10] | nobody [2] [10]
//  an ACK                 |                   | earlier [11]     | ends it      | nobody [2] [10] | nobody [2] [10]
//  a selection's ACK      |                   | earlier [11]     | ends it [9]  | nobody [2] [4]  | at once [3]
//  an address's telegram  | ends it [5]       | no use [1]       | earlier [11] | nobody [2] [6]  | nobody [2] [6]
//  the selected meter's   | ends it [5] [7]   | no use [1]       | earlier [11] | at once [3]     | at once [3]
//  nothing                | an earlier request's; but an open selection's ACK reads its meter, its garbled bytes
//                         | narrow the search [8]
//  A telegram naming an open address [6] is read into it first, whatever is waited for.
//
//  [1] With something owed, an earlier request's: it settles the oldest owed. Else the request's own, of no
//      use: the wait runs on to its time-out, unless more were set aside than are now owed: the last of
//      those ends it (not while in doubt when the selected meter's telegram is waited for).
//  [2] It only says nobody is there: set aside while fewer were set aside than are owed, else it ends the
//      wait (after a selection, garbled bytes set aside before it end it instead).
//  [3] Meters answering at once (a NO_SLAVE after a selection's ACK: its own or an earlier one's): set
//      aside while something is owed or in doubt, else it ends the wait. Garbled bytes still set aside at
//      the time-out are the answer then.
//  [4] The selection stays open up to its time-out, or until the next request goes; while something owed
//      or in doubt makes it likely the NO_SLAVE was an earlier one's, it holds: nothing more is asked
//      before its end, and, with nothing owed, it spends one doubt.
//  [5] A request's own telegram ends all that is owed or in doubt before it: the answers come in order.
//  [6] The address stays open up to its time-out: its report and those after it wait for that.
//  [7] A telegram like the last one read of the meter, while one asked for that one did not come in its
//      wait, may be that one's: an earlier request's. One asked for the next and asked again with the same
//      frame count bit is answered with the same telegram, so whichever's, it is read. (With a fixed C
//      field the meter sends the same one again.)
//  [8] An open selection's NO_SLAVE or telegram leaves it open; each answer there settles the oldest owed
//      that can have sent it, and every one owed before that. An ACK or a telegram ends what broadcasts
//      were owed (what was taken for theirs then settles the next owed, unless no addressed request that
//      could have had it had gone when it came, or the answers after it left nothing owed or in flight:
//      then it was theirs).
//  [9] While a selection or SND_NKE is owed (other than this selection sent before) beyond the oldest owed
//      that the answers set aside settle, it is set aside; still set aside at the time-out, the selection
//      goes again and takes its ACK then (after Stop that ACK reads the meter).
//  [10] The step lets go what ended the wait for an ACK, if no ACK: the wait runs on to its time-out, which
//      goes on as the ACK would. So does the application reset to 255, a broadcast no meter acknowledges:
//      only its time-out ends that wait. After the SND_NKE to 255 any answer that ends the wait goes on.
//  [11] A telegram answers only a REQ_UD2, and an ACK never one: in another wait it is an earlier request's,
//      though nothing is owed; it settles the oldest owed, else one doubt.
//  A time-out: what was set aside settles earlier requests (while no more than broadcasts are owed, the last
//  of it was the request's own: what the broadcasts are owed can no longer come, and as many as went
//  missing are in doubt; garbled bytes set aside last after a selection or its REQ_UD2 are its own answer);
//  a request that had no answer at all, nor more set aside than were owed, is owed from then (on a serial
//  line, where the meters answer themselves, only a REQ_UD2 to a meter that acknowledged its selection),
//  and one to an address or a selection marks the gateway late. An answer longer than any frame ends
//  nothing: the wait runs on to its time-out, owing nothing. On a serial line a frame still short when the
//  line pauses for ten characters, or with a whole frame starting inside it, is noise up to there.
class ScanEngine : public platform::Engine {
public:
    using Report = std::function<void(const ScanEvent&)>;
    using StepLog = std::function<void(wired::Step from, wired::Step to)>;

    ScanEngine(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, Report report);

    void start() override;
    void onReceived(const platform::Endpoint& from, const QByteArray& data) override;
    void onTimer() override;
    // Abort: ends at the next step, the end steps still run.
    void abort() override { abort_ = true; run(); }
    // Stop: the address or meter being read is finished, then the scan ends.
    void stop() { stop_ = true; }
    std::optional<uint32_t> wakeAt() const override;
    bool running() const override { return inScan_; }

    int result() const { return result_; }  // 1 ended normally, 2 gateway not found
    const std::vector<TSlave_MBus>& slaves() const { return slaves_; }
    wired::Step step() const { return step_; }
    // Told of every change of step (a trace).
    void onStep(StepLog log) { stepLog_ = std::move(log); }

private:
    struct Wait;
    static std::span<const Wait> waits();
    static const Wait* waitOf(wired::Step step);
    static const Wait* selectionOf(wired::Step digitStep);
    static const Wait& selectionWait(int digit);
    // The meter being read: by the primary scan at an address, or the one the secondary search selected.
    struct MeterRead {
        int frames = 0;     // telegrams read: the frame number of its next REQ_UD2
        int asksAgain = 0;  // of the telegram asked for that did not come whole
        QByteArray last;    // the last telegram read
    };
    // What the primary scan knows of each address not reported yet, in the order first asked, which
    // is the order of the reports: its report waits while it is read, and while the log keeps a
    // request to it open (its telegram may still come, and is read into it from there, its frame count
    // going on, before the next new address).
    struct Account {
        enum class State {
            Asking,  // being read: the address the requests go to
            More,    // a late telegram of it said more follow: asked for them before the next new address
            Ended,   // read, or given up (found when a telegram of it was read)
        };
        int address = -1;
        State state = State::Asking;
        MeterRead read;
        bool asked = false;  // a request to it has gone
    };

    void run();
    bool pass();
    bool wait(const Wait& w);
    void setStep(wired::Step next);
    void go(wired::Step next);
    wired::Step skip(wired::Step next) const;
    bool sleep(uint32_t ms);
    bool send(const QByteArray& request, wired::Step waitStep, int address);
    bool timedOut() { return timing_.timedOut(timeout_); }
    void arrive(const QByteArray& bytes);
    void report(ScanEvent::Event event, int value, bool found, ScanEvent::Kind kind);
    bool read(MeterRead& meter, const Datagram& telegram, std::vector<TSlave_MBus>::iterator at);

    std::deque<Account>::const_iterator askingAt() const;
    const Account& asking() const { return *askingAt(); }
    Account& asking() { return const_cast<Account&>(std::as_const(*this).asking()); }
    bool nextAddress();
    bool stopBeforeAsking();
    void readAddress(const Datagram& answer);
    void readLate(int address, const Datagram& telegram);
    bool readInto(Account& account, const Datagram& telegram);
    void release(bool all);

    bool nextDigit(const Wait& w);
    bool select(const Wait& w);
    void selectionAnswer(const Wait& w, const Datagram& answer);
    void selectionGivenUp(const Wait& w);
    bool selectionHeld() const;
    void readSelected(const Datagram& answer);
    void askAgain();
    void selectedGivenUp();
    void reportSelected();
    void selectionAnswered(const Wait& w, bool ack);
    void endScan(ScanEvent::Kind kind);

    ScanSettings settings_;
    platform::Transport& transport_;
    platform::Timing timing_;
    Report report_;
    StepLog stepLog_;
    AnswerMatcher matcher_;

    bool inScan_ = false, stop_ = false, abort_ = false;
    int result_ = -1;
    wired::Step step_ = wired::Start;
    bool slept_ = false;  // the step's sleep is over: its request goes
    uint32_t timeout_ = 0;
    QByteArray serialBuffer_;
    QByteArray serialNoise_;  // bytes of this wait that start no frame
    uint32_t serialLastAt_ = 0;  // when the line's last bytes came
    std::deque<Account> accounts_;
    int cursor_ = -1;  // the last address asked for the first time
    int selections_ = 0;
    bool selectAgain_ = false;  // the selection goes again: an ACK that came may have been its own
    std::array<int, 8> digits_{};
    MeterRead selected_;
    int device_ = -1;          // its place in the list
    bool foundLineDue_ = false;  // it is listed and its found line not yet reported
    wired::Step resumeStep_ = wired::DigitA;  // the digit step the search goes on at after a read
    int closeTries_ = 0;
    bool sendEnd_ = false;
    ScanEvent::Kind endKind_ = ScanEvent::Primary;
    std::vector<TSlave_MBus> slaves_;
};

} // namespace mbus
