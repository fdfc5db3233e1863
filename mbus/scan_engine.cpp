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
constexpr uint32_t kFramePauseChars = 10;  // a pause this many characters long on the line ends a frame
constexpr int kAsksAgain = 2;          // a telegram of a selected meter that did not come whole
// The most selections a full search of a bus of 250 meters can need: the ten of the first digit,
// and ten more under each selection at which meters collided. A collision takes two meters, so at
// most 10 selections of one digit, 100 of two and 125 of each of three to seven digits collide
// (eight digits name one meter). A bus that answers every selection with noise ends there.
constexpr int kMostSelections = 10 + 10 * (10 + 100 + 5 * 125);

// Where the first whole long frame after the start of the line's bytes begins, else -1.
qsizetype nextWholeFrame(const QByteArray& b)
{
    for (qsizetype at = b.indexOf(char(0x68), 1); at > 0; at = b.indexOf(char(0x68), at + 1))
        if (wholeLongFrame(b, at) > 0) return at;
    return -1;
}

using namespace wired;

constexpr std::pair<Step, const char*> kStepNames[] = {
    {Start, "Start"}, {AnalyzerWait, "AnalyzerWait"}, {LineSettings, "LineSettings"}, {LineSettingsWait, "LineSettingsWait"},
    {PrimaryStart, "PrimaryStart"}, {BroadcastWait, "BroadcastWait"}, {NextAddress, "NextAddress"}, {Reset, "Reset"},
    {ResetWait, "ResetWait"}, {Nke, "Nke"}, {NkeWait, "NkeWait"}, {Ask, "Ask"}, {AskWait, "AskWait"},
    {SecondaryStart, "SecondaryStart"}, {SelectedNke, "SelectedNke"}, {SelectedNkeWait, "SelectedNkeWait"},
    {BroadcastReset, "BroadcastReset"}, {BroadcastResetWait, "BroadcastResetWait"}, {SearchBroadcast, "SearchBroadcast"},
    {SearchBroadcastWait, "SearchBroadcastWait"}, {SearchStart, "SearchStart"},
    {DigitA, "DigitA"}, {DigitAWait, "DigitAWait"}, {DigitB, "DigitB"}, {DigitBWait, "DigitBWait"},
    {DigitC, "DigitC"}, {DigitCWait, "DigitCWait"}, {DigitD, "DigitD"}, {DigitDWait, "DigitDWait"},
    {DigitE, "DigitE"}, {DigitEWait, "DigitEWait"}, {DigitF, "DigitF"}, {DigitFWait, "DigitFWait"},
    {DigitG, "DigitG"}, {DigitGWait, "DigitGWait"}, {DigitH, "DigitH"}, {DigitHWait, "DigitHWait"},
    {AskSelected, "AskSelected"}, {AskSelectedWait, "AskSelectedWait"},
    {End, "End"}, {LeaveAnalyzer, "LeaveAnalyzer"}, {LeaveAnalyzerWait, "LeaveAnalyzerWait"}, {Done, "Done"},
};
} // namespace

const char* wired::stepName(Step step)
{
    const auto n = std::ranges::find(kStepNames, step, &std::pair<Step, const char*>::first);
    return n == std::end(kStepNames) ? "?" : n->second;
}

// A step that waits for an answer: how long, what answers it, what an answer does and where it goes
// on, what the time-out does and where it goes on.
struct ScanEngine::Wait {
    enum Answered {
        Goes,           // any answer that ends the wait (scan_engine.h): on to `next`
        Acked,          // an ACK: on to `next`; any other answer is let go until the time-out
        RunsOut,        // none: no meter acknowledges a broadcast, so every answer is let go until the
                        // time-out (`next` is the time-out's)
        ReadsAddress,   // the polled address's telegram is read, `next` for its next one; else the next address
        ReadsSelected,  // the selected meter's telegram is read, `next` for its next one; else the search goes on
        Selects,        // a selection's (of digit `digit`, sent by its digit step `afterTimeOut`): an ACK reads
                        // its meter; a NO_SLAVE goes on to the digit's next value (`afterTimeOut`), the garbled
                        // answer of meters at once one digit deeper (`next`; Index_H's stays)
    };
    enum TimedOut {
        GoesOn,            // on to `afterTimeOut`
        NotFound,          // the gateway is not there: result 2, on to `afterTimeOut`
        AddressGivenUp,    // reported found when a telegram of it was read; on to `afterTimeOut`
        SelectedGivenUp,   // a telegram of the meter being read is asked again (`afterTimeOut`); else the search goes on
        SelectionGivenUp,  // the digit's next value (`afterTimeOut`), or one deeper (`next`) after garbled bytes
    };
    Step step;
    Awaits timeout;
    Expect expect;
    const QByteArray* text;  // the answer a gateway command takes
    Answered answered;
    Step next;
    TimedOut timedOut;
    Step afterTimeOut;
    int digit = -1;  // a selection's: 0 for Index_A to 7 for Index_H
};

