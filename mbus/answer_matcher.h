#pragma once
// Which request of the wired scan an answer of the gateway answers. The gateway answers each request
// once at most, late or not, in the order of the requests, and no answer names its request: a late
// answer is told from the one waited for by what it says. The matcher keeps the log of the requests
// sent (what each expects, where it went, until when its answer may come, whether it is owed) and what
// the answers so far leave in doubt; its queries change nothing. What it does with each kind of answer
// in each state is the table in mbus/scan_engine.h.
#include "mbus/link_frames.h"
#include "platform/timing.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace mbus {

// An answer as it came, classified once.
struct Datagram {
    enum class Kind {
        Telegram,  // an RSP_UD the decoder reads, whole as its L field says, with more than its header
        Ack,       // the one byte E5
        NoSlave,   // the gateway's "NO_SLAVE": no meter answered
        Text,      // one of the texts the gateway answers its commands with
        Garbled,   // anything else: meters answering at once, a spoiled frame, line noise
        TooLong,   // longer than any answer the scan reads
    };
    Kind kind = Kind::Garbled;
    QByteArray bytes;
    uint8_t address = 0;  // a telegram's: its A field
    uint32_t id = 0;      // and its identification (BCD, the most significant digit first)
};
Datagram classify(const QByteArray& bytes);

// What a request is answered with: a gateway text, nothing from any meter (a broadcast), an ACK, a
// selection's ACK, the polled address's telegram, or the selected meter's.
enum class Expect { Text, Broadcast, Ack, Selection, Telegram, SelectedTelegram };

// A request sent, as the log keeps it.
struct Request {
    enum class State {
        Waiting,  // in flight: its wait runs
        Owed,     // given up by its time-out with no answer: that may still come
        Settled,  // a broadcast owed that an answer was taken for: it may have been a later request's
        Open,     // its wait ended on an answer that may have been an earlier one's: its own may come up to `until`
        Done,
    };
    Expect expect = Expect::Text;
    QByteArray text;             // a gateway command's answer
    int address = -1;            // of a link frame
    std::array<int, 8> digits{}; // a selection's, and those of the REQ_UD2 to the selected meter
    QByteArray repeat;           // the selected meter's telegram read before, which it may send again (none with a fixed C field)
    uint32_t ends = 0;           // the last tick of its time-out
    uint32_t span = 0;           // how long its answer takes at most on the line (none: its time-out)
    State state = State::Waiting;
    uint32_t since = 0;          // owed from this tick
    uint32_t until = 0;          // open up to this tick
    bool holds = false;          // open: nothing more is asked before it ends
};

// What an answer that came means beyond the wait in flight, for the engine to act on.
struct Verdict {
    enum Kind {
        None,               // nothing more: the wait's answer, if it ended it, is handed over by answer()
        LateTelegram,       // a telegram of an address the log keeps open: read it into that address
        SelectionAcked,     // the open selection's meter acknowledged it: read that meter
        SelectionCollided,  // the open selection's meters answered at once: the search goes one digit deeper
    };
    Kind kind = None;
    int address = -1;             // the late telegram's
    std::array<int, 8> digits{};  // the open selection's
};

class AnswerMatcher {
public:
    AnswerMatcher(const platform::Timing& timing, bool serial) : timing_(timing), serial_(serial) {}

    // A scan starts: nothing owed, open or in doubt.
    void clear();
    // A request goes: the one in flight until its wait ends. An open selection ends with it.
    void sent(Request request);
    // An answer came: the one place that decides which request it answers. The gateway answers each
    // request once at most and in order, so once an earlier request's answer has come, nothing before it
    // answers any more: a telegram that can only be the request's own ends every doubt before it.
    Verdict arrive(const Datagram& d);
    // The answer of the request in flight, handed over once; its wait ends.
    std::optional<Datagram> answer();
    // An answer was let go: the wait runs on to its time-out.
    void resume()
    {
        waiting_ = true;
        log_.back().state = Request::State::Waiting;
    }
    // The wait ended by its time-out (or an abort).
    void giveUp();

