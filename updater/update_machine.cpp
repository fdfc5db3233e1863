/*
 * Updates a device over datagrams as a machine of steps: it enters the boot loader, identifies the
 * device, then writes, reads back and closes each operation, or edits one block of parameters.
 * run() passes from step to step until one has to wait; a step that acts usually sends a request
 * and moves Step on to the matching wait. A wait ends through onReceived(), which sorts out late
 * answers before handing the reply on, or through its time-out in waited(). Step, Index_Operation,
 * Index_Ope_Task and Index_Mem_RW together say where the job stands, and NotExit going false ends
 * it. start() has to come first; after that wakeAt() tells the owner when onTimer() is next due.
 */
#include "updater/update_machine.h"

#include "common/bytes.h"
#include "common/parameter_block.h"
#include "platform/host_address.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace updater {

namespace {

// Covers the offset within a 128 KiB sector. Address 0x8020100 splits into base 0x8020000 (&
// ~kSectorMask) and offset 0x100 (& kSectorMask).
constexpr int64_t kSectorMask = 0x1FFFF;
constexpr int64_t kPlcReadLimit = 0x100000;  // a PLC bank lies within the first MiB of flash
// Marks "no bank"; it cannot be confused with 0xE0000, the one address Get_PLC_Bank_Address()
// gives.
constexpr uint32_t kNoPlcBank = 0xFFFFFFFFu;
constexpr int kParameterSize = 2048;
// The retry rule: a refusal counts 1, a time-out 20; past this the request is given up.
constexpr int kTryLimit = 100;
// An answer that has not come this long after its request was sent is taken as lost: until then the
// next request is held back for it.
constexpr uint32_t kLatestAnswerMs = 6000;
// A lost boot entry leaves the application running: it goes again this long after the last one while
// no hello is answered, under the retry rule.
constexpr uint32_t kBootEntryRepeatMs = 2000;

// Capitals only: a reply that starts with lower-case hex digits is not recognised as data by
// answerForm().
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The tables by step are asked on every pass: the steps below 256 by index, the few others by search.
template <class Row, size_t N>
constexpr std::array<int8_t, 256> indexSteps(const Row (&rows)[N])
{
    // Row numbers are stored in an int8_t with -1 for "no row", so a table must stay below 128
    // rows.
    static_assert(N < 128);
    std::array<int8_t, 256> at{};
    at.fill(-1);
    for (size_t i = 0; i < N; ++i)
        if (rows[i].step < 256) at[size_t(rows[i].step)] = int8_t(i);
    return at;
}

// Gives a pointer into the static table, or nullptr when the step has no row. Callers rely on the
// nullptr: waitOf() uses it to tell a step that acts from one that waits.
template <class Row, size_t N>
const Row* findStep(const Row (&rows)[N], const std::array<int8_t, 256>& index, step::Id s)
{
    if (s >= 0 && s < 256) return index[size_t(s)] < 0 ? nullptr : &rows[index[size_t(s)]];
    for (const Row& r : rows)
        if (r.step == s) return &r;
    return nullptr;
}

} // namespace

// Works out the status lines to show before the worker starts. A line turns to Waiting only if
// some operation has its Bank_Type; otherwise it keeps the default of UpdateStatus.
UpdateStatus Check_Operation_List(const Job& job)
{
    UpdateStatus s;
    // A PLC read-back job does not look at the operation list: only the project line is in use. If
    // the job also changes parameters it is treated as a parameter change, so the list decides.
    if (job.Read_Back_PLC_Bank && !job.Change_Parameters_In_Struct_2k) {
        s.Firmware_State = line::NotUsed;
        s.Project_State = line::Waiting;
        return s;
    }
    for (const TOperation& op : job.Ope_List) {
        if (op.Bank_Type == 1) s.Firmware_State = line::Waiting;
        if (op.Bank_Type == 2) s.Project_State = line::Waiting;
    }
    return s;
}

// Looks the product ID up among the single IDs and the range 773 to 1026, both ends included. ID
// 1026 gives 0xE0000, while 1027 gives kNoPlcBank.
uint32_t Get_PLC_Bank_Address(int32_t id)
{
    static const int32_t kSingle[] = {110, 122, 255, 439, 477, 654, 1182, 1209};
    const bool listed = std::find(std::begin(kSingle), std::end(kSingle), id) != std::end(kSingle);
    return listed || (id >= 773 && id <= 1026) ? 0xE0000u : kNoPlcBank;
}

// Returns the offsets of the chunks that differ, in rising order; an empty result means a match.
// With a 600-byte image and chunks of 256 it checks offsets 0, 256 and 512, the last over 88 bytes
// only, so padding in the copy does not matter. A copy that ends too early counts as different
// from there on. `chunk` must be above zero, or the loop would not advance.
std::vector<int64_t> Compare_Read_Back(const QByteArray& image, const QByteArray& copy, int chunk)
{
    std::vector<int64_t> differ;
    for (qsizetype at = 0; at < image.size(); at += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, image.size() - at);
        if (copy.size() < at + n || std::memcmp(copy.constData() + at, image.constData() + at, size_t(n)) != 0)
            differ.push_back(at);
    }
    return differ;
}

// The clock scale, the unlock text and the folder are read from settings_, not from the parameter,
// which has been moved from. Members are initialised in the order the class declares them, so
// settings_ has to be declared before timing_, req_ and files_.
UpdateMachine::UpdateMachine(Job job, platform::Transport& transport, Clock& clock, EngineSettings settings,
                             StatusCallback report, UpdateStatus initial)
    : job_(std::move(job)), transport_(transport), settings_(std::move(settings)),
      timing_(clock, settings_.timeScalePercent), reportCb_(std::move(report)),
      req_(Set_Request_Array(settings_.unlockText)), files_(settings_.ownFolder), Update_Status(initial)
{
    // Points into this object's own job_, so the pointer would be wrong in a copied or moved
    // machine.
    Ope_List_Current = &job_.Ope_List;
}

// ---- driving ----

void UpdateMachine::start()
{
    // True when some firmware operation puts its closing record elsewhere than 0x7A00.
    // handleHello() combines this with the boot loader's version to decide whether the record at
    // 0x7A00 is cleared first.
    Need_Reset_SSC_7A00 = std::any_of(job_.Ope_List.begin(), job_.Ope_List.end(), [](const TOperation& o) {
        return o.Bank_Type == 1 && o.Write_CSS && o.Address_CSS != 0x7A00;
    });
    NotExit = true;
    Index_Operation = 0;
    Step = step::BootEntry;
    // The first pass is made inside this call, so the boot entry goes out before start() returns.
    run();
}

// Stops without changing or reporting the status. With NotExit false, later replies are dropped,
// run() does nothing and wakeAt() asks for no further timer.
void UpdateMachine::abort()
{
    NotExit = false;
    files_.close();
}

void UpdateMachine::onTimer()
{
    run();
}

// Filters a datagram in steps before any handler sees it: the state of the machine, the sender,
// late hellos, then the count of answers still due. The handler may change Step, so run() follows
// to carry out what comes next.
void UpdateMachine::onReceived(const platform::Endpoint& from, const QByteArray& data)
{
    // During a pause no request awaits an answer, so whatever arrives then is dropped.
    if (!NotExit || timing_.pausing()) return;
    // Only the address and port the pending request went to can answer it.
    if (!platform::sameHost(from.address, lastHost_) || from.port != lastPort_) return;
    // A late hello answer belongs to no other request.
    if (beginsWith(data, "BOOT_") && Step != step::HelloWait && Step != step::HelloAgainWait) return;
    // Only while answers are given up on can one be of theirs; else the form is not looked at.
    const bool staleOwed = std::any_of(stale_.begin(), stale_.end(), [](int n) { return n > 0; });
    const int form = staleOwed ? answerForm(data) : -1;
    // Answers carry no request number, so only their form can tell them apart. One whose form the
    // pending request does not use is charged to the requests given up on. One of the same form is
    // credited to the pending request, and chunkWritten() then notes the chunk for proof because
    // the confirmation is in doubt.
    if (form >= 0 && stale_[size_t(form)] > 0 && !(pairedWait_ && form == inFlight_.form)) {
        // Of a form the pending request is not answered with: one of the answers given up on.
        --stale_[size_t(form)];
    } else if (pairedWait_ && inFlight_.owed > 0) {
        // Each send of the same request adds one answer due and each answer takes one away. After
        // a request sent twice and answered once, one answer is still owed.
        --inFlight_.owed;
    }
    if (held_) {
        // A late answer to the request before the held one: it counts for nothing.
        if (inFlight_.owed == 0) run();
        return;
    }
    UDPS1UDPRead(data);
    run();
}

// Empty once the job has ended. While a request is held back the deadline is that of the missing
// answers, not of the step's own wait, which starts only when the request really goes out.
std::optional<uint32_t> UpdateMachine::wakeAt() const
{
    if (!NotExit) return std::nullopt;
    if (held_) return inFlight_.sentAt + timing_.scaled(kLatestAnswerMs);
    return timing_.wakeAt();
}

