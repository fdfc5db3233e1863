#pragma once
// The update step machine: boot entry, product check, operations, transfers, parameter change and
// PLC bank. It is fed with events (datagram, time-out, stop) and never waits itself: after each
// event it says when it wants to be woken (wakeAt), so waiting costs nothing.
#include "platform/engine.h"
#include "platform/timing.h"
#include "updater/boot_protocol.h"
#include "updater/job_file.h"
#include "updater/job_images.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace updater {

// Status lines as the window shows them.
struct UpdateStatus {
    int Init_State = 0;
    int Firmware_State = 0;
    int Project_State = 0;
    int Progress = 0;
    bool operator==(const UpdateStatus&) const = default;
};

namespace line {
constexpr int NotUsed = 0, Waiting = 1, Ok = 2, Writing = 3, Reading = 4, Error = 5, ErrorAfterRead = 6,
              FileNotFound = 7;
}
namespace init {
constexpr int Waiting = 0, Ok = 1, DeviceNotFound = 2, Protection = 3;
}

using platform::Clock;

// The machine's steps by name; each keeps the number it has always had. A step that sends a request
// is mostly followed by the one that waits for its answer (Write 14, WriteWait 15).
namespace step {
enum Id : int {
    BootEntry = 0, Hello = 1, HelloWait = 2, IdentityRead = 3, IdentityWait = 4, ProductCheck = 5,
    NextOperation = 6, Tasks = 7,
    // restarts and I/O expansions around an operation
    BootBefore = 8, HelloAgain = 9, HelloAgainWait = 10, RunBefore = 11, StatusAsk = 12, StatusWait = 13,
    RunAfter = 20, ExpansionBoot = 31, ExpansionRun = 33, ExpansionBootDone = 35, ExpansionRunDone = 37,
    // transfers
    Write = 14, WriteWait = 15, Read = 16, ReadWait = 17, Closing = 18, ClosingWait = 19,
    BinaryWrite = 21, BinaryWriteWait = 22, BinaryRead = 23, BinaryReadWait = 24,
    InternalData = 25, InternalDataWait = 26, ExpansionWrite = 27, ExpansionWriteWait = 28,
    ExpansionRead = 29, ExpansionReadWait = 30,
    // proving chunks whose confirmation may have been a late answer: read, compare, write again
    Prove = 40, ProveWait = 41, Rewrite = 42, RewriteWait = 43,
    Cmd42Wait = 100, Started = 110, Erase7A00 = 120, Erase7A00Wait = 121, FirstChunkPause = 130,
    Unlock = 140, UnlockWait = 141,
    // the STM32 sector path: image, then closing record
    SectorCopy = 150, SectorCopyWait = 151, SectorWrite = 152, SectorWriteWait = 153, SectorSave = 154,
    SectorSaveWait = 155, ClosingCopy = 160, ClosingCopyWait = 161, ClosingWrite = 162,
    ClosingWriteWait = 163, ClosingSave = 164, ClosingSaveWait = 165,
    Cmd42 = 200,
    // the parameter change
    ParameterRead = 1001, ParameterPatch = 1002, ParameterWrite = 1003, ParameterRun = 1004,
    ParameterEnd = 1005, ParameterReadAgain = 1006,
    SecondBootEntry = 90000, SecondIdentityRead = 100003, SecondIdentityWait = 100004,
};
}

// The machine talks UDP only: a transport that takes host and port, for whoever scripts it.
class Transport : public platform::Transport {
public:
    virtual void send(const QString& host, uint16_t port, const QByteArray& data) = 0;
    void send(const platform::Endpoint& to, const QByteArray& data) final { send(to.address, to.port, data); }
};

struct EngineSettings {
    QByteArray unlockText = FERROLIFT_UNLOCK_TEXT;
    // At this address a device whose application never answers the status request is taken as started.
    QString factoryAddress = QStringLiteral(FERROLIFT_DEFAULT_DEVICE_ADDRESS);
    QString ownFolder;         // the updater's folder: the parameter-change working file goes there
    int timeScalePercent = 100;  // scales every time-out and prescribed wait (tests and benchmarks only)
};

// The initial lines before the worker starts.
UpdateStatus Check_Operation_List(const Job& job);

uint32_t Get_PLC_Bank_Address(int32_t productId);  // 0xFFFFFFFF: none
// The offsets of the `chunk`-byte pieces of the image that the read-back copy does not hold (only the
// image's length counts; the copy, whole chunks, may be longer).
std::vector<int64_t> Compare_Read_Back(const QByteArray& image, const QByteArray& copy, int chunk);