std::span<const ScanEngine::Wait> ScanEngine::waits()
{
    using W = Wait;
    using enum Awaits;
    static constexpr Wait kWaits[] = {
        // step, time-out, what answers it (a gateway command: its text), what an answer does, next, what the time-out does,
        // next, a selection's digit
        {AnalyzerWait, GatewayText, Expect::Text, &gateway::AnalyzerEnabled, W::Goes, LineSettings, W::NotFound, End},
        {LineSettingsWait, GatewayText, Expect::Text, &gateway::SettingsDone, W::Goes, PrimaryStart, W::NotFound, End},
        {BroadcastWait, ShortAnswer, Expect::Broadcast, nullptr, W::Goes, NextAddress, W::GoesOn, NextAddress},
        {ResetWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, Nke, W::GoesOn, Nke},
        {NkeWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, Ask, W::GoesOn, Ask},
        {AskWait, LongFrame, Expect::Telegram, nullptr, W::ReadsAddress, Ask, W::AddressGivenUp, NextAddress},
        {SelectedNkeWait, ShortAnswer, Expect::Ack, nullptr, W::Acked, BroadcastReset, W::GoesOn, BroadcastReset},
        {BroadcastResetWait, ShortAnswer, Expect::Broadcast, nullptr, W::RunsOut, SearchBroadcast, W::GoesOn, SearchBroadcast},
        {SearchBroadcastWait, ShortAnswer, Expect::Broadcast, nullptr, W::Goes, SearchStart, W::GoesOn, SearchStart},
        {DigitAWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitB, W::SelectionGivenUp, DigitA, 0},
        {DigitBWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitC, W::SelectionGivenUp, DigitB, 1},
        {DigitCWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitD, W::SelectionGivenUp, DigitC, 2},
        {DigitDWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitE, W::SelectionGivenUp, DigitD, 3},
        {DigitEWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitF, W::SelectionGivenUp, DigitE, 4},
        {DigitFWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitG, W::SelectionGivenUp, DigitF, 5},
        {DigitGWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitH, W::SelectionGivenUp, DigitG, 6},
        {DigitHWait, ShortAnswer, Expect::Selection, nullptr, W::Selects, DigitH, W::SelectionGivenUp, DigitH, 7},
        {AskSelectedWait, LongFrame, Expect::SelectedTelegram, nullptr, W::ReadsSelected, AskSelected, W::SelectedGivenUp, AskSelected},
        {LeaveAnalyzerWait, GatewayText, Expect::Text, &gateway::AnalyzerDisabled, W::Goes, Done, W::GoesOn, LeaveAnalyzer},
    };
    return kWaits;
}

const ScanEngine::Wait* ScanEngine::waitOf(Step step)
{
    const auto w = std::ranges::find(waits(), step, &Wait::step);
    return w == waits().end() ? nullptr : &*w;
}

// The wait of the selection a digit step sends; none for any other step.
const ScanEngine::Wait* ScanEngine::selectionOf(Step digitStep)
{
    const auto w = std::ranges::find_if(waits(), [&](const Wait& x) { return x.digit >= 0 && x.afterTimeOut == digitStep; });
    return w == waits().end() ? nullptr : &*w;
}

const ScanEngine::Wait& ScanEngine::selectionWait(int digit)
{
    return *std::ranges::find(waits(), digit, &Wait::digit);
}

ScanEngine::ScanEngine(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, Report report)
    : settings_(std::move(settings)), transport_(transport),
      timing_(clock, settings_.timeScalePercent, settings_.timeoutScalePercent), report_(std::move(report)),
      matcher_(timing_, settings_.serial)
{
}

