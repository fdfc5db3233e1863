#include "mbus/answer_matcher.h"

#include <algorithm>

namespace mbus {

namespace {
constexpr uint32_t kOverdueMs = 5000;  // an answer owed this long past its time-out is lost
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
    } else if (n > 21 && uint8_t(a[0]) == 0x68 && uint8_t(a[3]) == 0x68 && a[1] == a[2] && n == uint8_t(a[1]) + 6
               && uint8_t(a[n - 1]) == 0x16 && uint8_t(a[n - 2]) == frameSum(a, 4, n - 2) && (uint8_t(a[4]) & 0xCF) == kRspUd
               && uint8_t(a[6]) == kCiVariable) {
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
}

void AnswerMatcher::sent(Request request)
{
    std::erase_if(log_, [](const Request& r) { return r.state == State::Done; });
    closeSelection();  // what comes now may be this request's
    // The selected meter's first telegram asked for: what was late of the meter before cannot come as its.
    if (request.expect == Expect::SelectedTelegram && request.repeat.isEmpty()) repeats_ = 0;
    request.state = State::Waiting;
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
    if (d.kind == Kind::Telegram) {
        // A telegram answers only a REQ_UD2, and names the meter: its address, or the identification selected.
        const bool own = r.expect == Expect::Telegram ? d.address == r.address : r.expect == Expect::SelectedTelegram && selects(r.digits, d.id);
        return own ? Fit::Own : Fit::Useless;
    }
    // A meter acknowledges a selection or a request to its address; never a REQ_UD2, nor a broadcast.
    if (d.kind == Kind::Ack) return r.expect == Expect::Ack || r.expect == Expect::Selection ? Fit::Own : Fit::Useless;
    // Anything else after a selection is meters answering at once: the search narrows, as it does
    // after a REQ_UD2 to the selected address for every answer that is no telegram but the
    // gateway's NO_SLAVE, which may be an earlier request's.
    const bool selected = r.expect == Expect::SelectedTelegram || r.expect == Expect::Selection;
    if (d.kind != Kind::NoSlave && selected) return Fit::Own;
    return Fit::Nobody;
}

void AnswerMatcher::arrive(const Datagram& d)
{
    if (!waiting_) {
        settle(1);  // nothing is in flight: an earlier request's
        return;
    }
    if (d.kind == Datagram::Kind::TooLong) {
        answered_ = true;  // the gateway answered, with nothing a step can read
        return;
    }
    const Expect expect = inFlight().expect;
    switch (fit(d)) {
    case Fit::Own:
        // The answers come in order: after a request's own telegram nothing a broadcast before it
        // was owed can come. (A gateway may still tell an earlier address's NO_SLAVE after it.)
        if (d.kind == Datagram::Kind::Telegram) {
            for (Request& r : log_)
                if (r.state == State::Owed && r.expect == Expect::Broadcast) r.state = State::Done;
        }
        // Garbled bytes after a selection or its ACK may be an earlier request's answer, spoiled: while
        // one may still come, the selection's ACK or the selected meter's telegram is waited for, and
        // the search narrows only at the time-out.
        else if ((expect == Expect::Selection || expect == Expect::SelectedTelegram) && d.kind != Datagram::Kind::Ack && earlierMayCome()) {
            return setAside(d);
        }
        return end(d);
    case Fit::Useless:
        // An owed answer came; with nothing owed, it was this request's own, of no use to its step.
        expire();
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
        if (expect == Expect::SelectedTelegram) --repeats_;  // the repeat of the one read before
        settle(1);
        return;
    case Fit::Nobody:
        // A meter that acknowledged its selection is there: while what is owed is in doubt, a
        // NO_SLAVE after it may be an earlier request's, and its telegram is waited for.
        expire();
        if (expect == Expect::SelectedTelegram ? earlierMayCome() : aside_ < owed()) return setAside(d);
        // One of the two was an earlier request's: garbled bytes set aside are taken for the selection's
        // meters answering at once rather than lost for a NO_SLAVE.
        if (expect == Expect::Selection && garbledAside()) return end(*garbledAside());
        return end(d);
    }
}

// `d` answers the request in flight: what was set aside were earlier requests' answers.
void AnswerMatcher::end(const Datagram& d)
{
    settle(aside_);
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
    return aside_ > 0 && lastAside_.kind != Datagram::Kind::NoSlave ? std::optional(lastAside_) : std::nullopt;
}

int AnswerMatcher::owed() const
{
    return int(std::count_if(log_.begin(), log_.end(), [](const Request& r) { return r.state == State::Owed; }));
}

// What is owed past kOverdueMs is lost: its answer may still come, so it is in doubt. (Done wherever what
// is owed is counted, before the doubt is read.)
void AnswerMatcher::expire()
{
    const uint32_t now = timing_.clockNow(), overdue = timing_.scaledTimeout(kOverdueMs);
    for (Request& r : log_) {
        if (r.state != State::Owed) continue;
        if (now - r.since <= overdue) return;
        r.state = State::Done;
        ++doubt_;
    }
}

bool AnswerMatcher::earlierMayCome()
{
    expire();  // first: an overdue one raises the doubt
    return aside_ < owed() || inDoubt();
}

bool AnswerMatcher::onlyBroadcastsOwed() const
{
    return std::all_of(log_.begin(), log_.end(), [](const Request& r) { return r.state != State::Owed || r.expect == Expect::Broadcast; });
}

void AnswerMatcher::settle(int answers)
{
    if (answers > 0) expire();
    for (int i = 0; i < answers; ++i) {
        const auto owed = std::find_if(log_.begin(), log_.end(), [](const Request& r) { return r.state == State::Owed; });
        if (owed != log_.end()) owed->state = State::Done;
        else if (doubt_ > 0) --doubt_;
    }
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
    if (aside_ > 0 && (expire(), onlyBroadcastsOwed())) {
        // So what came was this request's own answer, and, the answers coming in order, what the
        // broadcasts before it were owed can no longer come. (Unless the gateway answers every
        // request late, the broadcast too: nothing but a telegram after a NO_SLAVE tells that. So as
        // many answers as went missing are in doubt.)
        doubt_ += std::max(0, owed() + 1 - aside_);
        for (Request& o : log_)
            if (o.state == State::Owed) o.state = State::Done;
    } else {
        settle(aside_);
        if (!answered_ && !serial_) {
            r.state = State::Owed;
            r.since = timing_.clockNow();
        }
    }
    const bool addressed = r.expect != Expect::Broadcast && r.expect != Expect::Text;
    if (aside_ == 0 && !answered_ && !serial_ && addressed) late_ = true;
    // A telegram of the selected meter asked for that did not come may still come, the same as the one
    // before when the meter sent it again.
    if (r.expect == Expect::SelectedTelegram && !r.repeat.isEmpty() && !answered_) ++repeats_;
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
