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
constexpr int kSendPart = 1000;  // step + 1000: the send after a step's sleep
constexpr int kFirstDigit = 108, kLastDigit = 122;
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

int digitIndex(int step) { return (step - kFirstDigit) / 2; }
int digitStepOf(int index) { return kFirstDigit + 2 * index; }
} // namespace

ScanEngine::ScanEngine(ScanSettings settings, platform::Transport& transport, platform::Clock& clock, Report report)
    : settings_(std::move(settings)), transport_(transport),
      timing_(clock, settings_.timeScalePercent, settings_.timeoutScalePercent), report_(std::move(report))
{
}

void ScanEngine::start()
{
    step_ = 0;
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
        if (abort_ && (step_ != 200 || timing_.pausing())) {
            abort_ = false;
            giveUp();
            timing_.cancelPause();  // a pause would hand over its own next step
            release(true);
            if (reading_) selectedRead();
            open_.active = false;
            step_ = 200;
        }
        release(false);
        timing_.beginPass();
        if (timing_.pausing()) {
            const std::optional<int> next = timing_.pauseOver();
            if (!next) return;
            step_ = *next;
        }
        if (!pass()) return;
    }
}

void ScanEngine::send(const QByteArray& request, uint32_t timeoutMs, int waitStep, Expect expect)
{
    step_ = waitStep;
    expect_ = expect;
    transmit(request, timeoutMs);
}

void ScanEngine::sendText(const QByteArray& command, const QByteArray& answer, uint32_t timeoutMs, int waitStep)
{
    step_ = waitStep;
    expect_ = Expect::Text;
    expectedText_ = answer;
    transmit(command, timeoutMs);
}