void ScanEngine::start()
{
    go(Start);
    stop_ = abort_ = false;
    inScan_ = true;
    slaves_.clear();
    accounts_.clear();
    matcher_.clear();
    foundLineDue_ = false;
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
    // The line has no datagram borders: an ACK is one byte, a long frame its L field plus six. A frame
    // still short when the line has paused was cut short: it is noise, and what comes now starts anew.
    const uint32_t now = timing_.clockNow();
    const uint32_t pause = std::max<uint32_t>(50, kFramePauseChars * 11 * 1000 / std::max<uint32_t>(settings_.baudrate, 300));
    if (!serialBuffer_.isEmpty() && now - serialLastAt_ > timing_.scaledTimeout(pause)) serialNoise_ += std::exchange(serialBuffer_, {});
    serialLastAt_ = now;
    serialBuffer_ += data;
    while (inScan_ && !serialBuffer_.isEmpty()) {
        const uint8_t b0 = uint8_t(serialBuffer_[0]);
        qsizetype length = 0;
        if (b0 == 0xE5) length = 1;
        else if (b0 == 0x68 && serialBuffer_.size() >= 4) length = uint8_t(serialBuffer_[1]) + 6;
        else if (b0 == 0x68) break;
        else {
            serialNoise_ += serialBuffer_[0];
            serialBuffer_.remove(0, 1);
            continue;
        }
        // A frame spoiled or cut short with a whole one right after it: it is noise up to that one.
        if (length > 1 && wholeLongFrame(serialBuffer_) == 0) {
            if (const qsizetype next = nextWholeFrame(serialBuffer_); next > 0 && (next < length || serialBuffer_.size() < length)) {
                serialNoise_ += serialBuffer_.left(next);
                serialBuffer_.remove(0, next);
                continue;
            }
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
    const auto sooner = [&at](uint32_t tick) {
        if (!at || int32_t(tick - *at) < 0) at = tick;
    };
    // The first report held back goes out once its address's time-out has run out; the search asks
    // nothing while the selection before holds, and ends only once the last can no longer be answered.
    if (!accounts_.empty() && accounts_.front().state == Account::State::Ended) {
        if (const std::optional<uint32_t> until = matcher_.openUntil(accounts_.front().address)) sooner(*until + 1);
    }
    const Request* open = matcher_.openSelection();
    if (open && (step_ == End || (selectionOf(step_) && slept_ && open->holds))) sooner(open->until + 1);
    return at;
}

void ScanEngine::run()
{
    while (inScan_) {
        // An abort while leaving analyzer mode starts the leaving over, with its tries counted anew;
        // one while the end waits for an open selection ends that wait.
        if (abort_ && (step_ != End || matcher_.openSelection())) {
            abort_ = false;
            matcher_.giveUp();
            timing_.cancelPause();  // a pause would hand over its own next step
            release(true);
            if (foundLineDue_) reportSelected();
            matcher_.closeSelection();
            go(End);
        }
        release(false);
        timing_.beginPass();
        if (timing_.pausing()) {
            const std::optional<int> next = timing_.pauseOver();
            if (!next) return;
            setStep(Step(*next));
            slept_ = true;
        }
        if (!pass()) return;
    }
}

// Every change of step goes through here.
void ScanEngine::setStep(Step next)
{
    if (next == step_) return;
    if (stepLog_) stepLog_(step_, next);
    step_ = next;
}

void ScanEngine::go(Step next)
{
    setStep(skip(next));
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
    timing_.pauseThen(kStepMs + ms, step_);
    return true;
}

// The request goes to `address` (none: a gateway command), answered as its wait's row says.
bool ScanEngine::send(const QByteArray& bytes, Step waitStep, int address)
{
    const Wait& w = *waitOf(waitStep);
    go(waitStep);
    timeout_ = timeoutMs(w.timeout, settings_.baudrate, settings_.remote);
    Request r;
    r.expect = w.expect;
    if (w.text) r.text = *w.text;
    r.address = address;
    r.digits = digits_;
    if (w.expect == Expect::SelectedTelegram && selected_.frames > 0 && settings_.fixedC == FixedC::None) r.repeat = selected_.last;
    serialBuffer_.clear();
    serialNoise_.clear();
    r.span = timing_.scaledTimeout(timeoutMs(w.timeout, settings_.baudrate, false));  // a remote gateway's extra wait aside
    r.ends = timing_.startWait() + timing_.scaledTimeout(timeout_);
    matcher_.sent(std::move(r));
    transport_.send(settings_.peer, bytes);
    return true;
}

// What the matcher says an answer answers; an answer in a wait is taken up by the wait's step.
void ScanEngine::arrive(const QByteArray& bytes)
{
    const Datagram d = classify(bytes);
    const Verdict v = matcher_.arrive(d);
    switch (v.kind) {
    case Verdict::None: return;
    case Verdict::LateTelegram: return readLate(v.address, d);
    case Verdict::SelectionAcked:
    case Verdict::SelectionCollided:
        timing_.cancelPause();
        sendEnd_ = false;  // the search goes on
        digits_ = v.digits;
        // The selection's digit is its last one not a wildcard.
        return selectionAnswered(selectionWait(int(std::find(v.digits.begin(), v.digits.end(), -1) - v.digits.begin()) - 1),
                                 v.kind == Verdict::SelectionAcked);
    }
}

void ScanEngine::report(ScanEvent::Event event, int value, bool found, ScanEvent::Kind kind)
{
    if (report_) report_({event, value, found ? 1 : 0, kind});
}

// Adds a telegram of the meter being read, a new slave at `at` for its first, else its records to the
// slave at `at`; true while the meter says more follow and Cut_After leaves room.
bool ScanEngine::read(MeterRead& meter, const Datagram& telegram, std::vector<TSlave_MBus>::iterator at)
{
    const std::span<const uint8_t> frame(reinterpret_cast<const uint8_t*>(telegram.bytes.constData()), size_t(telegram.bytes.size()));
    bool complete = true;
    if (meter.frames == 0) slaves_.insert(at, Decode_Wired_Frame(frame, complete));
    else Decode_Wired_Frame(frame, *at, complete);
    ++meter.frames;
    meter.asksAgain = 0;
    meter.last = telegram.bytes;
    return !complete && meter.frames < settings_.cutAfter;
}

void ScanEngine::release(bool all)
{
    while (!accounts_.empty()) {
        const Account a = accounts_.front();
        const bool reading = a.state == Account::State::Asking || a.state == Account::State::More;
        if (!all && (reading || matcher_.openAddress(a.address))) return;
        accounts_.pop_front();
        matcher_.closeAddress(a.address);
        // An abort leaves the address being asked unreported, unless a telegram of it was read.
        if (a.state != Account::State::Asking || a.read.frames > 0) report(ScanEvent::Slave, a.address, a.read.frames > 0, ScanEvent::Primary);
    }
}

// The address being asked: there is one from step 4 to the end of its read.
std::deque<ScanEngine::Account>::const_iterator ScanEngine::askingAt() const
{
    return std::find_if(accounts_.begin(), accounts_.end(), [](const Account& a) { return a.state == Account::State::Asking; });
}

// A telegram of an address whose request the log kept open, read into its account.
void ScanEngine::readLate(int address, const Datagram& telegram)
{
    const auto a = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& x) { return x.address == address; });
    if (a == accounts_.end()) return;
    a->state = readInto(*a, telegram) ? Account::State::More : Account::State::Ended;
    // Its next telegram is asked for first while the next new address has been asked nothing yet.
    const auto next = askingAt();
    if (a->state == Account::State::More && next != accounts_.end() && !next->asked && next->address == cursor_) {
        accounts_.erase(next);
        --cursor_;
        timing_.cancelPause();
        go(NextAddress);
    }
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
        result_ = 1;
        endScan(ScanEvent::Primary);
        return true;
    }
    accounts_.push_back({++cursor_});
    go(Reset);
    return true;
}

