// Which request an answer answers: the matcher's verdict on one answer, by what is owed and in doubt
// and what the request in flight expects.
#include "mbus/answer_matcher.h"
#include "tests/mbus/meter_frames.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace mbus;

const QByteArray kAck(1, char(0xE5));
const QByteArray kGarbled(1, char(0xF5));

// What the answers before the request in flight leave: nothing, a broadcast owed (given up 600 ms ago,
// or 5 s past that, overdue), an addressed request owed (so the gateway is a late one; or at 300 baud, 6 s
// ago, not yet overdue), one answer in
// doubt (a broadcast's, left unanswered before a wait whose NO_SLAVE was taken for the later request's),
// a telegram asked of the selected meter that did not come.
enum class Before { Nothing, BroadcastOwed, OverdueBroadcast, AddressedOwed, SlowAddressedOwed, InDoubt, TelegramLate, ReadAfterLate };
// What the matcher did with the answer: the wait ends with it, or with an answer set aside before it;
// it is set aside; it is an earlier request's; or it is the request's own, of no use to it.
enum class Verdict { Answers, AnswersWithAside, SetAside, Earlier, OfNoUse };

struct Matcher {
    engine_test::FakeClock clock{10000};
    platform::Timing timing{clock};
    AnswerMatcher m{timing, false};

    void send(Expect expect, uint32_t timeoutMs = 587, QByteArray repeat = {})
    {
        Request r;
        r.expect = expect;
        r.text = gateway::AnalyzerEnabled;
        r.address = expect == Expect::Broadcast ? 255 : 5;
        r.digits = {1, 2, 3, 4, 5, 6, 7, 8};
        r.repeat = std::move(repeat);
        r.ends = clock.t + timeoutMs;
        m.sent(std::move(r));
    }
    void timeOut(uint32_t ms = 600)
    {
        clock.t += ms;
        m.giveUp();
    }
    void arrive(const QByteArray& bytes)
    {
        clock.t += 20;
        m.arrive(classify(bytes));
    }
    void before(Before b)
    {
        switch (b) {
        case Before::Nothing: return;
        case Before::OverdueBroadcast:
        case Before::BroadcastOwed:
            send(Expect::Broadcast);
            timeOut();
            if (b == Before::OverdueBroadcast) clock.t += 5001;
            return;
        case Before::AddressedOwed:
            send(Expect::Telegram, 1802);
            timeOut(1803);
            return;
        case Before::SlowAddressedOwed:
            send(Expect::Telegram, 11266);
            timeOut(11267);
            clock.t += 6000;
            return;
        case Before::TelegramLate:
        case Before::ReadAfterLate:
            send(Expect::SelectedTelegram, 1802, meterFrame(5, 0x12345678, 1, false));
            timeOut(1803);
            if (b == Before::TelegramLate) return;
            // Asked again, it is answered: the one that did not come may still come like it.
            send(Expect::SelectedTelegram, 1802, meterFrame(5, 0x12345678, 1, false));
            arrive(meterFrame(5, 0x12345678, 1, false));
            m.answer();
            return;
        case Before::InDoubt:
            send(Expect::Broadcast);
            timeOut();
            send(Expect::Telegram, 1802);
            arrive(gateway::NoSlave);
            timeOut(1803);
            return;
        }
    }
};