// Releases a request that sendTo() held back. It returns false while earlier answers are owed and
// may still come, and true once nothing is held or the held request has been sent. By then all
// owed answers have arrived or kLatestAnswerMs, scaled, has passed since the last send.
bool UpdateMachine::settled()
{
    if (!held_) return true;
    if (inFlight_.owed > 0 && timing_.clockNow() - inFlight_.sentAt < timing_.scaled(kLatestAnswerMs)) return false;
    auto [to, data] = std::move(*held_);
    held_.reset();
    // The answers not come are given up on, not forgotten: they may still arrive.
    stale_[size_t(inFlight_.form)] += inFlight_.owed;
    // One answer is now due. The send time is left at 0 because transmit() fills it in, and Step
    // is still the wait step of the held request, which gives the right form.
    inFlight_ = {to, data, 1, 0, formOf(Step)};
    transmit(to, data);
    return true;
}

// Shared by answerForm() and accepts(), so both judge by the same text. Binary and data answers
// have no fixed text and are tested by code instead.
std::span<const UpdateMachine::FormText> UpdateMachine::formTexts()
{
    static constexpr FormText kTexts[] = {
        {FormOk, "O.K."},
        {FormProgrammed, "PROGRAMMAZIONE O.K."},
        {FormCopied, "SETTORE COPIATO"},
        {FormSaved, "SETTORE SALVATO"},
    };
    return kTexts;
}

// Sorts a reply by its beginning alone. An unknown one gives -1, and onReceived() then counts it
// as an answer to the pending request.
int UpdateMachine::answerForm(const QByteArray& data)
{
    for (const FormText& t : formTexts())
        if (beginsWith(data, t.text)) return t.form;
    if (binaryWriteAccepted(data)) return FormBinary;
    if (data.size() >= 2 && isHexDigit(data[0]) && isHexDigit(data[1])) return FormData;
    return -1;
}

// FormData gives false here: a read is not merely confirmed, its bytes are decoded by the handlers
// for reading.
bool UpdateMachine::accepts(int form, const QByteArray& data)
{
    if (form == FormBinary) return binaryWriteAccepted(data);
    for (const FormText& t : formTexts())
        if (t.form == form) return beginsWith(data, t.text);
    return false;
}

// Passes go on until a wait has not run out, a pause is not over or a held request cannot go yet;
// then control returns to the event loop. A step that acts must therefore change Step, start a
// pause or clear NotExit, or this loop would repeat it without end.
void UpdateMachine::run()
{
    while (NotExit) {
        // The time-out of the step must not run while its request is still held back, so nothing
        // below is reached.
        if (!settled()) return;
        timing_.beginPass();
        if (timing_.pausing()) {
            const std::optional<int> next = timing_.pauseOver();
            if (!next) return;
            Step = step::Id(*next);
        }
        // Waits work alike in every job, so they are tried first. Only a step that acts depends on
        // which of the two machines the job uses.
        const Wait* wait = waitOf(Step);
        const bool moved = wait                                  ? waited(*wait)
                           : job_.Change_Parameters_In_Struct_2k ? Step_Change_Parameters()
                                                                 : Step_Update();
        if (!moved) return;
    }
}

// ---- helpers ----

void UpdateMachine::transmit(const platform::Endpoint& to, const QByteArray& data)
{
    // Remembers the peer that onReceived() compares senders with. A send that went round this
    // method would have its answer thrown away.
    if (!lastHost_.isSharedWith(to.address)) lastHost_ = to.address;
    lastPort_ = to.port;
    // Restarts the step's wait and keeps the same moment as the send time, from which the lateness
    // of missing answers is measured.
    inFlight_.sentAt = timing_.startWait();
    transport_.send(to, data);
}

// Sends a request that expects an answer, in one of three ways: repeated at once, held back behind
// older answers, or sent fresh. Suppose a chunk went out twice and one answer confirmed it: the
// next chunk is held until the second answer comes or is given up on. Otherwise that answer could
// be taken as confirming the next chunk.
void UpdateMachine::sendTo(const QString& host, uint16_t port, const QByteArray& data)
{
    const platform::Endpoint to = platform::Endpoint::udp(host, port);
    pairedWait_ = true;
    if (inFlight_.owed > 0 && to == inFlight_.to && data == inFlight_.data) {
        // A retry: any answer to it or to the sends before it confirms the same request.
        ++inFlight_.owed;
        transmit(to, data);
    } else if (inFlight_.owed > 0) {
        held_.emplace(to, data);
    } else {
        // Field by field: the peer, most often the same text, is not copied again.
        platform::Endpoint& peer = inFlight_.to;
        if (!(peer.address.isSharedWith(to.address) && peer.port == to.port && peer.kind == to.kind)) peer = to;
        const QByteArray before = std::exchange(inFlight_.data, data);  // freed once the request is out
        inFlight_.owed = 1;
        inFlight_.sentAt = 0;
        // The form is looked up from Step, so a caller has to set its wait step before calling
        // sendTo().
        inFlight_.form = formOf(Step);
        transmit(to, data);
    }
}

// Sends without pairing: no answer is counted as due, and the message is not held back behind
// older ones. Hellos, boot entries, status requests and run commands go this way.
void UpdateMachine::announce(const QString& host, uint16_t port, const QByteArray& data)
{
    pairedWait_ = false;
    transmit(platform::Endpoint::udp(host, port), data);
}

void UpdateMachine::sendTarget(const QByteArray& data)
{
    sendTo(Target_Host, Target_Port, data);
}

QByteArray UpdateMachine::ascii(uint8_t command, const QByteArray& data, uint16_t length, int64_t address) const
{
    return Make_Req_Ascii(kind_, op().Memory_Type, command, data, length, address);
}

QByteArray UpdateMachine::expansionWrite(std::span<const uint8_t> bytes) const
{
    return Make_Req_IOW(2, uint8_t(op().Add_Expansion), hexBytes(bytes), kExpansionChunk, cmd::IowWrite,
                        int32_t(chunkAddress()), 0);
}

// May be called after any step; only a status that differs from the last one reported reaches the
// callback.
void UpdateMachine::report()
{
    // An unchanged status would only repaint the same lines.
    if (reported_ && *reported_ == Update_Status) return;
    reported_ = Update_Status;
    if (reportCb_) reportCb_(Update_Status);
}

// Index_Operation must lie within the current list. operationStep() checks this before it hands an
// operation to Step_Tasks().
TOperation& UpdateMachine::op()
{
    return (*Ope_List_Current)[size_t(Index_Operation)];
}

void UpdateMachine::setLine(int state)
{
    (op().Bank_Type == 1 ? Update_Status.Firmware_State : Update_Status.Project_State) = state;
}

// Ends the whole job, not just this operation: the operations after it are not run. The state goes
// to the line of the current operation and is reported before the files are closed.
void UpdateMachine::fail(int state)
{
    NotExit = false;
    setLine(state);
    report();
    files_.close();
    Extra_Timeout = 0;
}

// Ends the job with the reason on the INIT line; the firmware and project lines stay as they are.
void UpdateMachine::stopWith(int initState)
{
    Update_Status.Init_State = initState;
    report();
    NotExit = false;
    files_.close();
}

// ---- waits ----

// Every step that waits for an answer: how long, what a time-out does, from where the request goes
// again (a refusal goes again from there too) and the form of the answer that confirms it. The limit
// bounds the count a time-out adds to.
struct UpdateMachine::Wait {
    // The order counts: waited() treats everything up to RetryOrGoOn as following the retry rule,
    // so a new kind of retry belongs before Hellos.
    enum Then {
        Retry,          // the retry rule: 20 tries more; past the limit the operation fails
        RetryOrAbsent,  // the same, but past the limit the device counts as not found
        RetryOrGoOn,    // the same, but past the limit the check goes on without the second ID
        Hellos,         // one hello more; past the limit the second boot port, then not found
        HellosOrFail,   // one hello more; past the limit the operation fails
        Polls,          // one status request more; past the limit only the factory address goes on
        Go,             // on to `again`
        NextTask,
        End,
    };
    // The form of the answer that confirms the request; `instead` where `when` holds.
    enum When {
        Always,
        BinaryMemory,  // the operation's memory takes binary packets (not through an expansion)
        WideAddress,   // the chip takes wide addresses
    };
    struct Answer {
        Form form;
        When when = Always;
        Form instead = form;
    };
    step::Id step;
    uint32_t ms;
    bool extra;  // the wait grows by Extra_Timeout
    Then then;
    step::Id again;
    Answer answer;
    int limit = kTryLimit;
    bool sameChunk = false;  // a chunk sent again goes as it went before: the image is not read on
};

