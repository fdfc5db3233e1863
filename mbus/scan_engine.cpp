#include "mbus/scan_engine.h"

#include "mbus/record_decoder.h"

#include <algorithm>
#include <utility>

namespace mbus {

namespace {
constexpr uint32_t kStepMs = 40;            // every request waits this turn of the loop
constexpr uint32_t kPrimarySleepMs = 500;   // before each request of the primary scan
constexpr uint32_t kSecondarySleepMs = 800;  // and of the secondary search
constexpr int kLastPrimary = 250;
constexpr uint8_t kBroadcast = 255, kSelected = 253;
constexpr uint32_t kOverdueMs = 5000;  // an answer owed this long past its time-out is lost
constexpr int kAsksAgain = 2;          // a telegram of a selected meter that did not come whole
// The most selections a full search of a bus of 250 meters can need: the ten of the first digit,
// and ten more under each selection at which meters collided. A collision takes two meters, so at
// most 10 selections of one digit, 100 of two and 125 of each of three to seven digits collide
// (eight digits name one meter). A bus that answers every selection with noise ends there.
constexpr int kMostSelections = 10 + 10 * (10 + 100 + 5 * 125);
constexpr uint8_t kRspUd = 0x08;       // the C field of RSP_UD, its ACD and DFC bits (0x30) aside
constexpr uint8_t kCiVariable = 0x72;  // the variable data structure, the header the decoder reads

// A long frame the decoder may read: an RSP_UD whole as its L field says, with more than its header.
bool usableLongFrame(const QByteArray& a)
{
    const qsizetype n = a.size();
    return n > 21 && uint8_t(a[0]) == 0x68 && uint8_t(a[3]) == 0x68 && a[1] == a[2] && n == uint8_t(a[1]) + 6
           && uint8_t(a[n - 1]) == 0x16 && uint8_t(a[n - 2]) == frameSum(a, 4, n - 2)
           && (uint8_t(a[4]) & 0xCF) == kRspUd && uint8_t(a[6]) == kCiVariable;
}

using namespace wired;

// The digit steps: 0 for Index_A's to 7 for Index_H's.
bool isDigitStep(Step s) { return s >= DigitA && s <= DigitH && (s - DigitA) % 2 == 0; }
int digitOf(Step s) { return (s - DigitA) / 2; }
Step digitStep(int index) { return Step(DigitA + 2 * index); }
// The search one digit deeper; Index_H's stays.
Step deeper(Step s) { return s < DigitH ? Step(s + 2) : DigitH; }
} // namespace

// A step that waits for an answer: how long, what answers it, what an answer does and where it goes
// on, what the time-out does and where it goes on.
struct ScanEngine::Wait {
    enum Answered {
        Goes,          // any answer: on to `next`
        Acked,         // an ACK: on to `next`; any other answer is let go until the time-out
        ReadsAddress,  // the polled address's telegram, `next` for its next telegram
        ReadsSelected, // the selected meter's telegram, `next` for its next telegram
        Selects,       // the selection's: an ACK reads its meter, a NO_SLAVE goes on to the next value of
                       // the digit (`timedOut`'s step), the garbled answer of meters at once one digit deeper (`next`)
    };
    enum TimedOut {
        GoesOn,         // on to `afterTimeOut`
        NotFound,       // the gateway is not there: result 2, on to `afterTimeOut`
        AddressGivenUp, // reported found when a telegram of it was read
        SelectedGivenUp,// the telegram is asked again, or the search goes on
        SelectionGivenUp, // the next value of the digit (`afterTimeOut`), or one deeper after garbled bytes
    };
    Step step;
    Awaits timeout;
    Expect expect;
    const QByteArray* text;  // the answer a gateway command takes
    Answered answered;
    Step next;
    TimedOut timedOut;
    Step afterTimeOut;
};

const ScanEngine::Wait* ScanEngine::waitOf(Step step)
{
    using W = Wait;
    using enum Awaits;
    static constexpr Wait kWaits[] = {
        // step, time-out, what answers it (a gateway command: its text), what an answer does, next, what the time-out does, next
        {AnalyzerWait, GatewayText, Expect::Text, &gateway::AnalyzerEnabled, W::Goes, LineSettings, W::NotFound, End},
        {LineSettingsWait, GatewayText, Expect::Text, &gateway::SettingsDone, W::Goes, PrimaryStart, W::NotFound, End},
        {BroadcastWait, ShortAnswer, Expect::Broadcast, nullptr, W::Goes, NextAddress, W::GoesOn, NextAddress},
        {ResetWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, Nke, W::GoesOn, Nke},
        {NkeWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, Ask, W::GoesOn, Ask},
        {AskWait, LongFrame, Expect::Telegram, nullptr, W::ReadsAddress, Ask, W::AddressGivenUp, NextAddress},
        {SelectedNkeWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, BroadcastReset, W::GoesOn, BroadcastReset},
        {BroadcastResetWait, ShortAnswer, Expect::Broadcast, nullptr, W::Acked, SearchBroadcast, W::GoesOn, SearchBroadcast},
        {SearchBroadcastWait, ShortAnswer, Expect::Broadcast, nullptr, W::Goes, SearchStart, W::GoesOn, SearchStart},
        {DigitAWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitB, W::SelectionGivenUp, DigitA},
        {DigitBWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitC, W::SelectionGivenUp, DigitB},
        {DigitCWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitD, W::SelectionGivenUp, DigitC},
        {DigitDWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitE, W::SelectionGivenUp, DigitD},
        {DigitEWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitF, W::SelectionGivenUp, DigitE},
        {DigitFWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitG, W::SelectionGivenUp, DigitF},
        {DigitGWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitH, W::SelectionGivenUp, DigitG},
        {DigitHWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitH, W::SelectionGivenUp, DigitH},
        {AskSelectedWait, LongFrame, Expect::SelectedTelegram, nullptr, W::ReadsSelected, AskSelected, W::SelectedGivenUp, AskSelected},
        {LeaveAnalyzerWait, GatewayText, Expect::Text, &gateway::AnalyzerDisabled, W::Goes, Done, W::GoesOn, LeaveAnalyzer},
    };
    for (const Wait& w : kWaits)
        if (w.step == step) return &w;
    return nullptr;
}

ScanEngine::ScanEngine(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, Report report)
    : settings_(std::move(settings)), transport_(transport),
      timing_(clock, settings_.timeScalePercent, settings_.timeoutScalePercent), report_(std::move(report))
{
}

void ScanEngine::start()
{
    go(Start);
    stop_ = abort_ = false;
    inScan_ = true;
    slaves_.clear();
    owed_.clear();
    accounts_.clear();
    doubt_ = 0;
    late_ = false;
    open_.active = reading_ = false;
    run();
}

void ScanEngine::onReceived(const platform::Endpoint& from, const QByteArray& data)
{
    // Only the gateway (or the line) answers.
    if (!inScan_ || !(from == settings_.peer)) return;
    run();  // a wait whose time-out is due ends first: what arrives after it is late
    if (!settings_.serial) {
        if (inScan_) arrive(data);
        run();
        return;
    }
    if (data.size() > kMaxAnswer) return;
    // The line has no datagram borders: an ACK is one byte, a long frame its L field plus six.
    serialBuffer_ += data;
    while (inScan_ && !serialBuffer_.isEmpty()) {
        const uint8_t b0 = uint8_t(serialBuffer_[0]);
        qsizetype length = 0;
        if (b0 == 0xE5) length = 1;
        else if (b0 == 0x68 && serialBuffer_.size() >= 4) length = uint8_t(serialBuffer_[1]) + 6;
        else if (b0 == 0x68) break;
        else {
            serialBuffer_.remove(0, 1);
            continue;
        }
        if (serialBuffer_.size() < length) break;
        const QByteArray frame = serialBuffer_.left(length);
        serialBuffer_.remove(0, length);
        arrive(frame);
        run();
    }
}

void ScanEngine::onTimer()
{
    run();
}

std::optional<uint32_t> ScanEngine::wakeAt() const
{
    if (!inScan_) return std::nullopt;
    std::optional<uint32_t> at = timing_.wakeAt();
    // The first report held back goes out once its address's time-out has run out.
    if (!accounts_.empty() && accounts_.front().state == Account::State::Open) {
        const uint32_t released = accounts_.front().until + 1;
        if (!at || int32_t(released - *at) < 0) at = released;
    }
    return at;
}

void ScanEngine::run()
{
    while (inScan_) {
        // An abort while leaving analyzer mode starts the leaving over, with its tries counted anew;
        // one while the end waits for an open selection ends that wait.
        if (abort_ && (step_ != End || timing_.pausing())) {
            abort_ = false;
            giveUp();
            timing_.cancelPause();  // a pause would hand over its own next step
            release(true);
            if (reading_) selectedRead();
            open_.active = false;
            go(End);
        }
        release(false);
        timing_.beginPass();
        if (timing_.pausing()) {
            const std::optional<int> next = timing_.pauseOver();
            if (!next) return;
            step_ = Step(*next);
            slept_ = true;
        }
        if (!pass()) return;
    }
}

void ScanEngine::go(Step next)
{
    step_ = skip(next);
    slept_ = false;
}

// The steps the settings leave out hand over to the next one: the application reset without App_Reset,
// the SND_NKE without SND_NKE; a secondary scan starts at its own first step.
Step ScanEngine::skip(Step next) const
{
    switch (next) {
    case PrimaryStart: return settings_.type == ScanType::Secondary ? SecondaryStart : PrimaryStart;
    case Reset: return settings_.appReset ? Reset : skip(Nke);
    case Nke: return settings_.sndNke ? Nke : Ask;
    case SelectedNke: return settings_.sndNke ? SelectedNke : skip(BroadcastReset);
    case BroadcastReset: return settings_.appReset ? BroadcastReset : SearchBroadcast;
    default: return next;
    }
}

// The sleep before a step's request; the step runs again once it is over, its request going then.
bool ScanEngine::sleep(uint32_t ms)
{
    awaiting_ = false;
    timing_.pauseThen(kStepMs + ms, step_);
    return true;
}

bool ScanEngine::send(const QByteArray& request, Step waitStep)
{
    const Wait& w = *waitOf(waitStep);
    go(waitStep);
    expect_ = w.expect;
    if (w.text) expectedText_ = *w.text;
    timeout_ = timeoutMs(w.timeout, settings_.baudrate, settings_.remote);
    answer_.reset();
    answered_ = false;
    aside_ = 0;
    serialBuffer_.clear();
    awaiting_ = true;
    open_.active = false;  // what comes now may be this request's
    waitStart_ = timing_.startWait();
    transport_.send(settings_.peer, request);
    return true;
}

void ScanEngine::arrive(const QByteArray& data)
{
    if (takeLateTelegram(data)) return;
    if (!awaiting_ && takeOpenSelection(data)) return;
    if (!awaiting_) {
        settle(1);  // nothing is in flight: an earlier request's
        return;
    }
    if (data.size() > kMaxAnswer) {
        answered_ = true;  // the gateway answered, with nothing a step can read
        return;
    }
    switch (fit(data)) {
    case Fit::Mine:
        // The answers come in order: after a request's own telegram nothing a broadcast before it
        // was owed can come. (A gateway may still tell an earlier address's NO_SLAVE after it.)
        if (usableLongFrame(data)) std::erase_if(owed_, [](const Owed& o) { return o.broadcast; });
        // Garbled bytes after a selection or its ACK may be an earlier request's answer, spoiled: while
        // one may still come, the selection's ACK or the selected meter's telegram is waited for, and
        // the search narrows only at the time-out.
        else if ((expect_ == Expect::Selection || expect_ == Expect::SelectedTelegram) && !isAck(data) && earlierMayCome()) {
            ++aside_;
            asideAnswer_ = data;
            return;
        }
        return take(data);
    case Fit::Stale:
        // An owed answer came; with nothing owed, it was this request's own, of no use to its step.
        if (owed() > 0) settle(1);
        else answered_ = true;
        // With fewer owed than were set aside, the last of those is this request's (unless what is
        // owed is in doubt while a selected meter's telegram is waited for: that waits to the time-out).
        if (aside_ > owed() && !(expect_ == Expect::SelectedTelegram && inDoubt())) {
            --aside_;
            take(asideAnswer_);
        }
        return;
    case Fit::Earlier:
        if (expect_ == Expect::SelectedTelegram) --lateTelegrams_;  // the repeat of the one read before
        settle(1);
        return;
    case Fit::Nobody:
        // A meter that acknowledged its selection is there: while what is owed is in doubt, a
        // NO_SLAVE after it may be an earlier request's, and its telegram is waited for.
        if (expect_ == Expect::SelectedTelegram ? earlierMayCome() : aside_ < owed()) {
            ++aside_;
            asideAnswer_ = data;
            return;
        }
        // One of the two was an earlier request's: garbled bytes set aside are taken for the selection's
        // meters answering at once rather than lost for a NO_SLAVE.
        if (expect_ == Expect::Selection && garbledAside()) return take(*garbledAside());
        return take(data);
    }
}

ScanEngine::Fit ScanEngine::fit(const QByteArray& a) const
{
    // Anything but the text a gateway command takes is an answer of the bus to an earlier request
    // (garbled too, where meters answered at once); a command the gateway refuses times out.
    if (expect_ == Expect::Text) return a == expectedText_ ? Fit::Mine : Fit::Earlier;
    // A telegram like the one the selected meter sent before is the repeat of it that an earlier request
    // of this meter may still be owed; else it is this request's own (its telegrams may well be alike, one
    // that says more follow sent again and again). With a fixed C field the meter sends the same one again.
    if (expect_ == Expect::SelectedTelegram && framesRead_ > 0 && lateTelegrams_ > 0 && a == lastTelegram_ && settings_.fixedC == FixedC::None)
        return Fit::Earlier;
    if (usableLongFrame(a)) {
        // A telegram answers only a REQ_UD2, and names the meter: its address, or the identification selected.
        const bool mine = expect_ == Expect::Telegram ? uint8_t(a[5]) == asking().address
                                                      : expect_ == Expect::SelectedTelegram && fitsSelection(a, digits_);
        return mine ? Fit::Mine : Fit::Stale;
    }
    // A meter acknowledges a selection or a request to its address; never a REQ_UD2, nor a broadcast.
    if (isAck(a)) return expect_ == Expect::Ack || expect_ == Expect::Selection ? Fit::Mine : Fit::Stale;
    // Anything else after a selection is meters answering at once: the search narrows, as it does
    // after a REQ_UD2 to the selected address for every answer that is no telegram but the
    // gateway's NO_SLAVE, which may be an earlier request's.
    if (a != gateway::NoSlave && (expect_ == Expect::SelectedTelegram || expect_ == Expect::Selection)) return Fit::Mine;
    return Fit::Nobody;
}

void ScanEngine::take(const QByteArray& a)
{
    settle(aside_);  // what was set aside were earlier requests' answers
    aside_ = 0;
    answer_ = a;
}

int ScanEngine::owed()
{
    const uint32_t now = timing_.clockNow(), overdue = timing_.scaledTimeout(kOverdueMs);
    while (!owed_.empty() && now - owed_.front().tick > overdue) {
        owed_.pop_front();
        ++doubt_;
    }
    return int(owed_.size());
}

bool ScanEngine::earlierMayCome()
{
    const bool owes = aside_ < owed();  // counted first: an overdue one raises the doubt
    return owes || inDoubt();
}

// Answers of earlier requests came: each one settles what is owed, or else spends the doubt of one
// request let go (its answer came after all, or a later one did).
void ScanEngine::settle(int answers)
{
    for (int i = 0; i < answers; ++i) {
        if (owed() > 0) owed_.pop_front();
        else if (doubt_ > 0) --doubt_;
    }
}

void ScanEngine::giveUp()
{
    // On a serial line the meters answer themselves, and an empty address stays silent: only the
    // gateway owes an answer to every request. What was set aside answered earlier requests, and
    // this one is owed from its own time-out. (Taken for this one's, the last of them would leave an
    // earlier request's tick on what is owed: in a run of answers that all come late, that goes
    // overdue while its answer is still on the way, and the answer then ends the next address's wait.)
    // A late run shows itself by an addressed request that had no answer in its wait; while only
    // broadcasts are owed, the gateway has answered every addressed request in time.
    if (!awaiting_) {
        aside_ = 0;
        return;
    }
    if (aside_ > 0 && owedOnlyByBroadcasts()) {
        // So what came was this request's own answer, and, the answers coming in order, what the
        // broadcasts before it were owed can no longer come. (Unless the gateway answers every
        // request late, the broadcast too: nothing but a telegram after a NO_SLAVE tells that. So as
        // many answers as went missing are in doubt.)
        doubt_ += std::max(0, int(owed_.size()) + 1 - aside_);
        owed_.clear();
    } else {
        settle(aside_);
        if (!answered_ && !settings_.serial) owed_.push_back({timing_.clockNow(), expect_ == Expect::Broadcast});
    }
    if (aside_ == 0 && !answered_ && !settings_.serial && expect_ != Expect::Broadcast && expect_ != Expect::Text) late_ = true;
    aside_ = 0;
    awaiting_ = false;
}

bool ScanEngine::owedOnlyByBroadcasts()
{
    owed();  // what is overdue first
    return std::all_of(owed_.begin(), owed_.end(), [](const Owed& o) { return o.broadcast; });
}

std::optional<QByteArray> ScanEngine::takeAnswer()
{
    std::optional<QByteArray> a;
    a.swap(answer_);
    if (a) {
        awaiting_ = false;
        answered_ = true;
    }
    return a;
}

void ScanEngine::report(int event, int value, int found, int kind)
{
    if (report_) report_({event, value, found, kind});
}

void ScanEngine::release(bool all)
{
    const uint32_t now = timing_.clockNow();
    while (!accounts_.empty()) {
        const Account a = accounts_.front();
        const bool reading = a.state == Account::State::Asking || a.state == Account::State::More;
        const bool open = a.state == Account::State::Open && int32_t(now - a.until) <= 0;
        if (!all && (reading || open)) return;
        accounts_.pop_front();
        // An abort leaves the address being asked unreported, unless a telegram of it was read.
        if (a.state != Account::State::Asking || a.frames > 0) report(2, a.address, a.frames > 0 ? 1 : 0, 1);
    }
}

// The address being asked: there is one from step 4 to the end of its read.
std::deque<ScanEngine::Account>::const_iterator ScanEngine::askingAt() const
{
    return std::find_if(accounts_.begin(), accounts_.end(), [](const Account& a) { return a.state == Account::State::Asking; });
}

bool ScanEngine::takeLateTelegram(const QByteArray& a)
{
    if (accounts_.empty() || !usableLongFrame(a)) return false;
    const uint32_t now = timing_.clockNow();
    const auto open = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& x) {
        return x.state == Account::State::Open && x.address == uint8_t(a[5]) && int32_t(now - x.until) <= 0;
    });
    if (open == accounts_.end()) return false;
    // The answer that ended its wait was an earlier request's.
    open->state = readTelegram(*open, a) ? Account::State::More : Account::State::Read;
    return true;
}