// A telegram of the meter at the account's address, the list kept in the order of the addresses;
// true while it has more to be asked for.
bool ScanEngine::readInto(Account& account, const Datagram& telegram)
{
    const auto at = std::find_if(slaves_.begin(), slaves_.end(), [&](const TSlave_MBus& s) { return s.Primary_Addresss >= account.address; });
    return read(account.read, telegram, at);
}

void ScanEngine::readAddress(const Datagram& answer)
{
    Account& a = asking();
    if (answer.kind == Datagram::Kind::Telegram) {
        if (readInto(a, answer)) return go(Ask);
        a.state = Account::State::Ended;
        return go(NextAddress);
    }
    // On a serial line no gateway answers for a meter: what came was the meter's.
    a.state = Account::State::Ended;
    if (!settings_.serial) matcher_.keepAddressOpen();
    go(NextAddress);
}

void ScanEngine::readSelected(const Datagram& answer)
{
    if (answer.kind != Datagram::Kind::Telegram) {
        if (selected_.frames > 0) return askAgain();  // a telegram of the meter being read came spoiled
        resumeStep_ = selectionOf(resumeStep_)->next;  // several meters answered: narrow the search
        return go(resumeStep_);
    }
    const bool first = selected_.frames == 0;
    const bool more = read(selected_, answer, first ? slaves_.end() : slaves_.begin() + device_);
    if (first) {
        device_ = int(slaves_.size()) - 1;
        foundLineDue_ = true;
    }
    if (more) return go(AskSelected);
    reportSelected();
    go(resumeStep_);
}