// Gives nullptr for a step that acts, which is how run() and formOf() tell the two sorts apart.
const UpdateMachine::Wait* UpdateMachine::waitOf(step::Id s)
{
    using namespace step;
    // With a limit of 50, the first hello and 50 more go to a port, each given 250 ms: about 12.75
    // s per port at normal speed. Status polls have 251 waits of 50 ms, about 12.55 s.
    static constexpr Wait kWaits[] = {
        // step, ms, + Extra_Timeout, what a time-out does, from where again, answer, limit, same chunk
        {HelloWait, 250, false, Wait::Hellos, Hello, {FormOk}, 50},
        // The identity read is retried like every other request before the device counts as absent.
        {IdentityWait, 500, false, Wait::RetryOrAbsent, IdentityRead, {FormData}},
        {HelloAgainWait, 250, false, Wait::HellosOrFail, HelloAgain, {FormOk}, 50},
        {StatusWait, 50, false, Wait::Polls, StatusAsk, {FormOk}, 250},
        {WriteWait, 3000, true, Wait::Retry, Write, {FormOk}, kTryLimit, true},
        {ReadWait, 5000, false, Wait::Retry, Read, {FormData}},
        {ClosingWait, 3000, false, Wait::Retry, Closing, {FormOk}},
        {BinaryWriteWait, 3000, false, Wait::Retry, BinaryWrite, {FormBinary}, kTryLimit, true},
        {BinaryReadWait, 5000, false, Wait::Retry, BinaryRead, {FormBinary}},
        {InternalDataWait, 3000, false, Wait::Retry, InternalData, {FormOk}},
        {ExpansionWriteWait, 3000, false, Wait::Retry, ExpansionWrite, {FormOk}, kTryLimit, true},
        {ExpansionReadWait, 5000, false, Wait::Retry, ExpansionRead, {FormData}},
        {ProveWait, 5000, false, Wait::Retry, Prove, {FormData, Wait::BinaryMemory, FormBinary}},
        {RewriteWait, 3000, true, Wait::Retry, Rewrite, {FormOk, Wait::BinaryMemory, FormBinary}},
        {Cmd42Wait, 2000, false, Wait::Go, IdentityRead, {FormOk}},
        {Started, 5000, false, Wait::NextTask, Tasks, {FormOk}},
        {Erase7A00Wait, 3000, false, Wait::Retry, Erase7A00, {FormOk}},
        {UnlockWait, 3000, true, Wait::Retry, Unlock, {FormOk, Wait::WideAddress, FormProgrammed}},
        {SectorCopyWait, 3000, true, Wait::Retry, SectorCopy, {FormCopied}},
        {SectorWriteWait, 3000, true, Wait::Retry, SectorWrite, {FormOk}, kTryLimit, true},
        {SectorSaveWait, 6500, true, Wait::Retry, SectorSave, {FormSaved}},
        {ClosingCopyWait, 3000, true, Wait::Retry, ClosingCopy, {FormCopied}},
        {ClosingWriteWait, 3000, false, Wait::Retry, ClosingWrite, {FormOk}},
        {ClosingSaveWait, 6500, true, Wait::Retry, ClosingSave, {FormSaved}},
        {ParameterEnd, 1000, false, Wait::End, ParameterEnd, {FormOk}},
        {SecondIdentityWait, 500, false, Wait::RetryOrGoOn, SecondIdentityRead, {FormData}},
    };
    static constexpr auto kIndex = indexSteps(kWaits);
    return findStep(kWaits, kIndex, s);
}

// A step without a wait row gives FormOk, so the result can always be used as an index into
// stale_.
int UpdateMachine::formOf(step::Id waitStep) const
{
    const Wait* w = waitOf(waitStep);
    if (!w) return FormOk;
    const Wait::Answer& a = w->answer;
    // The current operation is looked at only for rows marked BinaryMemory, so waits before the
    // first operation, such as the identity read, do not depend on one. An expansion answers in
    // text form whatever its memory type.
    const bool instead = a.when == Wait::BinaryMemory ? op().Memory_Type >= 2 && !op().Expansion
                                                      : a.when == Wait::WideAddress && wideAddress(kind_);
    return instead ? a.instead : a.form;
}

// Returns false while there is time left, which makes run() give control back. Once the time is up
// it chooses the next step or ends the job and returns true.
bool UpdateMachine::waited(const Wait& w)
{
    if (!timing_.timedOut(w.ms + (w.extra ? Extra_Timeout : 0))) return false;
    // The unconfirmed chunk must go again from its buffers. With Need_Read still true the next
    // piece of the image would be fetched and written to this chunk's address.
    if (w.sameChunk) Need_Read = false;
    switch (w.then) {
    case Wait::Go: Step = w.again; return true;
    case Wait::NextTask: nextTask(); return true;
    case Wait::End: NotExit = false; return true;
    default: break;
    }
    const bool tries = w.then <= Wait::RetryOrGoOn;
    // Requests under the retry rule add 20 to RW_Try_Count: time-outs one to five bring it to 100
    // and repeat the request, the sixth makes 120 and gives up. Hellos and polls count by one in
    // Repeat_Time instead.
    if (tries ? (RW_Try_Count += 20) <= w.limit : ++Repeat_Time <= w.limit) {
        Step = w.again;
    } else if (w.then == Wait::Hellos && First_Port && job_.Boot_Port_Sec != 0) {
        // Only the first hello may change ports, and only once; a Boot_Port_Sec of 0 means there
        // is no second one. First_Port also decides in setTarget() which port the operations use.
        First_Port = false;
        Current_Boot_Port = job_.Boot_Port_Sec;
        Repeat_Time = 0;
        Step = w.again;
    } else if (w.then == Wait::RetryOrAbsent || w.then == Wait::Hellos) {
        stopWith(init::DeviceNotFound);
    } else if (w.then == Wait::RetryOrGoOn) {
        // A missing second ID does not end the job; ProductCheck decides whether the device is
        // accepted.
        Step = step::ProductCheck;
    } else if (w.then == Wait::Polls && job_.IP_Address_Dev == settings_.factoryAddress) {
        nextTask();
    } else {
        fail(line::Error);
    }
    // A lost boot entry goes again while the hellos go on.
    if ((w.then == Wait::Hellos || w.then == Wait::HellosOrFail) && Step == w.again && bootEntryDue()) {
        // Counts this boot entry as one time-out, so at most five repeats go out, spread over both
        // ports since changing ports does not clear the count. bootEntry() sets Step itself,
        // because a PLC read-back job may pass through SecondBootEntry before the hello.
        RW_Try_Count += 20;
        bootEntry(w.again);
    }
    return true;
}

// Repeats the request at once, without waiting for the time-out. One hundred refusals in a row are
// repeated and the next fails the operation. Step must be one with a wait row, since the result of
// waitOf() is used unchecked.
void UpdateMachine::refused()
{
    const Wait* w = waitOf(Step);
    if (w->sameChunk) Need_Read = false;
    if (++RW_Try_Count > kTryLimit) fail(line::Error);
    else Step = w->again;
}

// ---- the steps that act ----

// Every step that acts, by the family that does it, and the machines it is a step of: the update's
// (Step_Update) or the parameter change's (Step_Change_Parameters). A step of neither fails the
// operation.
struct UpdateMachine::Act {
    // Bits, so that a row marked Both passes the test in act() for either machine.
    enum Machines { Update = 1, Change = 2, Both = Update | Change };
    step::Id step;
    void (UpdateMachine::*run)();
    Machines machines;
};

const UpdateMachine::Act* UpdateMachine::actOf(step::Id s)
{
    using namespace step;
    using M = UpdateMachine;
    // A new acting step needs a row here and a case in the method its row names. Without the case
    // the method would return with Step unchanged, and run() would call it again and again.
    static constexpr Act kActs[] = {
        {BootEntry, &M::entryStep, Act::Both},
        {SecondBootEntry, &M::entryStep, Act::Both},
        {Hello, &M::entryStep, Act::Both},
        {Cmd42, &M::entryStep, Act::Both},
        {IdentityRead, &M::identityStep, Act::Both},
        {SecondIdentityRead, &M::identityStep, Act::Both},
        {ProductCheck, &M::identityStep, Act::Both},
        {Erase7A00, &M::operationStep, Act::Update},
        {NextOperation, &M::operationStep, Act::Update},
        {Tasks, &M::Step_Tasks, Act::Update},
        // restarts and I/O expansions around an operation
        {BootBefore, &M::entryStep, Act::Update},
        {HelloAgain, &M::entryStep, Act::Update},
        {RunBefore, &M::restartStep, Act::Update},
        {StatusAsk, &M::restartStep, Act::Update},
        {RunAfter, &M::restartStep, Act::Update},
        {ExpansionBoot, &M::restartStep, Act::Update},
        {ExpansionBootDone, &M::restartStep, Act::Update},
        {ExpansionRun, &M::restartStep, Act::Update},
        {ExpansionRunDone, &M::restartStep, Act::Update},
        // transfers
        {Unlock, &M::writeStep, Act::Both},
        {Write, &M::writeStep, Act::Both},
        {FirstChunkPause, &M::writeStep, Act::Update},
        {BinaryWrite, &M::writeStep, Act::Update},
        {ExpansionWrite, &M::writeStep, Act::Update},
        {Read, &M::readStep, Act::Both},
        {BinaryRead, &M::readStep, Act::Update},
        {ExpansionRead, &M::readStep, Act::Update},
        {SectorCopy, &M::sectorStep, Act::Update},
        {SectorWrite, &M::sectorStep, Act::Update},
        {SectorSave, &M::sectorStep, Act::Update},
        {Closing, &M::closingStep, Act::Update},
        {ClosingCopy, &M::closingStep, Act::Update},
        {ClosingWrite, &M::closingStep, Act::Update},
        {ClosingSave, &M::closingStep, Act::Update},
        {InternalData, &M::closingStep, Act::Update},
        {Prove, &M::proofStep, Act::Both},
        {Rewrite, &M::proofStep, Act::Both},
        // the parameter change
        {ParameterRead, &M::parameterStep, Act::Change},
        {ParameterReadAgain, &M::parameterStep, Act::Change},
        {ParameterPatch, &M::parameterStep, Act::Change},
        {ParameterWrite, &M::parameterStep, Act::Change},
        {ParameterRun, &M::parameterStep, Act::Change},
    };
    static constexpr auto kIndex = indexSteps(kActs);
    return findStep(kActs, kIndex, s);
}