// Stop before an address is asked anything ends the scan without it; else the request goes to it.
bool ScanEngine::stopBeforeAsking()
{
    Account& a = asking();
    if (!stop_ || a.asked) {
        a.asked = true;
        return false;
    }
    accounts_.erase(askingAt());
    go(NextAddress);
    return true;
}

// The scan's next address: a meter whose telegram came late is read on first, then the next new one.
bool ScanEngine::nextAddress()
{
    const auto more = std::find_if(accounts_.begin(), accounts_.end(), [](const Account& a) { return a.state == Account::State::More; });
    if (more != accounts_.end()) {
        more->state = Account::State::Asking;
        go(Ask);
        return true;
    }
    if (cursor_ >= kLastPrimary || stop_) {
        // The scan ends once no address asked can still be found.
        if (!accounts_.empty()) return false;
        endKind_ = 1;
        sendEnd_ = true;
        result_ = 1;
        go(End);
        return true;
    }
    accounts_.push_back({++cursor_});
    go(Reset);
    return true;
}

// Adds a telegram of the meter at the account's address, the list kept in the order of the
// addresses; true while the meter has more telegrams to be asked for.
bool ScanEngine::readTelegram(Account& account, const QByteArray& telegram)
{
    const std::span<const uint8_t> frame(reinterpret_cast<const uint8_t*>(telegram.constData()), size_t(telegram.size()));
    const auto after = std::find_if(slaves_.begin(), slaves_.end(), [&](const TSlave_MBus& s) { return s.Primary_Addresss >= account.address; });
    bool complete = true;
    if (account.frames == 0) slaves_.insert(after, Decode_Wired_Frame(frame, complete));
    else Decode_Wired_Frame(frame, *after, complete);
    ++account.frames;
    return !complete && account.frames < settings_.cutAfter;
}