// The telegram asked for did not come whole: asked again with the same frame count bit, so that the
// meter sends it again rather than its next one; the meter is read with what came once that fails too.
void ScanEngine::askAgain()
{
    if (selected_.asksAgain++ < kAsksAgain) return go(AskSelected);
    reportSelected();
    go(resumeStep_);
}

void ScanEngine::reportSelected()
{
    foundLineDue_ = false;
    report(ScanEvent::Slave, int(slaves_[size_t(device_)].Identification), true, ScanEvent::Secondary);
}

bool ScanEngine::selectionHeld() const
{
    const Request* open = matcher_.openSelection();
    return open && open->holds;
}

// The selection of `w` was answered: by an ACK, its meter is read from its first telegram and the search
// goes on at its digit step after it; by meters at once, the search goes one digit deeper.
void ScanEngine::selectionAnswered(const Wait& w, bool ack)
{
    if (!ack) return go(w.next);
    selected_.frames = 0;
    resumeStep_ = w.afterTimeOut;
    go(AskSelected);
}

// The scan ran through its addresses or digits (or a primary scan was stopped): the end event of its
// kind goes once analyzer mode is left.
void ScanEngine::endScan(ScanEvent::Kind kind)
{
    endKind_ = kind;
    sendEnd_ = true;
    go(End);
}

// A digit step: its digit counts on, every less significant one becomes a wildcard; past 9 the search
// backs up to the digit before (past Index_A's it is complete); else the selection goes after the sleep.
bool ScanEngine::nextDigit(const Wait& w)
{
    const int index = w.digit;
    if (stop_) {
        go(End);
        return true;
    }
    if (selections_ >= kMostSelections) {
        endScan(ScanEvent::Secondary);
        return true;
    }
    for (size_t i = size_t(index) + 1; i < digits_.size(); ++i) digits_[i] = -1;
    if (++digits_[size_t(index)] > 9) {
        digits_[size_t(index)] = -1;
        if (index == 0) endScan(ScanEvent::Secondary);
        else go(selectionWait(index - 1).afterTimeOut);
        return true;
    }
    return sleep(kSecondarySleepMs);
}

bool ScanEngine::select(const Wait& w)
{
    if (selectionHeld()) return false;  // the selection before is still open
    // Stop ends the search here; a selection to go again for the ACK that came has its meter read on that ACK.
    if (stop_) {
        if (std::exchange(selectAgain_, false)) selectionAnswered(w, true);
        else go(End);
        return true;
    }
    selectAgain_ = false;
    ++selections_;
    return send(Make_Req_Select_Secondary(digits_, settings_.fixedC), w.step, kSelected);
}

void ScanEngine::selectionAnswer(const Wait& w, const Datagram& a)
{
    if (a.kind != Datagram::Kind::NoSlave) return selectionAnswered(w, a.kind == Datagram::Kind::Ack);
    // A NO_SLAVE may be an earlier request's: the selection stays open to its time-out as long as the
    // next request would take to go (the end of the search waits as long), or, while something owed or
    // in doubt makes that likely, it holds to its time-out.
    matcher_.keepSelectionOpen(timing_.clockNow() + timing_.scaled(kStepMs + kSecondarySleepMs));
    go(w.afterTimeOut);
}

void ScanEngine::selectionGivenUp(const Wait& w)
{
    // Garbled bytes set aside were the meters' answer at once: nothing came after them. An ACK set aside
    // may have been this selection's or an earlier one's: it goes again, acknowledged again if its own.
    const bool collided = matcher_.garbledAside().has_value(), again = matcher_.ackAside();
    matcher_.giveUp();
    go(collided ? w.next : w.afterTimeOut);
    if (!again) return;
    selectAgain_ = true;
    sleep(kSecondarySleepMs);
}

void ScanEngine::selectedGivenUp()
{
    // Garbled bytes set aside were the meters' answer: nothing came after them.
    const std::optional<Datagram> garbled = matcher_.garbledAside();
    matcher_.giveUp();
    if (garbled) readSelected(*garbled);
    else if (selected_.frames > 0) askAgain();
    else go(resumeStep_);
}