bool UpdateMachine::act(int machine)
{
    const Act* a = actOf(Step);
    if (a && (a->machines & machine)) (this->*a->run)();
    else fail(line::Error);
    // True even after a failure: run() tests NotExit itself before another pass.
    return true;
}

bool UpdateMachine::Step_Update()
{
    return act(Act::Update);
}

bool UpdateMachine::Step_Change_Parameters()
{
    return act(Act::Change);
}

// Sends boot entries and hellos. These are announced rather than paired, because the device may be
// restarting and several may go unanswered.
void UpdateMachine::entryStep()
{
    const QString& dev = job_.IP_Address_Dev;
    switch (Step) {
    case step::BootEntry:
        Repeat_Time = 0;
        RW_Try_Count = 0;
        First_Port = true;
        Current_Boot_Port = job_.Boot_Port;
        return bootEntry(step::Hello);
    case step::BootBefore:
        Repeat_Time = 0;
        RW_Try_Count = 0;
        return bootEntry(step::HelloAgain);
    case step::SecondBootEntry:
        // Picks the port the first boot entry did not use: a job set to 10000 tries 5000 here, and
        // any other setting tries 10000.
        announce(dev, job_.Application_Port == 10000 ? 5000 : 10000, req_.Req_To_Boot);
        Step = afterBootEntry_;
        return;
    case step::Hello:
        Step = step::HelloWait;
        return announce(dev, bootPortNow(), req_.Req_Hello);
    case step::HelloAgain:
        Step = step::HelloAgainWait;
        return announce(dev, Current_Boot_Port, req_.Req_Hello);
    case step::Cmd42:
        // The hello's companion always goes to the first boot port.
        announce(dev, job_.Boot_Port, req_.Req_Cmd_42);
        // Boot-entry repeats have been counting here; the identity read must start with all its
        // tries.
        RW_Try_Count = 0;
        Step = step::Cmd42Wait;
        return;
    default: return;
    }
}

void UpdateMachine::identityStep()
{
    switch (Step) {
    case step::IdentityRead:
        Step = step::IdentityWait;
        return sendTo(job_.IP_Address_Dev, Current_Boot_Port,
                      Make_Req_Ascii(kind_, 0, cmd::Read, {}, kProductIdRead, protectionAddress()));
    case step::SecondIdentityRead:
        Step = step::SecondIdentityWait;
        return sendTo(job_.IP_Address_Dev, Current_Boot_Port,
                      Make_Req_Ascii(kind_, 0, cmd::Read, {}, kProductIdRead, job_.Address_Protection_Sec));
    case step::ProductCheck: return checkProduct();
    default: return;
    }
}

// Stands before everything that alters the device's memory: unless the product ID is accepted, or
// has a known bank for a PLC job, the job ends as PROTECTION. A parameter change then leaves for
// its own chain of steps and does not pass through NextOperation.
void UpdateMachine::checkProduct()
{
    const bool plc = job_.Read_Back_PLC_Bank;
    if (!(plc ? Find_PLC_Bank() : Check_Product_ID())) return stopWith(init::Protection);
    Update_Status.Init_State = init::Ok;
    if (job_.Change_Parameters_In_Struct_2k) {
        report();
        Step = step::ParameterRead;
        return;
    }
    // The old record is cleared only for a boot loader handleHello() marked for it, never for a
    // chip or a PLC read-back, and the job can forbid it.
    const bool reset = !plc && !isChip(kind_) && New_Boot_Reset_SSC_7A00 && !job_.IO_Disable_Erase_7A00;
    RW_Try_Count = 0;
    Step = reset ? step::Erase7A00 : step::NextOperation;
    report();
}

// Clears the old closing record once where needed, then takes up the operations one by one. Each
// operation comes back to NextOperation when its tasks are done or it is skipped.
void UpdateMachine::operationStep()
{
    if (Step == step::Erase7A00) {
        Step = step::Erase7A00Wait;
        // Twelve 0xFF bytes clear the old closing record; this write carries no XOR byte.
        return sendTo(job_.IP_Address_Dev, Current_Boot_Port,
                      Make_Req_Ascii(kind_, 0, cmd::Write, QByteArray(24, 'F'), 12, 0x7A00));
    }
    // Also the way out for an empty list, or for one whose operations were all skipped.
    if (Index_Operation < int(Ope_List_Current->size())) {
        Index_Ope_Task = 0;
        setTarget();
        Step = step::Tasks;
        return;
    }
    // The control file is still pending only if no read-back was completed; readDone() writes 1
    // and clears the flag when one is.
    if (job_.Read_Back_PLC_Bank && job_.Control_File_Pending)
        ReadBackFiles::writeControl(job_.Control_FileName_Read_Back_PLC_Bank, 0);
    NotExit = false;
}

// These commands are announced without waiting for a confirmation, so most are followed by a fixed
// pause of 10 ms. RunBefore instead goes on to poll the application until it answers.
void UpdateMachine::restartStep()
{
    const QString& dev = job_.IP_Address_Dev;
    switch (Step) {
    case step::RunBefore:
        announce(dev, Current_Boot_Port, req_.Req_Run);
        Repeat_Time = 0;
        return timing_.pauseThen(10, step::StatusAsk);
    case step::StatusAsk:
        Step = step::StatusWait;
        // After a restart the device may be reached at another address, so the poll goes to the
        // after-start address and the application port.
        return announce(job_.IP_Address_Dev_After_Start, job_.Application_Port, req_.Req_Read_Status);
    case step::RunAfter:
        announce(dev, Current_Boot_Port, req_.Req_Run);
        // The pause leads straight back to Tasks without passing nextTask(), so the task index is
        // raised here; otherwise the same task would run again.
        ++Index_Ope_Task;
        return timing_.pauseThen(10, step::Tasks);
    case step::ExpansionBoot:
        announce(op().IP_Address, op().Port, req_.Req_IOW_Boot);
        return timing_.pauseThen(10, step::ExpansionBootDone);
    case step::ExpansionRun:
        announce(dev, job_.Application_Port, req_.Req_IOW_Run);
        return timing_.pauseThen(10, step::ExpansionRunDone);
    case step::ExpansionBootDone:
    case step::ExpansionRunDone:
        announce(dev, job_.Application_Port, Step == step::ExpansionBootDone ? req_.Req_IOD : req_.Req_IOE);
        ++Index_Ope_Task;
        return timing_.pauseThen(10, step::Tasks);
    default: return;
    }
}

void UpdateMachine::writeStep()
{
    switch (Step) {
    case step::Unlock:
        Step = step::UnlockWait;
        return sendTo(job_.IP_Address_Dev, Current_Boot_Port, req_.Req_Unlock);
    case step::Write: return writeChunk();
    case step::FirstChunkPause:
        // Cleared so that the ten-second pause comes after the first confirmed chunk only.
        Pause_After_First_Chunk = false;
        return timing_.pauseThen(10000, step::Write);
    case step::BinaryWrite:
        // False means the whole image has been sent and confirmed, as a new chunk is fetched only
        // after the last one is confirmed.
        if (!takeChunk(kBinaryChunk, false, false)) return writeDone();
        Step = step::BinaryWriteWait;
        return sendTarget(Make_Req_Binary(op().Memory_Type, cmd::Write, buf_rd, kBinaryChunk, chunkAddress()));
    case step::ExpansionWrite:
        if (!takeChunk(kExpansionChunk, false, op().Bank_Type == 1)) return writeDone();
        Step = step::ExpansionWriteWait;
        return sendTo(Target_Host, op().Port, expansionWrite(buf_rd));
    default: return;
    }
}

// Sends a chunk in one of three ways: again as it was, from the request prepared while the last
// chunk was on its way, or built now. The first chunk of an image is built now, as nothing is
// prepared yet.
void UpdateMachine::writeChunk()
{
    // A chunk sent again goes as it went before.
    if (Need_Read) {
        // The address check ensures that a prepared request is used only for the chunk it was made
        // for.
        if (nextWrite_.valid && nextWrite_.address == chunkAddress()) {
            // Made from the piece of the image this chunk is: taken as it stands.
            imagePos_ += std::min<qsizetype>(Chunk_Size, image_.size() - imagePos_);
            std::swap(buf_rd, nextChunk_);
            // prepareNextWrite() leaves the sum alone, so the bytes are added here. A chunk sent
            // again skips this whole block and is therefore not counted twice.
            if (op().Bank_Type == 1)
                for (uint8_t b : buf_rd) Calc_CRC += b;
            // Swapping rather than copying also hands the old request's buffer to
            // prepareNextWrite() for reuse.
            std::swap(lastWrite_, nextWrite_.request);
        } else {
            if (!takeChunk(Chunk_Size, false, op().Bank_Type == 1)) return writeDone();
            putAsciiWrite(lastWrite_, kind_, op().Memory_Type, buf_rd, uint16_t(Chunk_Size), chunkAddress());
        }
        nextWrite_.valid = false;
    }
    Step = step::WriteWait;
    sendTarget(lastWrite_);
    // Done after the send, so building the next request does not delay this one.
    prepareNextWrite();
}