void ScanEngine::readAddress(const QByteArray& answer)
{
    Account& a = asking();
    if (usableLongFrame(answer)) {
        if (readTelegram(a, answer)) return go(Ask);
        a.state = Account::State::Read;
        return go(NextAddress);
    }
    // On a serial line no gateway answers for a meter: what came was the meter's.
    a.state = settings_.serial ? Account::State::Read : Account::State::Open;
    a.until = waitStart_ + timing_.scaledTimeout(timeout_);
    go(NextAddress);
}

void ScanEngine::readSelected(const QByteArray& answer)
{
    if (!usableLongFrame(answer)) {
        if (framesRead_ > 0) return askAgain();  // a telegram of the meter being read came spoiled
        resumeStep_ = deeper(resumeStep_);  // several meters answered: narrow the search
        return go(resumeStep_);
    }
    const std::span<const uint8_t> frame(reinterpret_cast<const uint8_t*>(answer.constData()), size_t(answer.size()));
    bool complete = true;
    if (framesRead_ == 0) {
        slaves_.push_back(Decode_Wired_Frame(frame, complete));
        device_ = int(slaves_.size()) - 1;
        reading_ = true;
        lateTelegrams_ = 0;
    } else {
        Decode_Wired_Frame(frame, slaves_[size_t(device_)], complete);
    }
    ++framesRead_;
    asksAgain_ = 0;
    lastTelegram_ = answer;
    if (!complete && framesRead_ < settings_.cutAfter) return go(AskSelected);
    selectedRead();
    go(resumeStep_);
}