class UpdateMachine : public platform::Engine {
public:
    using StatusCallback = std::function<void(const UpdateStatus&)>;

    UpdateMachine(Job job, platform::Transport& transport, Clock& clock, EngineSettings settings,
                  StatusCallback report, UpdateStatus initial = {});

    void start() override;
    void onReceived(const platform::Endpoint& from, const QByteArray& data) override;
    void onDatagram(const QString& host, uint16_t port, const QByteArray& data)
    {
        onReceived(platform::Endpoint::udp(host, port), data);
    }
    void onTimer() override;
    void abort() override;

    bool running() const override { return NotExit; }
    // Tick at which onTimer is due while the machine waits; none when stopped.
    std::optional<uint32_t> wakeAt() const override;
    int step() const { return Step; }
    const UpdateStatus& status() const { return Update_Status; }
    const Job& job() const { return job_; }
    int32_t productId() const { return Product_ID; }

private:
    void run();
    // One pass of each machine over the steps that act: the update's, the parameter change's.
    bool Step_Update();
    bool Step_Change_Parameters();
    struct Act;
    static const Act* actOf(step::Id s);
    bool act(int machine);
    // The steps that act, by family.
    void entryStep();      // boot entry, hellos
    void identityStep();   // the product IDs and their check
    void operationStep();  // the old closing record cleared, the next operation
    void restartStep();    // the application started, the I/O expansions
    void writeStep();      // unlock, ASCII, binary and expansion writes
    void sectorStep();     // the STM32 sectors
    void closingStep();    // the closing record and the internal data
    void readStep();
    void proofStep();      // chunks read again and written again
    void parameterStep();
    void checkProduct();
    void writeChunk();
    // An operation's tasks (Index_Ope_Task), run by Step_Tasks; true: it hands on to another step.
    void Step_Tasks();
    bool taskForThisProduct(TOperation& o);
    bool taskBootBefore(TOperation& o);
    bool taskRunBefore(TOperation& o);
    bool taskExpansionBoot(TOperation& o);
    bool taskErase(TOperation& o);
    bool taskWrite(TOperation& o);
    bool taskReadBack(TOperation& o);
    bool taskCompare(TOperation& o);
    bool taskClosing(TOperation& o);
    bool taskInternalData(TOperation& o);
    bool taskRunAfter(TOperation& o);
    bool taskExpansionRun(TOperation& o);
    void nextTask();
    // Answers: UDPS1UDPRead takes each datagram in the step it comes in.
    void UDPS1UDPRead(const QByteArray& data);
    void handleHello(const QByteArray& data);
    void identityAnswered(const QByteArray& data);
    void replyTransfer(const QByteArray& data);
    void confirmed();
    void chunkRead(const QByteArray& data);
    void keepRead(const uint8_t* bytes, qsizetype n, step::Id next);
    void proofRead(const QByteArray& data);

    // helpers
    // A request whose answer the step pairs with it (reads, writes, checks); see InFlight.
    void sendTo(const QString& host, uint16_t port, const QByteArray& data);
    void sendTarget(const QByteArray& data);
    // A request whose answer, if any, pairs with nothing: boot entry, hello, run and status, I/O.
    void announce(const QString& host, uint16_t port, const QByteArray& data);
    void transmit(const platform::Endpoint& to, const QByteArray& data);
    QByteArray ascii(uint8_t command, const QByteArray& data, uint16_t length, int64_t address) const;
    QByteArray expansionWrite(std::span<const uint8_t> bytes) const;
    bool settled();
    void report();
    TOperation& op();
    const TOperation& op() const { return (*Ope_List_Current)[size_t(Index_Operation)]; }
    void setLine(int state);
    void fail(int state);
    void stopWith(int initState);
    void bootEntry(step::Id next);
    bool bootEntryDue() const;
    void setTarget();
    // The image being written, as the job's read gave it (or the parameter change's working file).
    void useImage(const QByteArray& bytes);
    void beginWrite(const QByteArray& image);
    // Nothing of the transfer accepted yet; the operation's line shows `state`.
    void beginTransfer(int state);
    bool takeChunk(int size, bool ascii, bool sum);
    void acceptChunk(int size);
    void chunkWritten(int size);
    int writeChunkSize() const;
    QByteArray imageChunk(int size) const;
    void prepareNextWrite();
    bool matchesImage(const std::vector<uint8_t>& bytes) const;
    void startProof(bool afterCompare);
    void proved();
    void finishWrite();
    int formOf(step::Id waitStep) const;
    struct Wait;
    static const Wait* waitOf(step::Id s);
    bool waited(const Wait& w);
    void refused();  // the retry rule for a refusal
    static int answerForm(const QByteArray& data);  // -1: none that accepts
    static bool accepts(int form, const QByteArray& data);
    int64_t chunkAddress() const;
    bool Check_Product_ID();
    bool Find_PLC_Bank();
    bool readParameters();
    void patchParameters(std::vector<uint8_t>& block) const;
    void writeParameters();
    void readDone();
    void writeDone();
    int32_t protectionAddress() const;
    uint16_t bootPortNow() const;