// Writes an STM32 image sector by sector: SectorCopy, then chunks by SectorWrite, then SectorSave.
// Copy and save carry the sector's base address, a chunk its offset within the sector.
// STM_Sector_Loaded is true between a confirmed copy and a confirmed save.
void UpdateMachine::sectorStep()
{
    switch (Step) {
    case step::SectorCopy:
        Step = step::SectorCopyWait;
        return sendTarget(ascii(cmd::CopySector, {}, 0, chunkAddress() & ~kSectorMask));
    case step::SectorWrite:
        if (!takeChunk(Chunk_Size, true, op().Bank_Type == 1)) {
            // The image may end in the middle of a sector, and that last sector still has to be
            // saved.
            if (op().STM_Sector_Loaded) Step = step::SectorSave;
            else writeDone();
            return;
        }
        if (!op().STM_Sector_Loaded) {
            // The chunk has already been taken from the image; it is kept for use after the copy,
            // or it would be skipped.
            Need_Read = false;
            Step = step::SectorCopy;
            return;
        }
        Step = step::SectorWriteWait;
        return sendTarget(ascii(cmd::WriteSector, Data_Str, uint16_t(Chunk_Size), chunkAddress() & kSectorMask));
    case step::SectorSave: {
        Step = step::SectorSaveWait;
        // Index_Mem_RW has already moved past the last chunk, so one chunk is taken off. For a
        // start of 0x8020000 and a full sector, the chunk address is 0x8040000; less 512 it is
        // 0x803FE00, whose base is 0x8020000. Without this the following sector would be saved.
        // Below one chunk nothing has been written, and the start address serves.
        const int64_t base = Index_Mem_RW < Chunk_Size ? op().StartAddress_Bank & ~kSectorMask
                                                       : (chunkAddress() - Chunk_Size) & ~kSectorMask;
        return sendTarget(ascii(cmd::SaveSector, {}, 0, base));
    }
    default: return;
    }
}

// Sends the 12-byte closing record, and the internal data. On an STM32 the record takes the same
// copy, write and save route as the image; elsewhere one request is enough.
void UpdateMachine::closingStep()
{
    const TOperation& o = op();
    switch (Step) {
    case step::Closing:
        Step = step::ClosingWait;
        if (o.Expansion)
            return sendTo(Target_Host, o.Port,
                          Make_Req_IOW(2, uint8_t(o.Add_Expansion), Data_CSS, 12, cmd::IowClosing, o.Address_CSS, 0));
        return sendTarget(ascii(o.Command_CSS, Data_CSS, 12, o.Address_CSS));
    case step::ClosingCopy:
        Step = step::ClosingCopyWait;
        return sendTarget(ascii(cmd::CopySector, {}, 0, o.Address_CSS & ~kSectorMask));
    case step::ClosingWrite:
        Step = step::ClosingWriteWait;
        return sendTarget(ascii(cmd::WriteSector, Data_CSS, 12, o.Address_CSS & kSectorMask));
    case step::ClosingSave:
        Step = step::ClosingSaveWait;
        return sendTarget(ascii(cmd::SaveSector, {}, 0, o.Address_CSS & ~kSectorMask));
    case step::InternalData:
        Step = step::InternalDataWait;
        return sendTarget(ascii(o.WID_Command, Data_WID, uint16_t(o.WID_Data.size()), o.WID_Address));
    default: return;
    }
}

void UpdateMachine::readStep()
{
    // Checked before each request, so the shorter length chunkRead() finds for a PLC bank ends the
    // reading at once.
    if (Index_Mem_RW >= DimFile) return readDone();
    switch (Step) {
    case step::BinaryRead:
        Step = step::BinaryReadWait;
        return sendTarget(Make_Req_Binary(op().Memory_Type, cmd::Read, {}, kBinaryChunk, chunkAddress()));
    case step::ExpansionRead:
        Step = step::ExpansionReadWait;
        return sendTo(Target_Host, op().Port, ascii(cmd::Read, {}, uint16_t(Chunk_Size), chunkAddress()));
    default:
        Step = step::ReadWait;
        // The prepared request serves if it is for this address; the first chunk, or one read out
        // of order, has its request made here.
        if (nextRead_.address != chunkAddress() || nextRead_.request.isEmpty())
            nextRead_.request = ascii(cmd::Read, {}, uint16_t(Chunk_Size), chunkAddress());
        sendTarget(nextRead_.request);
        // The next chunk's request is made while this one is on its way.
        nextRead_.address = chunkAddress() + Chunk_Size;
        // The request just sent is also kept by sendTo(), and QByteArray shares its data by
        // reference count, so giving this variable a new value does not alter it. A request
        // prepared past the end is simply not sent.
        nextRead_.request = ascii(cmd::Read, {}, uint16_t(Chunk_Size), nextRead_.address);
        return;
    }
}

// Goes through the offsets in unproved_: Prove reads a chunk, proofRead() compares it, and Rewrite
// sends it again if it differs, after which it is read once more.
void UpdateMachine::proofStep()
{
    const TOperation& o = op();
    const int size = writeChunkSize();
    if (Step == step::Prove) {
        if (proofAt_ >= unproved_.size()) return proved();
        // Sets the chunk that chunkAddress(), imageChunk() and matchesImage() work on, so reading,
        // comparing and rewriting agree.
        Index_Mem_RW = unproved_[proofAt_];
        Step = step::ProveWait;
        if (o.Expansion) return sendTo(Target_Host, o.Port, ascii(cmd::Read, {}, uint16_t(size), chunkAddress()));
        if (o.Memory_Type >= 2)
            return sendTarget(Make_Req_Binary(o.Memory_Type, cmd::Read, {}, kBinaryChunk, chunkAddress()));
        return sendTarget(ascii(cmd::Read, {}, uint16_t(size), chunkAddress()));
    }
    Step = step::RewriteWait;
    const QByteArray chunk = imageChunk(size);
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(chunk.constData()), size_t(size));
    if (o.Expansion) return sendTo(Target_Host, o.Port, expansionWrite(bytes));
    if (o.Memory_Type >= 2) return sendTarget(Make_Req_Binary(o.Memory_Type, cmd::Write, bytes, kBinaryChunk, chunkAddress()));
    sendTarget(ascii(cmd::Write, hexWithXor(bytes), uint16_t(size), chunkAddress()));
}

// Runs the parameter change: read the block, patch the working copy, write it, restart the device.
// A chip has the block read a second time before the restart. Reading and writing borrow the
// ordinary transfer steps, and readDone() and finishWrite() lead back here.
void UpdateMachine::parameterStep()
{
    switch (Step) {
    case step::ParameterRead:
    case step::ParameterReadAgain:
        Index_Operation = 0;
        // Tells readDone() which reading has ended, as both use step::Read.
        Read_Pass = Step == step::ParameterRead;
        if (readParameters()) Step = step::Read;
        return;
    case step::ParameterPatch:
        if (!files_.editWorking(kParameterSize, [this](std::vector<uint8_t>& block) { patchParameters(block); }))
            return fail(line::Error);
        Step = step::ParameterWrite;
        return;
    case step::ParameterWrite: return writeParameters();
    case step::ParameterRun:
        setLine(line::Ok);
        report();
        announce(job_.IP_Address_Dev, Current_Boot_Port, req_.Req_Run);
        Step = step::ParameterEnd;
        return;
    default: return;
    }
}

// ---- an operation's tasks ----

void UpdateMachine::Step_Tasks()
{
    // In their order; each says whether it hands on to another step (else the next task follows).
    struct Task {
        bool (UpdateMachine::*run)(TOperation&);
    };
    // Index_Ope_Task is the position in this table, so the order of the entries is the order of
    // work: the comparison must follow the read-back, and the closing record must follow the
    // proved image.
    static constexpr Task kTasks[] = {
        {&UpdateMachine::taskForThisProduct}, {&UpdateMachine::taskBootBefore}, {&UpdateMachine::taskRunBefore},
        {&UpdateMachine::taskExpansionBoot},  {&UpdateMachine::taskErase},      {&UpdateMachine::taskWrite},
        {&UpdateMachine::taskReadBack},       {&UpdateMachine::taskCompare},    {&UpdateMachine::taskClosing},
        {&UpdateMachine::taskInternalData},   {&UpdateMachine::taskRunAfter},   {&UpdateMachine::taskExpansionRun},
    };
    while (Step == step::Tasks && NotExit) {
        if (Index_Ope_Task >= int(std::size(kTasks))) {
            ++Index_Operation;
            Step = step::NextOperation;
            return;
        }
        const Task& task = kTasks[size_t(Index_Ope_Task)];
        // True means that the task chose another step or ended the job. The index then stays, and
        // is raised when the steps of that task are done.
        if ((this->*task.run)(op())) return;
        ++Index_Ope_Task;
    }
}

// Skips an operation meant for other products. An empty list of IDs means every product;
// Product_ID may be the second ID if Check_Product_ID() accepted that one.
bool UpdateMachine::taskForThisProduct(TOperation& o)
{
    const auto& enabled = o.Protections_Enabled;
    if (enabled.empty() || std::find(enabled.begin(), enabled.end(), Product_ID) != enabled.end()) return false;
    ++Index_Operation;
    Step = step::NextOperation;
    return true;
}