// One call of a waiting step, from its row: false while it waits.
bool ScanEngine::wait(const Wait& w)
{
    // On a serial line a frame cut short, or meters answering at once, leave bytes that make no whole
    // frame (line noise, or the start of one): at the time-out they are the answer, garbled.
    if (settings_.serial && !(serialBuffer_.isEmpty() && serialNoise_.isEmpty()) && timedOut())
        arrive(std::exchange(serialNoise_, {}) + std::exchange(serialBuffer_, {}));
    if (const std::optional<Datagram> a = matcher_.answer()) {
        switch (w.answered) {
        case Wait::Goes: go(w.next); return true;
        case Wait::Acked:
            if (a->kind == Datagram::Kind::Ack) {
                go(w.next);
                return true;
            }
            matcher_.resume();  // anything else is let go until the time-out
            break;
        case Wait::RunsOut: matcher_.resume(); break;
        case Wait::ReadsAddress: readAddress(*a); return true;
        case Wait::ReadsSelected: readSelected(*a); return true;
        case Wait::Selects: selectionAnswer(w, *a); return true;
        }
    }
    if (!timedOut()) return false;
    switch (w.timedOut) {
    case Wait::GoesOn: matcher_.giveUp(); break;
    case Wait::NotFound:
        matcher_.giveUp();
        result_ = 2;
        break;
    case Wait::AddressGivenUp:
        matcher_.giveUp();
        asking().state = Account::State::Ended;  // found when a telegram of it was read
        break;
    case Wait::SelectedGivenUp: selectedGivenUp(); return true;
    case Wait::SelectionGivenUp: selectionGivenUp(w); return true;
    }
    go(w.afterTimeOut);
    return true;
}

// The steps that act; each waiting step runs from its row.
bool ScanEngine::pass()
{
    if (const Wait* w = waitOf(step_)) return wait(*w);
    if (const Wait* s = selectionOf(step_)) return slept_ ? select(*s) : nextDigit(*s);
    const auto address = [this] { return uint8_t(asking().address); };
    switch (step_) {
    case Start:
        sendEnd_ = false;
        result_ = 1;
        if (settings_.serial) go(PrimaryStart);
        else send(gateway::EnableAnalyzer, AnalyzerWait, -1);
        return true;
    case LineSettings:
        result_ = 1;
        if (settings_.serial) go(PrimaryStart);
        else send(Make_Req_Line_Settings(settings_.baudrate, settings_.parity), LineSettingsWait, -1);
        return true;
    case PrimaryStart:
        if (slept_) return send(Make_Req_SND_NKE(kBroadcast), BroadcastWait, kBroadcast);
        cursor_ = -1;
        report(ScanEvent::Started, 0, false, ScanEvent::Primary);
        return sleep(kPrimarySleepMs);
    case NextAddress: return nextAddress();
    case Reset:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_App_Reset(address(), settings_.appResetByte, settings_.fixedC), ResetWait, address());
    case Nke:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_SND_NKE(address()), NkeWait, address());
    case Ask:
        if (!slept_) return sleep(kPrimarySleepMs);
        return stopBeforeAsking() || send(Make_Req_UD2(address(), asking().read.frames, settings_.fixedC), AskWait, address());
    case SecondaryStart:
        report(ScanEvent::Started, 0, false, ScanEvent::Secondary);
        go(SelectedNke);
        return true;
    case SelectedNke:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_SND_NKE(kSelected), SelectedNkeWait, kSelected);
    case BroadcastReset:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_App_Reset(kBroadcast, settings_.appResetByte, settings_.fixedC), BroadcastResetWait, kBroadcast);
    case SearchBroadcast:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_SND_NKE(kBroadcast), SearchBroadcastWait, kBroadcast);
    case SearchStart:
        digits_.fill(-1);
        selections_ = 0;
        go(DigitA);
        return true;
    case AskSelected:
        if (!slept_) return sleep(kSecondarySleepMs);
        return send(Make_Req_UD2(kSelected, selected_.frames, settings_.fixedC), AskSelectedWait, kSelected);
    case End:
        // The search ends only once the last selection can no longer be answered.
        if (matcher_.openSelection()) return false;
        closeTries_ = 0;
        abort_ = false;
        go(LeaveAnalyzer);
        return true;
    case LeaveAnalyzer:
        if (settings_.serial || closeTries_ > 2) {
            go(Done);
        } else {
            ++closeTries_;
            send(gateway::DisableAnalyzer, LeaveAnalyzerWait, -1);
        }
        return true;
    case Done:
        release(true);
        inScan_ = false;
        if (sendEnd_) report(ScanEvent::Ended, 0, false, endKind_);
        return false;
    default: go(End); return true;
    }
}

} // namespace mbus