// The telegram asked for did not come whole: asked again with the same frame count bit, so that the
// meter sends it again rather than its next one; the meter is read with what came once that fails too.
void ScanEngine::askAgain()
{
    if (asksAgain_++ < kAsksAgain) return go(AskSelected);
    selectedRead();
    go(resumeStep_);
}

void ScanEngine::selectedRead()
{
    reading_ = false;
    report(2, int(slaves_[size_t(device_)].Identification), 1, 2);
}

std::optional<QByteArray> ScanEngine::garbledAside() const
{
    return aside_ > 0 && asideAnswer_ != gateway::NoSlave ? std::optional(asideAnswer_) : std::nullopt;
}

bool ScanEngine::selectionOpen() const
{
    return open_.active && int32_t(timing_.clockNow() - open_.until) <= 0;
}

bool ScanEngine::selectionHeld() const
{
    return selectionOpen() && open_.holds;
}

bool ScanEngine::takeOpenSelection(const QByteArray& a)
{
    if (!selectionOpen()) return false;
    // Nothing was asked since the selection: an answer that comes now is its own or an earlier
    // request's, and only the selection's meters answer with an ACK or at once (so the NO_SLAVE that
    // ended its wait was an earlier request's). Another NO_SLAVE or a telegram leaves it open.
    settle(1);
    const int index = int(std::find(open_.digits.begin(), open_.digits.end(), -1) - open_.digits.begin()) - 1;
    const Step here = digitStep(index);
    if (usableLongFrame(a) || a == gateway::NoSlave) return true;
    // Garbled bytes narrow the search; while they may be an earlier request's, an ACK that comes before
    // the time-out still reads its meter.
    if (isAck(a) || !open_.holds) open_.active = false;
    if (!isAck(a) && index == 7) return true;
    timing_.cancelPause();
    sendEnd_ = false;  // the search goes on
    digits_ = open_.digits;
    if (isAck(a)) {
        framesRead_ = 0;
        resumeStep_ = here;
        go(AskSelected);
    } else {
        go(deeper(here));  // meters answered at once
    }
    return true;
}