TEST(AnswerMatcher, EachAnswerIsTheRequestsOwnOnlyWhereNoEarlierOneCanBeIt)
{
    const QByteArray own = meterFrame(5, 0x12345678, 1, false), other = meterFrame(6, 0x22345678, 1, false);
    const struct {
        const char* name;
        Before before;
        Expect expect;
        std::vector<QByteArray> earlier;  // answers that came before it in this wait
        QByteArray answer;
        Verdict verdict;
        bool repeat = false;  // the request asks the selected meter for its next telegram after `own`
    } rows[] = {
        {"a command, its text", Before::Nothing, Expect::Text, {}, gateway::AnalyzerEnabled, Verdict::Answers},
        {"a command, a NO_SLAVE", Before::Nothing, Expect::Text, {}, gateway::NoSlave, Verdict::Earlier},
        {"a command, an ACK", Before::BroadcastOwed, Expect::Text, {}, kAck, Verdict::Earlier},
        {"a command, garbled bytes", Before::BroadcastOwed, Expect::Text, {}, kGarbled, Verdict::Earlier},
        {"a command, another text", Before::BroadcastOwed, Expect::Text, {}, gateway::SettingsDone, Verdict::Earlier},
        {"an address, its telegram", Before::AddressedOwed, Expect::Telegram, {}, own, Verdict::Answers},
        {"an address, another's telegram", Before::Nothing, Expect::Telegram, {}, other, Verdict::OfNoUse},
        {"an address, another's telegram while one is owed", Before::BroadcastOwed, Expect::Telegram, {}, other, Verdict::Earlier},
        {"an address, a NO_SLAVE", Before::Nothing, Expect::Telegram, {}, gateway::NoSlave, Verdict::Answers},
        {"an address, a NO_SLAVE while one is owed", Before::BroadcastOwed, Expect::Telegram, {}, gateway::NoSlave, Verdict::SetAside},
        {"an address, a NO_SLAVE while a slow one is owed", Before::SlowAddressedOwed, Expect::Telegram, {}, gateway::NoSlave, Verdict::SetAside},
        {"an address, a NO_SLAVE while in doubt", Before::InDoubt, Expect::Telegram, {}, gateway::NoSlave, Verdict::Answers},
        {"an address, garbled bytes", Before::Nothing, Expect::Telegram, {}, kGarbled, Verdict::Answers},
        {"an address, an ACK while one is owed", Before::BroadcastOwed, Expect::Telegram, {}, kAck, Verdict::Earlier},
        // No REQ_UD2 is answered with an ACK: it is an earlier request's, though none is owed, and so is
        // what came before it.
        {"an address, an ACK", Before::Nothing, Expect::Telegram, {}, kAck, Verdict::Earlier},
        {"an address, an ACK after a NO_SLAVE set aside", Before::BroadcastOwed, Expect::Telegram, {gateway::NoSlave}, kAck, Verdict::Earlier},
        {"an ACK, an ACK", Before::BroadcastOwed, Expect::Ack, {}, kAck, Verdict::Answers},
        {"a broadcast, an ACK", Before::Nothing, Expect::Broadcast, {}, kAck, Verdict::OfNoUse},
        {"a selection, an ACK while in doubt", Before::InDoubt, Expect::Selection, {}, kAck, Verdict::Answers},
        // No selection is answered with a telegram: it is an earlier REQ_UD2's, though none is owed.
        {"a selection, a telegram", Before::Nothing, Expect::Selection, {}, own, Verdict::Earlier},
        {"a selection, garbled bytes", Before::Nothing, Expect::Selection, {}, kGarbled, Verdict::Answers},
        {"a selection, garbled bytes while one is owed", Before::BroadcastOwed, Expect::Selection, {}, kGarbled, Verdict::SetAside},
        {"a selection, a NO_SLAVE after garbled bytes set aside", Before::BroadcastOwed, Expect::Selection, {kGarbled}, gateway::NoSlave,
         Verdict::AnswersWithAside},
        {"a selected meter, its telegram while in doubt", Before::InDoubt, Expect::SelectedTelegram, {}, own, Verdict::Answers},
        {"a selected meter, another's telegram", Before::Nothing, Expect::SelectedTelegram, {}, other, Verdict::OfNoUse},
        {"a selected meter, a NO_SLAVE", Before::Nothing, Expect::SelectedTelegram, {}, gateway::NoSlave, Verdict::Answers},
        {"a selected meter, a NO_SLAVE while in doubt", Before::InDoubt, Expect::SelectedTelegram, {}, gateway::NoSlave, Verdict::SetAside},
        {"a selected meter, a NO_SLAVE while a late gateway's", Before::AddressedOwed, Expect::SelectedTelegram, {}, gateway::NoSlave,
         Verdict::SetAside},
        {"a selected meter, garbled bytes", Before::Nothing, Expect::SelectedTelegram, {}, kGarbled, Verdict::Answers},
        {"a selected meter, garbled bytes while one is owed", Before::BroadcastOwed, Expect::SelectedTelegram, {}, kGarbled, Verdict::SetAside},
        // What is owed is counted before the doubt is read: the broadcast gone overdue just now raises it.
        {"a selected meter, garbled bytes as an owed answer goes overdue", Before::OverdueBroadcast, Expect::SelectedTelegram, {}, kGarbled,
         Verdict::SetAside},
        {"a selected meter, its telegram after a NO_SLAVE set aside", Before::InDoubt, Expect::SelectedTelegram, {gateway::NoSlave}, own,
         Verdict::Answers},
        // A telegram like the one read last may be the repeat of one asked for it that did not come in its
        // wait; one asked again with the same frame count bit is answered with the same telegram as the one
        // that did not come, so whichever's it is, it is the telegram asked for.
        {"a selected meter, the telegram read before", Before::Nothing, Expect::SelectedTelegram, {}, own, Verdict::Answers, true},
        {"a selected meter, the telegram read before while one asked of it did not come", Before::TelegramLate, Expect::SelectedTelegram, {},
         own, Verdict::Answers, true},
        {"a selected meter, the telegram read last while one asked for it did not come", Before::ReadAfterLate, Expect::SelectedTelegram, {},
         own, Verdict::Earlier, true},
        {"too long", Before::Nothing, Expect::Telegram, {}, QByteArray(kMaxAnswer + 1, 'x'), Verdict::OfNoUse},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Matcher t;
        t.before(r.before);
        t.send(r.expect, r.expect == Expect::Telegram || r.expect == Expect::SelectedTelegram ? 1802 : 587, r.repeat ? own : QByteArray());
        for (const QByteArray& e : r.earlier) t.arrive(e);
        t.arrive(r.answer);
        Verdict got = t.m.answered() ? Verdict::OfNoUse : Verdict::Earlier;
        if (const std::optional<Datagram> a = t.m.answer()) got = a->bytes == r.answer ? Verdict::Answers : Verdict::AnswersWithAside;
        else if (t.m.aside() > int(r.earlier.size())) got = Verdict::SetAside;
        EXPECT_EQ(int(got), int(r.verdict));
    }
}