    Job job_;
    platform::Transport& transport_;
    EngineSettings settings_;
    platform::Timing timing_;
    StatusCallback reportCb_;
    FixedRequests req_;
    ReadBackFiles files_;  // where the copies read back go

    UpdateStatus Update_Status;
    bool NotExit = false;
    step::Id Step = step::BootEntry;
    int Repeat_Time = 0;
    int Index_Operation = 0;
    int Index_Ope_Task = 0;
    QByteArray image_;  // the image being written, as the job's read gave it
    qsizetype imagePos_ = 0;
    QByteArray lastWrite_;  // the pending chunk's write request
    struct NextWrite {
        bool valid = false;
        int64_t address = 0;
        QByteArray request;
    } nextWrite_;
    std::vector<uint8_t> nextChunk_;
    struct NextRead {
        int64_t address = -1;
        QByteArray request;  // empty: none made for this read
    } nextRead_;
    int64_t DimFile = 0;
    bool Need_Read = true;
    int64_t Index_Mem_RW = 0;
    int RW_Try_Count = 0;
    std::vector<uint8_t> buf_rd;
    QByteArray Data_Str;
    uint32_t Calc_CRC = 0;
    uint32_t Add_Start_FW = 0, Add_Stop_FW = 0;
    QByteArray Data_CSS, Data_WID;
    bool First_Port = true;
    bool Need_Reset_SSC_7A00 = false;
    bool New_Boot_Reset_SSC_7A00 = false;
    bool Read_Pass = true;

    BootKind kind_ = BootKind::Plain;
    OperationList* Ope_List_Current = nullptr;
    int Chunk_Size = 256;
    uint16_t Current_Boot_Port = 0;
    QString Target_Host;
    uint16_t Target_Port = 0;
    int32_t Product_ID = -1;
    int32_t Product_ID_Sec = -1;
    uint32_t PLC_Bank_Address = 0xFFFFFFFFu;
    uint32_t Extra_Timeout = 0;
    bool Pause_After_First_Chunk = false;
    bool PLC_Size_Pending = false;
    QString lastHost_;
    uint16_t lastPort_ = 0;
    // A request sent k times may still be answered k times, late ones long after a retry was
    // accepted. Until every answer owed to it has come, or the last of them is overdue, the next
    // different request is held back: a late answer is never counted for another request.
    struct InFlight {
        platform::Endpoint to;
        QByteArray data;
        int owed = 0;
        uint32_t sentAt = 0;
        int form = 0;  // the form of the answer that confirms it
    };
    InFlight inFlight_;
    // The forms an accepting answer takes; a late answer can pass only for a request of its own form.
    enum Form { FormOk, FormProgrammed, FormCopied, FormSaved, FormData, FormBinary, kForms };
    struct FormText {
        Form form;
        const char* text;  // what an answer of the form begins with
    };
    static std::span<const FormText> formTexts();
    // Answers owed to requests no longer waited for: any of them may still come, and since no answer
    // names its address, a confirmation of that form cannot be told from one of them.
    std::array<int, kForms> stale_{};
    // Chunks of the running write confirmed while such answers were owed: read back and compared
    // before the image counts as written.
    std::vector<int64_t> unproved_;
    size_t proofAt_ = 0;
    int proofTries_ = 0;  // the chunk under proof: how often it read back different
    bool proofAfterCompare_ = false;
    uint32_t bootEntryAt_ = 0;
    step::Id afterBootEntry_ = step::Hello;
    bool pairedWait_ = false;  // the step waits for the answer of inFlight_
    std::optional<std::pair<platform::Endpoint, QByteArray>> held_;
    std::optional<UpdateStatus> reported_;
};

} // namespace updater