// The search is complete: the end event goes once analyzer mode is left.
void ScanEngine::endSearch()
{
    endKind_ = 2;
    sendEnd_ = true;
    go(End);
}

// A digit step: its digit counts on, every less significant one becomes a wildcard; past 9 the search
// backs up to the digit before (past Index_A's it is complete); else the selection goes after the sleep.
bool ScanEngine::nextDigit(int index)
{
    if (stop_) {
        go(End);
        return true;
    }
    if (selections_ >= kMostSelections) {
        endSearch();
        return true;
    }
    for (size_t i = size_t(index) + 1; i < digits_.size(); ++i) digits_[i] = -1;
    if (++digits_[size_t(index)] > 9) {
        digits_[size_t(index)] = -1;
        if (index == 0) endSearch();
        else go(digitStep(index - 1));
        return true;
    }
    return sleep(kSecondarySleepMs);
}

bool ScanEngine::select(int index)
{
    if (selectionHeld()) {
        timing_.pauseUntil(open_.until + 1, step_);  // the selection before is still open
        return true;
    }
    if (stop_) {
        go(End);
        return true;
    }
    ++selections_;
    return send(Make_Req_Select_Secondary(digits_, settings_.fixedC), Step(digitStep(index) + 1));
}

void ScanEngine::selectionAnswer(const Wait& w, const QByteArray& a)
{
    const Step here = Step(w.step - 1);  // the wait's digit step
    if (isAck(a)) {
        framesRead_ = 0;
        resumeStep_ = here;
        return go(AskSelected);
    }
    if (a != gateway::NoSlave) return go(w.next);  // a collision: one digit deeper
    // A NO_SLAVE may be an earlier request's: the selection stays open to its time-out as long as the
    // next request would take to go (the end of the search waits as long); while something owed or in
    // doubt makes that likely, nothing else goes until then (it is taken for the answer in doubt, once).
    const bool owes = owed() > 0, holds = owes || inDoubt();
    uint32_t until = waitStart_ + timing_.scaledTimeout(timeout_);
    const uint32_t next = timing_.clockNow() + timing_.scaled(kStepMs + kSecondarySleepMs);
    if (!holds && int32_t(next - until) < 0) until = next;
    open_ = {true, holds, digits_, until};
    if (holds && !owes && doubt_ > 0) --doubt_;
    go(here);
}