bool UpdateMachine::taskBootBefore(TOperation& o)
{
    (o.Bank_Type == 2 ? Update_Status.Project_State : Update_Status.Firmware_State) = line::Waiting;
    report();
    if (!o.GoToBoot_Before) return false;
    Step = step::BootBefore;
    return true;
}

bool UpdateMachine::taskRunBefore(TOperation& o)
{
    if (!o.GoToApp_Before) return false;
    Step = step::RunBefore;
    return true;
}

bool UpdateMachine::taskExpansionBoot(TOperation& o)
{
    if (!o.Expansion || !o.Expansion_GoToBoot) return false;
    // Replaces the device address for the rest of the job, so later messages sent to
    // job_.IP_Address_Dev go to this operation's address.
    job_.IP_Address_Dev = o.IP_Address;
    Step = step::ExpansionBoot;
    return true;
}

bool UpdateMachine::taskErase(TOperation&)
{
    return false;  // no boot-loader command erases; writing replaces the contents
}

bool UpdateMachine::taskWrite(TOperation& o)
{
    if (job_.Read_Back_PLC_Bank) return false;
    // Not read at all: its set could not be; not found: no file to open.
    const auto image = job_.Images.find(o.FileName_Bank);
    // fail() has cleared NotExit; the true only makes Step_Tasks() return instead of going on to
    // the next task.
    if (image == job_.Images.end()) return fail(line::Error), true;
    if (!image->second) return fail(line::FileNotFound), true;
    beginWrite(*image->second);
    if (o.Bank_Type == 1) {
        Calc_CRC = 0;
        Add_Start_FW = uint32_t(o.StartAddress_Bank);
        // The stop address is one past the last byte: start 0x8020000 and 0x1000 bytes give
        // 0x8021000. For an expansion it is the bare size.
        Add_Stop_FW = o.Expansion ? uint32_t(DimFile) : Add_Start_FW + uint32_t(DimFile);
    }
    setLine(line::Writing);
    report();
    // Lengthens the waits marked `extra`, so a write gets 13 s instead of 3. The first confirmed
    // chunk sets it back to 0.
    Extra_Timeout = kind_ == BootKind::ESP32 ? 10000 : 0;
    Pause_After_First_Chunk = kind_ == BootKind::ESP32 && o.Bank_Type == 1;
    Step = o.Expansion             ? step::ExpansionWrite
           : o.Memory_Type >= 2      ? step::BinaryWrite
           : isChip(kind_)           ? step::Unlock
                                     : step::Write;
    return true;
}

bool UpdateMachine::taskReadBack(TOperation& o)
{
    if (!o.ReadBack) {
        setLine(line::Ok);
        report();
        return false;
    }
    const bool plc = job_.Read_Back_PLC_Bank;
    if (plc) {
        // A provisional size, enough to have the first chunk read; chunkRead() takes the real
        // length from that chunk.
        DimFile = 4096;
        PLC_Size_Pending = true;
    }
    // A request left from an earlier transfer could have the same address but be for another
    // memory type.
    nextRead_.request.clear();
    // An image's copy is gathered in memory, written whole when the read ends and compared from there.
    const bool opened = plc ? files_.beginCopy(job_.FileName_Read_Back_PLC_Bank)
                            : files_.beginImageCopy(o.FileName_Bank, qsizetype(DimFile) + Chunk_Size);
    if (!opened) return fail(line::Error), true;
    beginTransfer(line::Reading);
    if (plc) o.StartAddress_Bank = PLC_Bank_Address;
    Step = o.Expansion ? step::ExpansionRead : o.Memory_Type >= 2 ? step::BinaryRead : step::Read;
    return true;
}

bool UpdateMachine::taskCompare(TOperation& o)
{
    if (job_.Read_Back_PLC_Bank) {
        Update_Status.Project_State = line::Ok;
    } else if (o.ReadBack) {
        // Compared in pieces of the size used for writing, since each differing offset becomes one
        // read and, if needed, one rewrite in proofStep().
        const std::vector<int64_t> differ = Compare_Read_Back(image_, files_.copy(), writeChunkSize());
        files_.dropCopy();
        // Chunks read back different are written again and proved before the image counts.
        if (!differ.empty()) {
            unproved_ = differ;
            // True sends proved() on to the next task instead of back to the end of the write.
            startProof(true);
            return true;
        }
        setLine(line::Ok);
    } else {
        setLine(line::Ok);
    }
    report();
    return false;
}

bool UpdateMachine::taskClosing(TOperation& o)
{
    if (!o.Write_CSS) return false;
    // Uses the byte sum and address range gathered while the firmware of this job was written, so
    // it must come after taskWrite().
    Data_CSS = Calc_Data_CSS(Add_Start_FW, Add_Stop_FW, Calc_CRC, o.Expansion);
    RW_Try_Count = 0;
    Step = kind_ == BootKind::STM32 ? step::ClosingCopy : step::Closing;
    return true;
}

bool UpdateMachine::taskInternalData(TOperation& o)
{
    if (!o.Write_Internal_Data) return false;
    Data_WID = Calc_Data_WID(o.WID_Data);
    RW_Try_Count = 0;
    Step = step::InternalData;
    return true;
}

bool UpdateMachine::taskRunAfter(TOperation& o)
{
    if (!o.GoToApp_After) return false;
    // With expansions in the job the application must be up before they are dealt with, so this
    // takes the route that polls for an answer; RunAfter only pauses for 10 ms.
    Step = job_.Any_Expansion ? step::RunBefore : step::RunAfter;
    return true;
}

bool UpdateMachine::taskExpansionRun(TOperation& o)
{
    if (!o.Expansion_GoToRun) return false;
    Step = step::ExpansionRun;
    return true;
}

void UpdateMachine::nextTask()
{
    ++Index_Ope_Task;
    Step = step::Tasks;
}

// ---- replies ----

void UpdateMachine::UDPS1UDPRead(const QByteArray& data)
{
    switch (Step) {
    case step::HelloWait: return handleHello(data);
    case step::IdentityWait:
    case step::SecondIdentityWait: return identityAnswered(data);
    case step::HelloAgainWait:
        // Here the greeting alone is enough: boot-loader kind, chunk size and port stay as the
        // first hello settled them.
        if (beginsWith(data, "BOOT_")) nextTask();
        return;
    case step::StatusWait:
        if (!data.isEmpty()) {
            // Any non-empty reply shows that the application runs. Restarting the wait gives
            // Started its full 5 s before the next task.
            timing_.startWait();
            Step = step::Started;
        }
        return;
    default: return replyTransfer(data);
    }
}

// Settles all that depends on the boot loader: kind, chunk size, operation list and where the
// product ID lies. A reply that cannot be read, or from a chip the job does not cover, is ignored,
// so hellos go on until their limit.
void UpdateMachine::handleHello(const QByteArray& data)
{
    const std::optional<HelloAnswer> h = parseHello(data);
    if (!h) return;
    const bool plc = job_.Read_Back_PLC_Bank;
    struct Chip {
        HelloAnswer::Tag tag;
        BootKind kind;
        bool Job::*enabled;
        OperationList Job::*list;
        int32_t plcAddress;
    };
    static const Chip kChips[] = {
        {HelloAnswer::ESP32, BootKind::ESP32, &Job::ESP32_Enabled, &Job::Ope_List_ESP32, 0x7800},
        {HelloAnswer::STM32, BootKind::STM32, &Job::STM32_Enabled, &Job::Ope_List_STM32, 0x8020000},
        {HelloAnswer::IMXRT, BootKind::IMXRT, &Job::IMXRT_Enabled, &Job::Ope_List_IMXRT, 0x70030800},
    };
    const Chip* chip = nullptr;
    for (const Chip& c : kChips)
        if (c.tag == h->tag) chip = &c;
    // A chip the job has no section for is not the device this job is meant for.
    if (chip && !plc && !(job_.*chip->enabled)) return;

    // Sets the values for an ordinary boot loader first; the branches below change only what
    // differs.
    Chunk_Size = 256;
    kind_ = BootKind::Plain;
    Ope_List_Current = &job_.Ope_List;
    New_Boot_Reset_SSC_7A00 = false;
    if (h->tag == HelloAnswer::MK64 || h->tag == HelloAnswer::MK6X) {
        New_Boot_Reset_SSC_7A00 = h->version >= 5 && Need_Reset_SSC_7A00;
        kind_ = BootKind::NewBoot;
        if (plc) {
            job_.Address_Protection = 0x7800;
            job_.Address_Protection_Sec = 0x78000;
        }
    } else if (chip && plc) {
        // For a PLC read-back only the address of the product ID changes: kind_ stays Plain and
        // the chunk stays at 256 bytes. The -1 means that there is no second ID to read.
        job_.Address_Protection = chip->plcAddress;
        job_.Address_Protection_Sec = -1;
    } else if (chip) {
        kind_ = chip->kind;
        New_Boot_Reset_SSC_7A00 = true;
        Chunk_Size = 512;
        Ope_List_Current = &(job_.*chip->list);
    } else {
        kind_ = BootKind::Old;
    }
    Step = step::Cmd42;
}