    // The selection just answered by a NO_SLAVE stays open up to its time-out, or up to `next` (when the next
    // request would go) unless something owed or in doubt makes it likely the NO_SLAVE was an earlier
    // one's: then it holds, and spends one doubt when nothing is owed (it is taken for that answer, once).
    void keepSelectionOpen(uint32_t next);
    // The REQ_UD2 just answered by what says nobody is there stays open up to its time-out.
    void keepAddressOpen();
    // The open selection, or the open request to `address`, whose answer may still come now.
    const Request* openSelection() const;
    const Request* openAddress(int address) const;
    // Up to when the request to `address` is open (whether or not that is past).
    std::optional<uint32_t> openUntil(int address) const;
    void closeSelection();
    void closeAddress(int address);

    bool waiting() const { return waiting_; }
    bool answered() const { return answered_; }  // the request in flight had its answer
    int aside() const { return aside_; }          // answers set aside in this wait
    // What was set aside in this wait is garbled bytes: the meters' answer at once, unless a later one came.
    std::optional<Datagram> garbledAside() const;
    // What was set aside in this wait is an ACK that may have been an earlier request's: the selection goes again.
    bool ackAside() const { return aside_ > 0 && lastAside_.kind == Datagram::Kind::Ack; }
    // How many answers are owed, and whether any may be in doubt, as of the last change.
    int owed() const;
    bool inDoubt() const { return doubt_ > 0 || late_; }

private:
    // What an answer says of the request in flight.
    enum class Fit {
        Own,      // it answers it (a telegram naming it, an ACK it takes, garbled bytes after a selection)
        Useless,  // of no use to it: another meter's telegram, an ACK it cannot take; an earlier request's while any is owed
        Earlier,  // certainly an earlier request's: anything but a command's text in its wait, a selected meter's repeat
        Nobody,   // says only that nobody is there, as the time-out would: its own, or an earlier one's
    };
    const Request& inFlight() const { return log_.back(); }
    const Request* findOpen(Expect expect, int address) const;
    Fit fit(const Datagram& d) const;
    Verdict between(const Datagram& d);
    void inWait(const Datagram& d);
    void own(const Datagram& d);
    void end(const Datagram& d);
    void setAside(const Datagram& d);
    int mayAck() const;
    void endBroadcastsOwed();
    void settleFor(const Datagram& d);
    bool earlierMayCome() const { return aside_ < owed() || inDoubt(); }
    void close(const Request* open);
    // Answers of earlier requests came: each settles the oldest owed, else spends one doubt. Unless
    // `sure` (the request's own came after them), a broadcast settled so may have been a later one's.
    void settle(int answers, bool sure = false);
    void keepOrEndSettled();
    void expire();
    bool onlyBroadcastsOwed() const;
    // Whether an addressed request, owed or in flight, may have the answer that came.
    bool addressedMayHave() const;

    const platform::Timing& timing_;
    bool serial_;
    std::deque<Request> log_;
    bool waiting_ = false;
    bool answered_ = false;
    std::optional<Datagram> answer_;
    int aside_ = 0;  // answers set aside in this wait
    Datagram lastAside_;
    int doubt_ = 0;      // answers let go by the gateway's pace, not by an answer, that may still come
    bool late_ = false;  // an addressed request had no answer in its wait: any answer may be an earlier one's
    // The selected meter's: answers that may still come like the telegram read last (`repeats_`), and
    // requests for the telegram after it that had no answer in their wait (`unanswered_`). A request
    // asked again with the same frame count bit is answered with the same telegram, so only the first
    // kind can be mistaken for a request's own.
    int repeats_ = 0;
    int unanswered_ = 0;
    QByteArray lastRead_;
    std::array<int, 8> ackedAside_{-2, -2, -2, -2, -2, -2, -2, -2};  // the selection last given up with an ACK set aside
};

} // namespace mbus