void ScanEngine::selectionGivenUp(const Wait& w)
{
    // Garbled bytes set aside were the meters' answer at once: nothing came after them.
    const bool collided = garbledAside().has_value();
    giveUp();
    go(collided ? w.next : w.afterTimeOut);
}

void ScanEngine::selectedGivenUp()
{
    // Garbled bytes set aside were the meters' answer: nothing came after them. A telegram asked for
    // that did not come may still come, the same as the one before when the meter sent it again.
    const std::optional<QByteArray> garbled = garbledAside();
    if (framesRead_ > 0 && !answered_) ++lateTelegrams_;
    giveUp();
    if (garbled) readSelected(*garbled);
    else if (framesRead_ > 0) askAgain();
    else go(resumeStep_);
}

// One call of the step in hand: false while it waits.
bool ScanEngine::wait(const Wait& w)
{
    if (const auto a = takeAnswer()) {
        switch (w.answered) {
        case Wait::Goes: go(w.next); return true;
        case Wait::Acked:
            if (isAck(*a)) {
                go(w.next);
                return true;
            }
            awaiting_ = true;  // anything else is let go until the time-out
            break;
        case Wait::ReadsAddress: readAddress(*a); return true;
        case Wait::ReadsSelected: readSelected(*a); return true;
        case Wait::Selects: selectionAnswer(w, *a); return true;
        }
    }
    if (!timedOut()) return false;
    switch (w.timedOut) {
    case Wait::GoesOn: giveUp(); break;
    case Wait::NotFound:
        giveUp();
        result_ = 2;
        break;
    case Wait::AddressGivenUp:
        giveUp();
        asking().state = Account::State::Read;  // found when a telegram of it was read
        break;
    case Wait::SelectedGivenUp: selectedGivenUp(); return true;
    case Wait::SelectionGivenUp: selectionGivenUp(w); return true;
    }
    go(w.afterTimeOut);
    return true;
}