// An answer that holds no product ID is ignored rather than refused, so the request is repeated
// only after its time-out.
void UpdateMachine::identityAnswered(const QByteArray& data)
{
    const auto id = parseProductId(data);
    if (!id) return;
    if (Step == step::SecondIdentityWait) {
        Product_ID_Sec = *id;
        Step = step::ProductCheck;
        return;
    }
    Product_ID = *id;
    RW_Try_Count = 0;
    // The second ID is read only where the job gives an address for it, and not on a chip.
    Step = isChip(kind_) || job_.Address_Protection_Sec == -1 ? step::ProductCheck : step::SecondIdentityRead;
}

void UpdateMachine::replyTransfer(const QByteArray& data)
{
    // Cmd42Wait, Started and ParameterEnd are not listed, so replies there change nothing and
    // their time simply runs out.
    switch (Step) {
    case step::ReadWait:
    case step::ExpansionReadWait: return chunkRead(data);
    case step::BinaryReadWait: {
        const auto bytes = parseBinaryRead(data);
        if (!bytes) return refused();
        return keepRead(bytes->data(), kBinaryChunk, step::BinaryRead);
    }
    case step::ProveWait: return proofRead(data);
    case step::Erase7A00Wait:
    case step::UnlockWait:
    case step::WriteWait:
    case step::BinaryWriteWait:
    case step::ExpansionWriteWait:
    case step::SectorCopyWait:
    case step::SectorWriteWait:
    case step::SectorSaveWait:
    case step::ClosingWait:
    case step::ClosingCopyWait:
    case step::ClosingWriteWait:
    case step::ClosingSaveWait:
    case step::InternalDataWait:
    case step::RewriteWait: break;
    default: return;  // this step awaits no reply
    }
    // The answer only confirms the request, in the form its wait names.
    if (accepts(formOf(Step), data)) return confirmed();
    if (Step != step::ClosingWriteWait) return refused();
    // A refused closing record is counted, but goes again only after the time-out.
    if (++RW_Try_Count > kTryLimit) fail(line::Error);
}

// Goes on after a confirmed request. Chunks are counted before the next step is chosen, since the
// choice may depend on the new address.
void UpdateMachine::confirmed()
{
    RW_Try_Count = 0;
    switch (Step) {
    case step::Erase7A00Wait: Step = step::NextOperation; return;
    case step::UnlockWait: Step = kind_ == BootKind::STM32 ? step::SectorCopy : step::Write; return;
    case step::WriteWait:
        chunkWritten(Chunk_Size);
        Extra_Timeout = 0;
        Step = Pause_After_First_Chunk ? step::FirstChunkPause : step::Write;
        return;
    case step::BinaryWriteWait: chunkWritten(kBinaryChunk); Step = step::BinaryWrite; return;
    case step::ExpansionWriteWait: chunkWritten(kExpansionChunk); Step = step::ExpansionWrite; return;
    case step::SectorCopyWait:
        op().STM_Sector_Loaded = true;
        Step = step::SectorWrite;
        return;
    case step::SectorWriteWait:
        chunkWritten(Chunk_Size);
        // The address is already that of the next chunk. After the 512 bytes at 0x803FE00 it is
        // 0x8040000, whose sector offset is 0, so the full sector is saved before the next is
        // begun.
        Step = (chunkAddress() & kSectorMask) == 0 ? step::SectorSave : step::SectorWrite;
        return;
    case step::SectorSaveWait:
        op().STM_Sector_Loaded = false;
        if (Index_Mem_RW < op().STM_DimFileToWrite) Step = step::SectorWrite;
        else writeDone();
        return;
    case step::ClosingCopyWait: Step = step::ClosingWrite; return;
    case step::ClosingWriteWait: Step = step::ClosingSave; return;
    case step::RewriteWait: Step = step::Prove; return;  // read it again: this confirmation may be a late answer too
    default: nextTask(); return;  // the closing record and the internal data are written
    }
}

void UpdateMachine::chunkRead(const QByteArray& data)
{
    std::vector<uint8_t>& bytes = buf_rd;  // the chunk buffer, free while reading back
    if (!decodeAsciiRead(data, Chunk_Size, bytes)) return refused();
    if (job_.Read_Back_PLC_Bank && PLC_Size_Pending && bytes.size() >= 16) {
        // The length is the word at 8 less the bank's address, plus 12 for each unit of the word
        // at 12: 0xE1000 and 10 give 4096 + 120 = 4216 bytes. The sum is made in 64 bits, so odd
        // words cannot wrap it; a negative length becomes 0 and a huge one stops at kPlcReadLimit.
        const int64_t length = int64_t(common::getU32(bytes, 8)) - int64_t(PLC_Bank_Address)
                               + 12 * int64_t(common::getU32(bytes, 12));
        DimFile = std::clamp<int64_t>(length, 0, kPlcReadLimit);
        PLC_Size_Pending = false;
    }
    keepRead(bytes.data(), qsizetype(bytes.size()), Step == step::ReadWait ? step::Read : step::ExpansionRead);
}

// Stores the bytes, then moves on by a full chunk. If they cannot be kept the job fails at once,
// as the copy would have a gap.
void UpdateMachine::keepRead(const uint8_t* bytes, qsizetype n, step::Id next)
{
    if (!files_.keep(bytes, n)) return fail(line::Error);
    acceptChunk(next == step::BinaryRead ? kBinaryChunk : Chunk_Size);
    Step = next;
}

void UpdateMachine::proofRead(const QByteArray& data)
{
    // Must choose the reply format by the same test as formOf() and proofStep(), or good answers
    // would be refused.
    const auto bytes = op().Memory_Type >= 2 && !op().Expansion ? parseBinaryRead(data)
                                                                : parseAsciiRead(data, writeChunkSize());
    if (!bytes) return refused();
    RW_Try_Count = 0;
    if (matchesImage(*bytes)) {
        ++proofAt_;
        // Mismatches are counted apart from RW_Try_Count, because that count is cleared by each
        // readable answer and would not end a cycle of reading and rewriting. The count starts
        // anew for each chunk.
        proofTries_ = 0;
        Step = step::Prove;
    } else if (++proofTries_ > kTryLimit || kind_ == BootKind::STM32) {
        // Sector by sector the chunk cannot be written again on its own.
        fail(line::ErrorAfterRead);
    } else {
        Step = step::Rewrite;
    }
}

// ---- boot entry and the device ----

void UpdateMachine::bootEntry(step::Id next)
{
    announce(job_.IP_Address_Dev, job_.Application_Port, req_.Req_To_Boot);
    // Noted for bootEntryDue(), which measures the repeat interval from the last boot entry, not
    // from the last hello.
    bootEntryAt_ = timing_.clockNow();
    // At the job's start the read-back-PLC job asks the other application port too.
    if (next == step::Hello && job_.Read_Back_PLC_Bank && !job_.Change_Parameters_In_Struct_2k) {
        afterBootEntry_ = next;
        timing_.pauseThen(10, step::SecondBootEntry);
    } else {
        Step = next;
    }
}

bool UpdateMachine::bootEntryDue() const
{
    // Each unanswered boot entry is a time-out of the retry rule; the hellos keep their own bound.
    return RW_Try_Count + 20 <= kTryLimit && timing_.clockNow() - bootEntryAt_ >= timing_.scaled(kBootEntryRepeatMs);
}

uint16_t UpdateMachine::bootPortNow() const
{
    return First_Port ? job_.Boot_Port : job_.Boot_Port_Sec;
}

int32_t UpdateMachine::protectionAddress() const
{
    switch (kind_) {
    case BootKind::ESP32: return job_.Address_Protection_ESP32;
    case BootKind::STM32: return job_.Address_Protection_STM32;
    case BootKind::IMXRT: return job_.Address_Protection_IMXRT;
    default: return job_.Address_Protection;
    }
}

void UpdateMachine::setTarget()
{
    const TOperation& o = op();
    if (!o.IP_Address.isEmpty()) {
        Target_Host = o.IP_Address;
        // The operation's second port is used only when the device answered on the second boot
        // port and the operation names one; 0 stands for none.
        Target_Port = First_Port || o.Port_Sec == 0 ? o.Port : o.Port_Sec;
    } else {
        Target_Host = job_.IP_Address_Dev;
        Target_Port = bootPortNow();
    }
}

// Accepts the device if either ID is in the job's list. When the second is listed it takes the
// place of the first, even if the first passed too, and taskForThisProduct() then goes by it.
bool UpdateMachine::Check_Product_ID()
{
    const auto listed = [this](int32_t id) {
        // Negative entries match nothing, so a -1 in the list does not let in a device whose ID
        // reads as -1.
        return std::any_of(job_.Protections.begin(), job_.Protections.end(),
                           [id](int32_t p) { return p >= 0 && uint32_t(p) == uint32_t(id); });
    };
    bool passed = listed(Product_ID);
    if (job_.Address_Protection_Sec != -1 && listed(Product_ID_Sec)) {
        Product_ID = Product_ID_Sec;
        passed = true;
    }
    return passed;
}

// Tries the first ID and falls back on the second only if the job gives an address for one. The
// address found is where taskReadBack() starts reading.
bool UpdateMachine::Find_PLC_Bank()
{
    PLC_Bank_Address = Get_PLC_Bank_Address(Product_ID);
    if (PLC_Bank_Address != kNoPlcBank) return true;
    if (job_.Address_Protection_Sec == -1) return false;
    PLC_Bank_Address = Get_PLC_Bank_Address(Product_ID_Sec);
    return PLC_Bank_Address != kNoPlcBank;
}