void ScanEngine::transmit(const QByteArray& request, uint32_t timeoutMs)
{
    timeout_ = timeoutMs;
    answer_.reset();
    answered_ = false;
    aside_ = 0;
    serialBuffer_.clear();
    awaiting_ = true;
    open_.active = false;  // what comes now may be this request's
    waitStart_ = timing_.startWait();
    transport_.send(settings_.peer, request);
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

void ScanEngine::pauseThen(uint32_t ms, int next)
{
    awaiting_ = false;
    timing_.pauseThen(kStepMs + ms, next);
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
    step_ = 4;
    return true;
}

// The scan's next address: a meter whose telegram came late is read on first, then the next new one.
bool ScanEngine::nextAddress()
{
    const auto more = std::find_if(accounts_.begin(), accounts_.end(), [](const Account& a) { return a.state == Account::State::More; });
    if (more != accounts_.end()) {
        more->state = Account::State::Asking;
        step_ = 9;
        return true;
    }
    if (cursor_ >= kLastPrimary || stop_) {
        // The scan ends once no address asked can still be found.
        if (!accounts_.empty()) return false;
        endKind_ = 1;
        sendEnd_ = true;
        result_ = 1;
        step_ = 200;
        return true;
    }
    accounts_.push_back({++cursor_});
    step_ = settings_.appReset ? 5 : settings_.sndNke ? 7 : 9;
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

int ScanEngine::afterStart() const
{
    return settings_.type == ScanType::Secondary ? 100 : 2;
}

void ScanEngine::readAddress(const QByteArray& answer)
{
    Account& a = asking();
    if (usableLongFrame(answer)) {
        step_ = readTelegram(a, answer) ? 9 : 4;
        if (step_ == 4) a.state = Account::State::Read;
        return;
    }
    // On a serial line no gateway answers for a meter: what came was the meter's.
    a.state = settings_.serial ? Account::State::Read : Account::State::Open;
    a.until = waitStart_ + timing_.scaledTimeout(timeout_);
    step_ = 4;
}

void ScanEngine::readSelected(const QByteArray& answer)
{
    if (!usableLongFrame(answer)) {
        if (framesRead_ > 0) return askAgain();  // a telegram of the meter being read came spoiled
        if (resumeStep_ < kLastDigit) resumeStep_ += 2;  // several meters answered: narrow the search
        step_ = resumeStep_;
        return;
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
    if (!complete && framesRead_ < settings_.cutAfter) {
        step_ = 124;
        return;
    }
    selectedRead();
    step_ = resumeStep_;
}

// The telegram asked for did not come whole: asked again with the same frame count bit, so that the
// meter sends it again rather than its next one; the meter is read with what came once that fails too.
void ScanEngine::askAgain()
{
    if (asksAgain_++ < kAsksAgain) {
        step_ = 124;
        return;
    }
    selectedRead();
    step_ = resumeStep_;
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
        resumeStep_ = digitStepOf(index);
        step_ = 124;
    } else {
        step_ = digitStepOf(index + 1);  // meters answered at once
    }
    return true;
}

bool ScanEngine::digitStep(int index)
{
    if (stop_) {
        step_ = 200;
        return true;
    }
    if (selections_ >= kMostSelections) {
        endKind_ = 2;
        sendEnd_ = true;
        step_ = 200;
        return true;
    }
    for (size_t i = size_t(index) + 1; i < digits_.size(); ++i) digits_[i] = -1;
    if (++digits_[size_t(index)] > 9) {
        digits_[size_t(index)] = -1;
        if (index == 0) {
            endKind_ = 2;
            sendEnd_ = true;
            step_ = 200;
        } else {
            step_ = digitStepOf(index - 1);
        }
        return true;
    }
    pauseThen(kSecondarySleepMs, kSendPart + digitStepOf(index));
    return true;
}

void ScanEngine::waitDigit(int index)
{
    const int here = digitStepOf(index);
    if (const auto a = takeAnswer()) {
        if (isAck(*a)) {
            framesRead_ = 0;
            resumeStep_ = here;
            step_ = 124;
        } else if (*a == gateway::NoSlave || index == 7) {
            // A NO_SLAVE may be an earlier request's: the selection stays open to its time-out as long as
            // the next request would take to go (the end of the search waits as long); while something owed
            // or in doubt makes that likely, nothing else goes until then (it is taken for the answer in
            // doubt, once).
            if (*a == gateway::NoSlave) {
                const bool owes = owed() > 0, holds = owes || inDoubt();
                uint32_t until = waitStart_ + timing_.scaledTimeout(timeout_);
                const uint32_t next = timing_.clockNow() + timing_.scaled(kStepMs + kSecondarySleepMs);
                if (!holds && int32_t(next - until) < 0) until = next;
                open_ = {true, holds, digits_, until};
                if (holds && !owes && doubt_ > 0) --doubt_;
            }
            step_ = here;
        } else {
            step_ = digitStepOf(index + 1);  // a collision: one digit deeper
        }
    } else if (timedOut()) {
        // Garbled bytes set aside were the meters' answer at once: nothing came after them.
        const bool collided = garbledAside().has_value() && index < 7;
        giveUp();
        step_ = collided ? digitStepOf(index + 1) : here;
    }
}

bool ScanEngine::pass()
{
    const uint32_t shortWait = timeoutMs(Awaits::ShortAnswer, settings_.baudrate, settings_.remote);
    const uint32_t longWait = timeoutMs(Awaits::LongFrame, settings_.baudrate, settings_.remote);
    const uint32_t gatewayWait = timeoutMs(Awaits::GatewayText, settings_.baudrate, settings_.remote);
    const auto gatewayAnswer = [&](const QByteArray& expected, int ok, int fail) {
        if (const auto a = takeAnswer()) {
            step_ = *a == expected ? ok : fail;
            return true;
        }
        if (!timedOut()) return false;
        giveUp();
        step_ = fail;
        return true;
    };
    const auto ackOrTimeout = [&](int next, bool anyAnswer) {
        if (const auto a = takeAnswer()) {
            if (anyAnswer || isAck(*a)) {
                step_ = next;
                return true;
            }
            awaiting_ = true;  // anything else is ignored until the time-out
        }
        if (!timedOut()) return false;
        giveUp();
        step_ = next;
        return true;
    };
    const int afterNke = settings_.sndNke ? 7 : 9;

    if (step_ >= 109 && step_ <= 123 && step_ % 2 == 1) {
        const int before = step_;
        waitDigit(digitIndex(step_ - 1));
        return step_ != before;
    }
    if (step_ >= kFirstDigit && step_ <= kLastDigit) return digitStep(digitIndex(step_));
    if (step_ >= kSendPart + kFirstDigit && step_ <= kSendPart + kLastDigit) {
        const int here = step_ - kSendPart;
        if (selectionHeld()) {
            timing_.pauseUntil(open_.until + 1, step_);  // the selection before is still open
            return true;
        }
        if (stop_) {
            step_ = 200;
            return true;
        }
        ++selections_;
        send(Make_Req_Select_Secondary(digits_, settings_.fixedC), shortWait, here + 1, Expect::Selection);
        return true;
    }

    switch (step_) {
    case 0:
        sendEnd_ = false;
        result_ = 1;
        if (settings_.serial) step_ = afterStart();
        else sendText(gateway::EnableAnalyzer, gateway::AnalyzerEnabled, gatewayWait, 1);
        return true;
    case 1:
        if (!gatewayAnswer(gateway::AnalyzerEnabled, 300, 200)) return false;
        if (step_ == 200) result_ = 2;
        return true;
    case 300:
        result_ = 1;
        if (settings_.serial) step_ = afterStart();
        else sendText(Make_Req_Line_Settings(settings_.baudrate, settings_.parity), gateway::SettingsDone, gatewayWait, 301);
        return true;
    case 301:
        if (!gatewayAnswer(gateway::SettingsDone, afterStart(), 200)) return false;
        if (step_ == 200) result_ = 2;
        return true;
    case 2:
        cursor_ = -1;
        report(1, 0, 0, 1);
        pauseThen(kPrimarySleepMs, kSendPart + 2);
        return true;
    case kSendPart + 2: send(Make_Req_SND_NKE(kBroadcast), shortWait, 3, Expect::Broadcast); return true;
    case 3: return ackOrTimeout(4, true);
    case 4: return nextAddress();
    case 5: pauseThen(kPrimarySleepMs, kSendPart + 5); return true;
    case kSendPart + 5:
        if (stopBeforeAsking()) return true;
        send(Make_Req_App_Reset(uint8_t(asking().address), settings_.appResetByte, settings_.fixedC), shortWait, 6, Expect::Ack);
        return true;
    case 6: return ackOrTimeout(afterNke, false);
    case 7: pauseThen(kPrimarySleepMs, kSendPart + 7); return true;
    case kSendPart + 7:
        if (stopBeforeAsking()) return true;
        send(Make_Req_SND_NKE(uint8_t(asking().address)), shortWait, 8, Expect::Ack);
        return true;
    case 8: return ackOrTimeout(9, false);
    case 9: pauseThen(kPrimarySleepMs, kSendPart + 9); return true;
    case kSendPart + 9:
        if (stopBeforeAsking()) return true;
        send(Make_Req_UD2(uint8_t(asking().address), asking().frames, settings_.fixedC), longWait, 10, Expect::Telegram);
        return true;
    case 10:
        if (auto a = takeAnswer()) {
            readAddress(*a);
            return true;
        }
        if (!timedOut()) return false;
        giveUp();
        asking().state = Account::State::Read;  // found when a telegram of it was read
        step_ = 4;
        return true;
    case 100:
        report(1, 0, 0, 2);
        step_ = settings_.sndNke ? 101 : settings_.appReset ? 103 : 105;
        return true;
    case 101: pauseThen(kSecondarySleepMs, kSendPart + 101); return true;
    case kSendPart + 101: send(Make_Req_SND_NKE(kSelected), shortWait, 102, Expect::Ack); return true;
    case 102: return ackOrTimeout(settings_.appReset ? 103 : 105, false);
    case 103: pauseThen(kSecondarySleepMs, kSendPart + 103); return true;
    case kSendPart + 103:
        send(Make_Req_App_Reset(kBroadcast, settings_.appResetByte, settings_.fixedC), shortWait, 104, Expect::Broadcast);
        return true;
    case 104: return ackOrTimeout(105, false);
    case 105: pauseThen(kSecondarySleepMs, kSendPart + 105); return true;
    case kSendPart + 105: send(Make_Req_SND_NKE(kBroadcast), shortWait, 106, Expect::Broadcast); return true;
    case 106: return ackOrTimeout(107, true);
    case 107:
        digits_.fill(-1);
        selections_ = 0;
        step_ = kFirstDigit;
        return true;
    case 124: pauseThen(kSecondarySleepMs, kSendPart + 124); return true;
    case kSendPart + 124:
        send(Make_Req_UD2(kSelected, framesRead_, settings_.fixedC), longWait, 125, Expect::SelectedTelegram);
        return true;
    case 125:
        if (auto a = takeAnswer()) {
            readSelected(*a);
            return true;
        }
        if (!timedOut()) return false;
        {
            // Garbled bytes set aside were the meters' answer: nothing came after them. A telegram asked
            // for that did not come may still come, the same as the one before when the meter sent it again.
            const std::optional<QByteArray> garbled = garbledAside();
            if (framesRead_ > 0 && !answered_) ++lateTelegrams_;
            giveUp();
            if (garbled) readSelected(*garbled);
            else if (framesRead_ > 0) askAgain();
            else step_ = resumeStep_;
        }
        return true;
    case 200:
        // The search ends only once the last selection can no longer be answered.
        if (selectionOpen()) {
            timing_.pauseUntil(open_.until + 1, 200);
            return true;
        }
        closeTries_ = 0;
        abort_ = false;
        step_ = 201;
        return true;
    case 201:
        if (settings_.serial || closeTries_ > 2) {
            step_ = 203;
        } else {
            ++closeTries_;
            sendText(gateway::DisableAnalyzer, gateway::AnalyzerDisabled, gatewayWait, 202);
        }
        return true;
    case 202: return gatewayAnswer(gateway::AnalyzerDisabled, 203, 201);
    case 203:
        release(true);
        inScan_ = false;
        awaiting_ = false;
        if (sendEnd_) report(3, 0, 0, endKind_);
        return false;
    default: step_ = 200; return true;
    }
}

} // namespace mbus