bool ScanEngine::pass()
{
    if (const Wait* w = waitOf(step_)) return wait(*w);
    if (isDigitStep(step_)) return slept_ ? select(digitOf(step_)) : nextDigit(digitOf(step_));
    const auto address = [this] { return uint8_t(asking().address); };
    switch (step_) {
    case Start:
        sendEnd_ = false;
        result_ = 1;
        if (settings_.serial) go(PrimaryStart);
        else send(gateway::EnableAnalyzer, AnalyzerWait);
        return true;
    case LineSettings:
        result_ = 1;
        if (settings_.serial) go(PrimaryStart);
        else send(Make_Req_Line_Settings(settings_.baudrate, settings_.parity), LineSettingsWait);
        return true;
    case PrimaryStart:
        if (slept_) return send(Make_Req_SND_NKE(kBroadcast), BroadcastWait);
        cursor_ = -1;
        report(1, 0, 0, 1);
        return sleep(kPrimarySleepMs);
    case NextAddress: return nextAddress();
    case Reset:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_App_Reset(address(), settings_.appResetByte, settings_.fixedC), ResetWait);
    case Nke:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_SND_NKE(address()), NkeWait);
    case Ask:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_UD2(address(), asking().frames, settings_.fixedC), AskWait);
    case SecondaryStart:
        report(1, 0, 0, 2);
        go(SelectedNke);
        return true;
    case SelectedNke:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_SND_NKE(kSelected), SelectedNkeWait);
    case BroadcastReset:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_App_Reset(kBroadcast, settings_.appResetByte, settings_.fixedC), BroadcastResetWait);
    case SearchBroadcast:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_SND_NKE(kBroadcast), SearchBroadcastWait);
    case SearchStart:
        digits_.fill(-1);
        selections_ = 0;
        go(DigitA);
        return true;
    case AskSelected:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_UD2(kSelected, framesRead_, settings_.fixedC), AskSelectedWait);
    case End:
        // The search ends only once the last selection can no longer be answered.
        if (selectionOpen()) {
            timing_.pauseUntil(open_.until + 1, End);
            return true;
        }
        closeTries_ = 0;
        abort_ = false;
        go(LeaveAnalyzer);
        return true;
    case LeaveAnalyzer:
        if (settings_.serial || closeTries_ > 2) {
            go(Done);
        } else {
            ++closeTries_;
            send(gateway::DisableAnalyzer, LeaveAnalyzerWait);
        }
        return true;
    case Done:
        release(true);
        inScan_ = false;
        awaiting_ = false;
        if (sendEnd_) report(3, 0, 0, endKind_);
        return false;
    default: go(End); return true;
    }
}

} // namespace mbus