// ---- the image and its chunks ----

int64_t UpdateMachine::chunkAddress() const
{
    return op().StartAddress_Bank + Index_Mem_RW;
}

// Makes the image current and drops what belonged to the one before: its read position, its
// prepared chunk and its unproved offsets. Without that a prepared chunk of the old image could be
// sent for the new one.
void UpdateMachine::useImage(const QByteArray& bytes)
{
    image_ = bytes;
    imagePos_ = 0;
    nextWrite_.valid = false;
    unproved_.clear();
    DimFile = image_.size();
}

void UpdateMachine::beginWrite(const QByteArray& image)
{
    useImage(image);
    Need_Read = true;
    op().STM_DimFileToWrite = int32_t(DimFile);
    Index_Mem_RW = 0;
    RW_Try_Count = 0;
    Update_Status.Progress = 0;
    report();
}

// Reports twice: first the bar goes back to 0 under the old state, then the line changes.
void UpdateMachine::beginTransfer(int state)
{
    Index_Mem_RW = 0;
    RW_Try_Count = 0;
    Update_Status.Progress = 0;
    report();
    setLine(state);
    report();
}

// Puts the next piece of the image into buf_rd, always `size` bytes long; false means that none is
// left. A 600-byte image in chunks of 256 gives 256, 256 and 88 bytes, the last with 168 zeros
// after it. The zeros add nothing to the sum.
bool UpdateMachine::takeChunk(int size, bool ascii, bool sum)
{
    // A chunk to be sent again is still in buf_rd and Data_Str; neither the position nor the sum
    // may move.
    if (!Need_Read) return true;
    const qsizetype n = std::min<qsizetype>(size, image_.size() - imagePos_);
    if (n <= 0) return false;
    buf_rd.resize(size_t(size));
    std::memcpy(buf_rd.data(), image_.constData() + imagePos_, size_t(n));
    std::fill(buf_rd.begin() + n, buf_rd.end(), 0);  // the last chunk is padded
    imagePos_ += n;
    if (sum)
        for (uint8_t b : buf_rd) Calc_CRC += b;
    if (ascii) putHexWithXor(Data_Str, buf_rd);
    return true;
}

void UpdateMachine::prepareNextWrite()
{
    // Made while this chunk is on its way, so that its answer is followed at once by the next chunk.
    if (nextWrite_.valid || imagePos_ >= image_.size()) return;
    const qsizetype n = std::min<qsizetype>(Chunk_Size, image_.size() - imagePos_);
    nextChunk_.resize(size_t(Chunk_Size));
    std::memcpy(nextChunk_.data(), image_.constData() + imagePos_, size_t(n));
    std::fill(nextChunk_.begin() + n, nextChunk_.end(), 0);
    // One chunk beyond the current one, which is where chunkAddress() will point once this chunk
    // is confirmed. imagePos_ stays put until writeChunk() takes the prepared chunk.
    nextWrite_.address = chunkAddress() + Chunk_Size;
    // Into the buffer of the request before the last one, free by now.
    putAsciiWrite(nextWrite_.request, kind_, op().Memory_Type, nextChunk_, uint16_t(Chunk_Size), nextWrite_.address);
    nextWrite_.valid = true;
}

// Zero-filled at the end just as takeChunk() does it, so a rewritten chunk equals the one first
// sent.
QByteArray UpdateMachine::imageChunk(int size) const
{
    QByteArray chunk = image_.mid(qsizetype(Index_Mem_RW), size);
    chunk.append(size - chunk.size(), '\0');
    return chunk;
}

// The expansion is tested first, as in taskWrite(), because it sets the format whatever the memory
// type is.
int UpdateMachine::writeChunkSize() const
{
    return op().Expansion ? kExpansionChunk : op().Memory_Type >= 2 ? kBinaryChunk : Chunk_Size;
}

// Compares only bytes that belong to the image; the padding of the last chunk is left out. A reply
// shorter than that does not match.
bool UpdateMachine::matchesImage(const std::vector<uint8_t>& bytes) const
{
    const qsizetype n = std::min<qsizetype>(writeChunkSize(), image_.size() - qsizetype(Index_Mem_RW));
    return n <= 0
           || (qsizetype(bytes.size()) >= n
               && std::memcmp(bytes.data(), image_.constData() + Index_Mem_RW, size_t(n)) == 0);
}

void UpdateMachine::chunkWritten(int size)
{
    // An answer given up on has this same form, so the confirmation may be its late arrival. The
    // offset is noted before acceptChunk() moves it on, and the chunk is read back later.
    if (stale_[size_t(inFlight_.form)] > 0) unproved_.push_back(Index_Mem_RW);
    acceptChunk(size);
    Need_Read = true;
}

void UpdateMachine::acceptChunk(int size)
{
    Index_Mem_RW += size;
    RW_Try_Count = 0;
    // Index_Mem_RW grows by whole chunks, so the result can pass 100: three chunks of 256 for 600
    // bytes give 128. The window limits the bar to 100. An empty image counts as complete.
    Update_Status.Progress =
        DimFile > 0 ? int(std::nearbyint(double(Index_Mem_RW) * 100.0 / double(DimFile))) : 100;
    report();
}

void UpdateMachine::startProof(bool afterCompare)
{
    proofAfterCompare_ = afterCompare;
    proofAt_ = 0;
    proofTries_ = 0;
    RW_Try_Count = 0;
    Step = step::Prove;
}

// A proof after the comparison completes the read-back task; one at the end of a write goes on as
// that write would have done.
void UpdateMachine::proved()
{
    unproved_.clear();
    if (!proofAfterCompare_) return finishWrite();
    setLine(line::Ok);
    report();
    nextTask();
}

// Closes the copy and chooses what follows: the next parameter step, or the next task of the
// operation.
void UpdateMachine::readDone()
{
    if (!files_.end()) return fail(line::Error);
    if (job_.Change_Parameters_In_Struct_2k) {
        ++Index_Ope_Task;
        // Only a chip reads a second time, and after that reading it is restarted; patching again
        // would write the block without end.
        Step = isChip(kind_) && !Read_Pass ? step::ParameterRun : step::ParameterPatch;
        return;
    }
    if (job_.Read_Back_PLC_Bank && job_.Control_File_Pending) {
        ReadBackFiles::writeControl(job_.Control_FileName_Read_Back_PLC_Bank, 1);
        // Cleared so that operationStep() does not overwrite the 1 with a 0 at the end of the job.
        job_.Control_File_Pending = false;
    }
    nextTask();
}

void UpdateMachine::writeDone()
{
    // A read-back compares every chunk anyway.
    const bool readBackFollows = !job_.Change_Parameters_In_Struct_2k && op().ReadBack;
    if (!unproved_.empty() && !readBackFollows) return startProof(false);
    finishWrite();
}

void UpdateMachine::finishWrite()
{
    unproved_.clear();
    // In a parameter change a chip has its block read once more before the restart; other devices
    // are restarted directly.
    if (job_.Change_Parameters_In_Struct_2k) Step = isChip(kind_) ? step::ParameterReadAgain : step::ParameterRun;
    else nextTask();
}

// ---- the parameter change ----

bool UpdateMachine::readParameters()
{
    // Sets the length that readStep() checks before each request; beginTransfer() puts the
    // position back to 0, so the block is read from its start both times.
    DimFile = kParameterSize;
    nextRead_.request.clear();
    if (!files_.beginCopy()) {
        Update_Status.Project_State = line::Error;
        report();
        NotExit = false;
        return false;
    }
    Target_Host = job_.IP_Address_Dev;
    Target_Port = bootPortNow();
    beginTransfer(line::Reading);
    // In a job that also reads the PLC bank, the block lies at the address found from the product
    // ID, not at the one in the operation.
    if (job_.Read_Back_PLC_Bank) op().StartAddress_Bank = PLC_Bank_Address;
    return true;
}

// Writes the three four-byte addresses at 40, 44 and 48 and the two ports at 54 and 56; bytes 52
// and 53 keep what was read. The block must hold at least 58 bytes, and ParameterPatch asks for
// 2048.
void UpdateMachine::patchParameters(std::vector<uint8_t>& block) const
{
    for (int i = 0; i < 4; ++i) {
        block[size_t(40 + i)] = job_.Change_IP[i];
        block[size_t(44 + i)] = job_.Change_SM[i];
        block[size_t(48 + i)] = job_.Change_GAT[i];
    }
    common::putU16(block, 54, job_.Change_TCP_Port);
    common::putU16(block, 56, job_.Change_UDP_Port);
    // Comes last, once all the new fields are in the block.
    common::sealBlock(block);
}

// Sends the patched working copy through the ordinary write steps, as if it were an image.
// finishWrite() recognises the parameter change and leads back to its own steps.
void UpdateMachine::writeParameters()
{
    Index_Operation = 0;
    const std::optional<QByteArray> working = files_.working();
    if (!working) return fail(line::FileNotFound);
    beginWrite(*working);
    Target_Host = job_.IP_Address_Dev;
    Target_Port = bootPortNow();
    setLine(line::Writing);
    report();
    Extra_Timeout = 0;
    Pause_After_First_Chunk = false;
    Step = isChip(kind_) ? step::Unlock : step::Write;
}

} // namespace updater