// Two NO_SLAVEs after a broadcast and a selection that both went unanswered in their waits: the first
// is taken for the broadcast's, the second for the selection's, and since nothing else was owed when it
// came, the first was the broadcast's for certain. A later ACK passes nothing on: an ACK in a
// selection's wait while an earlier request owes one is set aside.
TEST(AnswerMatcher, ABroadcastsAnswerStaysItsOwnWhenNoLaterRequestWasLeftToHaveIt)
{
    Matcher t;
    t.send(Expect::Broadcast);
    t.timeOut();
    t.send(Expect::Selection);
    t.timeOut();
    t.arrive(gateway::NoSlave);
    t.arrive(gateway::NoSlave);
    ASSERT_EQ(t.m.owed(), 0);
    t.send(Expect::Ack);  // an addressed SND_NKE, unanswered in its wait
    t.timeOut();
    t.send(Expect::Selection);
    t.arrive(kAck);
    EXPECT_FALSE(t.m.answer());
    EXPECT_EQ(t.m.aside(), 1);
}

// A selection whose wait had an earlier selection's NO_SLAVE and then garbled bytes, at its time-out:
// the garbled bytes are its meters answering at once, as the search takes them, so it is owed nothing,
// and only the doubt the broadcast left remains.
TEST(AnswerMatcher, GarbledBytesTakenForTheSelectionsMetersLeaveItOwedNothing)
{
    Matcher t;
    t.send(Expect::Broadcast);
    t.timeOut();
    t.send(Expect::Selection);  // its meters at once, while the broadcast may still answer
    t.arrive(kGarbled);
    t.timeOut();
    ASSERT_EQ(t.m.owed(), 0);
    ASSERT_TRUE(t.m.inDoubt());
    t.send(Expect::Selection);  // its NO_SLAVE comes late
    t.timeOut();
    ASSERT_EQ(t.m.owed(), 1);
    t.send(Expect::Selection);
    t.arrive(gateway::NoSlave);
    t.arrive(kGarbled);
    ASSERT_TRUE(t.m.garbledAside());
    t.timeOut();
    EXPECT_EQ(t.m.owed(), 0);
    EXPECT_TRUE(t.m.inDoubt());
}

} // namespace
