#include "mbus/answer_matcher.h"

#include <algorithm>

namespace mbus {

namespace {
constexpr uint32_t kOverdueMs = 5000;  // an answer owed at least this long past its time-out is lost
constexpr uint8_t kRspUd = 0x08;       // the C field of RSP_UD, its ACD and DFC bits (0x30) aside
constexpr uint8_t kCiVariable = 0x72;  // the variable data structure, the header the decoder reads

using State = Request::State;

// Whether a selection's digits (the most significant first, -1 a wildcard) take identification `id`.
bool selects(const std::array<int, 8>& digits, uint32_t id)
{
    for (size_t i = 0; i < digits.size(); ++i)
        if (digits[i] >= 0 && digits[i] != int((id >> (4 * (7 - i))) & 0xF)) return false;
    return true;
}
} // namespace

Datagram classify(const QByteArray& a)
{
    Datagram d;
    d.bytes = a;
    const qsizetype n = a.size();
    if (n > kMaxAnswer) {
        d.kind = Datagram::Kind::TooLong;
    } else if (n > 21 && wholeLongFrame(a) == n && (uint8_t(a[4]) & 0xCF) == kRspUd && uint8_t(a[6]) == kCiVariable) {
        d.kind = Datagram::Kind::Telegram;
        d.address = uint8_t(a[5]);
        for (int i = 0; i < 4; ++i) d.id |= uint32_t(uint8_t(a[7 + i])) << (8 * i);
    } else if (isAck(a)) {
        d.kind = Datagram::Kind::Ack;
    } else if (a == gateway::NoSlave) {
        d.kind = Datagram::Kind::NoSlave;
    } else if (a == gateway::AnalyzerEnabled || a == gateway::AnalyzerDisabled || a == gateway::SettingsDone) {
        d.kind = Datagram::Kind::Text;
    }
    return d;
}

void AnswerMatcher::clear()
{
    log_.clear();
    waiting_ = answered_ = false;
    answer_.reset();
    aside_ = 0;
    doubt_ = 0;
    late_ = false;
    ackedAside_.fill(-2);
}

void AnswerMatcher::sent(Request request)
{
    std::erase_if(log_, [](const Request& r) { return r.state == State::Done; });
    closeSelection();  // what comes now may be this request's
    // The selected meter's first telegram asked for: what was late of the meter before cannot come as its.
    if (request.expect == Expect::SelectedTelegram && request.repeat.isEmpty()) {
        repeats_ = unanswered_ = 0;
        lastRead_.clear();
    }
    request.state = State::Waiting;
    if (request.span == 0) request.span = request.ends - timing_.clockNow();
    log_.push_back(std::move(request));
    waiting_ = true;
    answered_ = false;
    answer_.reset();
    aside_ = 0;
}

AnswerMatcher::Fit AnswerMatcher::fit(const Datagram& d) const
{
    using Kind = Datagram::Kind;
    const Request& r = inFlight();
    // Anything but the text a gateway command takes is an answer of the bus to an earlier request
    // (garbled too, where meters answered at once); a command the gateway refuses times out.
    if (r.expect == Expect::Text) return d.bytes == r.text ? Fit::Own : Fit::Earlier;
    // A telegram like the one the selected meter sent before is the repeat of it that an earlier request
    // of this meter may still be owed; else it is this request's own (its telegrams may well be alike, one
    // that says more follow sent again and again). With a fixed C field the meter sends the same one again,
    // so no request of it carries a repeat.
    if (r.expect == Expect::SelectedTelegram && repeats_ > 0 && !r.repeat.isEmpty() && d.bytes == r.repeat) return Fit::Earlier;
    const bool reqUd2 = r.expect == Expect::Telegram || r.expect == Expect::SelectedTelegram;
    if (d.kind == Kind::Telegram) {
        // A telegram answers only a REQ_UD2, and names the meter: its address, or the identification
        // selected. In another request's wait it is an earlier REQ_UD2's, whatever the log says is owed.
        if (!reqUd2) return Fit::Earlier;
        const bool own = r.expect == Expect::Telegram ? d.address == r.address : selects(r.digits, d.id);
        return own ? Fit::Own : Fit::Useless;
    }
    // A meter acknowledges a selection or a request to its address; never a REQ_UD2 (so an ACK in its
    // wait is an earlier request's), nor a broadcast.
    if (d.kind == Kind::Ack) return r.expect == Expect::Ack || r.expect == Expect::Selection ? Fit::Own : reqUd2 ? Fit::Earlier : Fit::Useless;
    // Anything else after a selection is meters answering at once: the search narrows, as it does
    // after a REQ_UD2 to the selected address for every answer that is no telegram but the
    // gateway's NO_SLAVE, which may be an earlier request's.
    const bool selected = r.expect == Expect::SelectedTelegram || r.expect == Expect::Selection;
    if (d.kind != Kind::NoSlave && selected) return Fit::Own;
    return Fit::Nobody;
}

Verdict AnswerMatcher::arrive(const Datagram& d)
{
    expire();  // first: an answer owed too long is lost, and in doubt
    // A telegram naming an address the log keeps open is its own, wherever the steps are: the answer
    // that ended its wait was an earlier request's.
    if (d.kind == Datagram::Kind::Telegram) {
        if (const Request* open = openAddress(d.address)) {
            close(open);
            return {Verdict::LateTelegram, d.address, {}};
        }
    }
    if (!waiting_) return between(d);
    inWait(d);
    return {};
}

// Nothing is in flight: an earlier request's answer. Nothing was asked since an open selection, so
// what comes now is its own or an earlier request's, and only the selection's meters answer with an
// ACK or at once (so the NO_SLAVE that ended its wait was an earlier request's); another NO_SLAVE or
// a telegram leaves it open.
Verdict AnswerMatcher::between(const Datagram& d)
{
    if (d.kind == Datagram::Kind::Ack || d.kind == Datagram::Kind::Telegram) endBroadcastsOwed();
    settleFor(d);
    // The selected meter's answer come late, in order: first those that may come like the last read (a
    // telegram unlike it is a later one's, and they can no longer come), then the next one asked for.
    if (!lastRead_.isEmpty()) {
        if (repeats_ > 0 && d.kind == Datagram::Kind::Telegram && d.bytes != lastRead_) repeats_ = 0;
        if (repeats_ > 0) --repeats_;
        else if (unanswered_ > 0) --unanswered_;
    }
    const Request* open = openSelection();
    if (!open || d.kind == Datagram::Kind::Telegram || d.kind == Datagram::Kind::NoSlave) return {};
    // Garbled bytes narrow the search; while they may be an earlier request's, an ACK that comes before
    // the time-out still reads its meter.
    const bool ack = d.kind == Datagram::Kind::Ack;
    const Verdict v{ack ? Verdict::SelectionAcked : Verdict::SelectionCollided, -1, open->digits};
    if (ack || !open->holds) close(open);
    const bool lastDigit = std::find(v.digits.begin(), v.digits.end(), -1) == v.digits.end();
    return !ack && lastDigit ? Verdict{} : v;
}

void AnswerMatcher::inWait(const Datagram& d)
{
    if (d.kind == Datagram::Kind::TooLong) {
        answered_ = true;  // the gateway answered, with nothing a step can read
        return;
    }
    const Expect expect = inFlight().expect;
    // The selected meter's answer that may come like the last read comes first, in order: what is no
    // telegram is that one's, spoiled or told missing, and this request's own may still come.
    if (expect == Expect::SelectedTelegram && repeats_ > 0 && d.kind != Datagram::Kind::Telegram) {
        --repeats_;
        return setAside(d);
    }
    switch (fit(d)) {
    case Fit::Own:
        if (d.kind == Datagram::Kind::Telegram) return own(d);
        // Garbled bytes after a selection or its ACK may be an earlier request's answer, spoiled: while
        // one may still come, the selection's ACK or the selected meter's telegram is waited for, and
        // the search narrows only at the time-out.
        if ((expect == Expect::Selection || expect == Expect::SelectedTelegram) && d.kind != Datagram::Kind::Ack && earlierMayCome())
            return setAside(d);
        if (d.kind == Datagram::Kind::Ack) {
            endBroadcastsOwed();
            // An earlier request that may still be acknowledged may have this ACK: the selection is
            // sent again rather than its meter guessed (a selection sent again is acknowledged again).
            // Sent again, it takes its ACK.
            if (expect == Expect::Selection && inFlight().digits != ackedAside_ && mayAck() > 0) return setAside(d);
        }
        return end(d);
    case Fit::Useless:
        // An owed answer came; with nothing owed, it was this request's own, of no use to its step.
        if (owed() > 0) settle(1);
        else answered_ = true;
        // With fewer owed than were set aside, the last of those is this request's (unless what is
        // owed is in doubt while a selected meter's telegram is waited for: that waits to the time-out).
        if (aside_ > owed() && !(expect == Expect::SelectedTelegram && inDoubt())) {
            --aside_;
            end(lastAside_);
        }
        return;
    case Fit::Earlier:
        if (expect == Expect::SelectedTelegram && d.bytes == inFlight().repeat) --repeats_;  // the repeat of the one read before
        settle(1);
        return;
    case Fit::Nobody:
        // A meter that acknowledged its selection is there: while what is owed is in doubt, a
        // NO_SLAVE after it may be an earlier request's, and its telegram is waited for.
        if (expect == Expect::SelectedTelegram ? earlierMayCome() : aside_ < owed()) return setAside(d);
        // One of the two was an earlier request's: garbled bytes set aside are taken for the selection's
        // meters answering at once rather than lost for a NO_SLAVE.
        if (expect == Expect::Selection && garbledAside()) return end(*garbledAside());
        return end(d);
    }
}

// The request's own telegram: the answers come in order, so nothing asked before it can come any more,
// and what the selected meter may still send like it is what its requests for it that had no answer
// in their wait owe.
void AnswerMatcher::own(const Datagram& d)
{
    for (Request& r : log_)
        if (r.state == State::Owed || r.state == State::Settled) r.state = State::Done;
    doubt_ = 0;
    late_ = false;
    if (inFlight().expect == Expect::SelectedTelegram) {
        repeats_ = unanswered_;
        unanswered_ = 0;
        lastRead_ = d.bytes;
    }
    end(d);
}

// `d` answers the request in flight: what was set aside were earlier requests' answers.
void AnswerMatcher::end(const Datagram& d)
{
    settle(aside_, true);
    aside_ = 0;
    answer_ = d;
}

void AnswerMatcher::setAside(const Datagram& d)
{
    ++aside_;
    lastAside_ = d;
}

std::optional<Datagram> AnswerMatcher::answer()
{
    std::optional<Datagram> a;
    a.swap(answer_);
    if (a) {
        waiting_ = false;
        answered_ = true;
        log_.back().state = State::Done;
    }
    return a;
}

std::optional<Datagram> AnswerMatcher::garbledAside() const
{
    const bool garbled = lastAside_.kind != Datagram::Kind::NoSlave && lastAside_.kind != Datagram::Kind::Ack;
    return aside_ > 0 && garbled ? std::optional(lastAside_) : std::nullopt;
}

// No broadcast is answered with an ACK or a telegram: once one came, what a broadcast before it was owed
// can no longer come.
void AnswerMatcher::endBroadcastsOwed()
{
    int settled = 0;
    for (Request& r : log_) {
        if (r.expect != Expect::Broadcast || (r.state != State::Owed && r.state != State::Settled)) continue;
        settled += r.state == State::Settled;
        r.state = State::Done;
    }
    // The answers taken for a broadcast's were those of the requests owed after it.
    settle(settled);
}

// An earlier request's answer: it settles the oldest owed that can have sent it (a telegram a REQ_UD2's,
// an ACK a selection's or one to an address) and, the answers coming in order, every one owed before it.
void AnswerMatcher::settleFor(const Datagram& d)
{
    const auto can = [&](const Request& r) {
        if (d.kind == Datagram::Kind::Telegram) return r.expect == Expect::Telegram || r.expect == Expect::SelectedTelegram;
        if (d.kind == Datagram::Kind::Ack) return r.expect == Expect::Ack || r.expect == Expect::Selection;
        return true;
    };
    const auto it = std::find_if(log_.begin(), log_.end(), [&](const Request& r) { return r.state == State::Owed && can(r); });
    if (it == log_.end()) return settle(1);
    for (auto r = log_.begin(); r != it; ++r)
        if (r->state == State::Owed) r->state = State::Done;
    // `it`; a broadcast tentatively while a later request is owed, whose answer this may be.
    settle(1, std::none_of(std::next(it), log_.end(), [](const Request& r) { return r.state == State::Owed; }));
}

// The requests owed that an ACK may answer, other than the same selection sent before, once the answers
// set aside in this wait have settled the oldest owed (they came first).
int AnswerMatcher::mayAck() const
{
    const Request& now = inFlight();
    int settled = aside_, may = 0;
    for (const Request& r : log_) {
        if (r.state != State::Owed) continue;
        if (settled > 0) {
            --settled;
            continue;
        }
        may += r.expect == Expect::Ack || (r.expect == Expect::Selection && r.digits != now.digits);
    }
    return may;
}

int AnswerMatcher::owed() const
{
    return int(std::count_if(log_.begin(), log_.end(), [](const Request& r) { return r.state == State::Owed; }));
}

// What is owed past kOverdueMs (an addressed request: twice its time on the line, if longer) is lost: its answer may still come, so it is in doubt. (Done wherever what
// is owed is counted, before the doubt is read.)
void AnswerMatcher::expire()
{
    const uint32_t now = timing_.clockNow(), least = timing_.scaledTimeout(kOverdueMs);
    for (Request& r : log_) {
        if (r.state != State::Owed) continue;
        // Often a broadcast is never answered: it is given up soon. An addressed request's answer may come two
        // requests late, which on a slow line is well past the least.
        const uint32_t overdue = r.expect == Expect::Broadcast ? least : std::max(least, 2 * r.span);
        if (now - r.since <= overdue) return;
        r.state = State::Done;
        ++doubt_;
    }
}

bool AnswerMatcher::addressedMayHave() const
{
    return std::any_of(log_.begin(), log_.end(), [&](const Request& r) {
        const bool mayHave = r.state == State::Owed || (waiting_ && &r == &log_.back());
        return mayHave && r.expect != Expect::Broadcast && r.expect != Expect::Text;
    });
}

bool AnswerMatcher::onlyBroadcastsOwed() const
{
    return std::all_of(log_.begin(), log_.end(), [](const Request& r) { return r.state != State::Owed || r.expect == Expect::Broadcast; });
}

void AnswerMatcher::settle(int answers, bool sure)
{
    if (answers > 0) expire();
    for (int i = 0; i < answers; ++i) {
        const auto owed = std::find_if(log_.begin(), log_.end(), [](const Request& r) { return r.state == State::Owed; });
        // A broadcast's, unless no addressed request that may still have had it had gone when it came.
        if (owed != log_.end()) owed->state = owed->expect == Expect::Broadcast && !sure && addressedMayHave() ? State::Settled : State::Done;
        else if (doubt_ > 0) --doubt_;
    }
    keepOrEndSettled();
}

// An answer taken for a broadcast's may have been the next owed request's, whose answer went to the next
// in turn: once an answer has gone to the last request that can have had one, with nothing owed or in
// flight after it, no answer is left over for that to be so: the broadcasts had theirs.
void AnswerMatcher::keepOrEndSettled()
{
    if (waiting_ || std::any_of(log_.begin(), log_.end(), [](const Request& r) { return r.state == State::Owed; })) return;
    for (Request& r : log_)
        if (r.state == State::Settled) r.state = State::Done;
}

void AnswerMatcher::giveUp()
{
    // On a serial line the meters answer themselves, and an empty address stays silent: only the
    // gateway owes an answer to every request. What was set aside answered earlier requests, and
    // this one is owed from its own time-out. (Taken for this one's, the last of them would leave an
    // earlier request's tick on what is owed: in a run of answers that all come late, that goes
    // overdue while its answer is still on the way, and the answer then ends the next address's wait.)
    // A late run shows itself by an addressed request that had no answer in its wait; while only
    // broadcasts are owed, the gateway has answered every addressed request in time.
    if (!waiting_) {
        aside_ = 0;
        return;
    }
    Request& r = log_.back();
    r.state = State::Done;
    if (ackAside()) ackedAside_ = r.digits;
    if (aside_ > 0 && (expire(), onlyBroadcastsOwed())) {
        // So what came was this request's own answer, and, the answers coming in order, what the
        // broadcasts before it were owed can no longer come. (Unless the gateway answers every
        // request late, the broadcast too: nothing but a telegram after a NO_SLAVE tells that. So as
        // many answers as went missing are in doubt.)
        doubt_ += std::max(0, owed() + 1 - aside_);
        for (Request& o : log_)
            if (o.state == State::Owed) o.state = State::Done;
    } else {
        // More came than were owed: one of them was this request's own. Garbled bytes set aside last
        // after a selection or its REQ_UD2 are taken for its meters' answer: its own, whatever else came.
        const bool garbled = garbledAside() && (r.expect == Expect::Selection || r.expect == Expect::SelectedTelegram);
        const bool came = garbled || aside_ > owed() + doubt_;
        settle(garbled ? aside_ - 1 : aside_);
        // On a serial line only a meter that is there (it acknowledged its selection) may still answer.
        if (!answered_ && !came && (!serial_ || r.expect == Expect::SelectedTelegram)) {
            r.state = State::Owed;
            r.since = timing_.clockNow();
        }
    }
    const bool addressed = r.expect != Expect::Broadcast && r.expect != Expect::Text;
    if (aside_ == 0 && !answered_ && !serial_ && addressed) late_ = true;
    // A telegram of the selected meter asked for that did not come in its wait may still come: the one
    // the next request asks for again.
    if (r.expect == Expect::SelectedTelegram && !r.repeat.isEmpty() && !answered_) ++unanswered_;
    aside_ = 0;
    waiting_ = false;
}

void AnswerMatcher::keepSelectionOpen(uint32_t next)
{
    expire();
    Request& r = log_.back();
    const bool owes = owed() > 0, holds = owes || inDoubt();
    r.state = State::Open;
    r.holds = holds;
    r.until = !holds && int32_t(next - r.ends) < 0 ? next : r.ends;
    if (holds && !owes && doubt_ > 0) --doubt_;
}

void AnswerMatcher::keepAddressOpen()
{
    Request& r = log_.back();
    r.state = State::Open;
    r.until = r.ends;
}

// The open selection, or the open REQ_UD2 to `address` (any: -1), whatever the time.
const Request* AnswerMatcher::findOpen(Expect expect, int address) const
{
    for (const Request& r : log_)
        if (r.state == State::Open && r.expect == expect && (address < 0 || r.address == address)) return &r;
    return nullptr;
}

const Request* AnswerMatcher::openSelection() const
{
    const Request* r = findOpen(Expect::Selection, -1);
    return r && int32_t(timing_.clockNow() - r->until) <= 0 ? r : nullptr;
}

const Request* AnswerMatcher::openAddress(int address) const
{
    const Request* r = findOpen(Expect::Telegram, address);
    return r && int32_t(timing_.clockNow() - r->until) <= 0 ? r : nullptr;
}

std::optional<uint32_t> AnswerMatcher::openUntil(int address) const
{
    const Request* r = findOpen(Expect::Telegram, address);
    return r ? std::optional(r->until) : std::nullopt;
}

void AnswerMatcher::close(const Request* open)
{
    if (open) const_cast<Request*>(open)->state = State::Done;  // one of the log's own
}

void AnswerMatcher::closeSelection()
{
    close(findOpen(Expect::Selection, -1));
}

void AnswerMatcher::closeAddress(int address)
{
    close(findOpen(Expect::Telegram, address));
}

} // namespace mbus
