#pragma once
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace common {

// True for a regular file (or a link to one). Readers open nothing else: a folder has no bytes, and a
// FIFO or device would block the reader or never end.
bool isRegularFile(const QString& path);

// What stands at a path: nothing, not even a link; a regular file (through its links); or anything
// else (a folder, a FIFO, a link that leads nowhere or in a loop).
enum class Entry { None, File, Other };
// For Other, `why` (when given) is the writers' refusal of it: "<path> cannot be written: <reason>".
Entry entryAt(const QString& path, QString* why = nullptr);

// Replaces the file whole or not at all: written into a hidden temporary beside it, then renamed over
// it. An existing file is replaced as replaceFilesInPlace replaces one of a set: through a link (the
// link stays, the file it names is replaced, its temporary beside that file), keeping its mode, and
// refused unless it is a regular file its owner may write (by its mode bits, so for root too) and the
// caller may. On failure the old file is untouched and `error` (when given) says why, naming `path`
// with the system's reason. Each write first clears the temporaries killed writes of the same file
// left (see clearStaleTemporaries).
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// The same for a file only its owner may read (mode 0600): it can hold keys.
bool writePrivateFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

struct NamedBytes {
    QString name;
    QByteArray bytes;
};

// Removes what killed atomic writes of `path` left beside it: its own temporaries only, never another
// file's, a look-alike a user named, or one a live write still holds.
void clearStaleTemporaries(const QString& path);

// A program's hold on the sets of a folder: shared for a reader, for the whole read of the folder's
// files, exclusive for a writer of a set from before its staging until its last file is placed (see
// replaceFilesInPlace), so that no reader takes a set half placed and no two saves of one set
// interleave. It is the system's advisory lock on the folder's hidden lock file (kSetLockFile): the
// system drops it with a program that is killed, and the next one goes on at once. The file is made by
// the first hold and removed by the last; one a kill left is taken as it is. A folder that cannot take
// it (read-only to the caller, missing) is not held: nobody can place a set there either. Released when
// the hold goes.
class SetHold {
public:
    SetHold() = default;
    SetHold(SetHold&& o) noexcept;
    SetHold& operator=(SetHold&& o) noexcept;
    ~SetHold();
    bool held() const { return lock_ >= 0; }

private:
    friend class SetLocking;
    SetHold(int folder, int lock, bool exclusive) : folder_(folder), lock_(lock), exclusive_(exclusive) {}
    void release();
    int folder_ = -1;
    int lock_ = -1;
    bool exclusive_ = false;
};

inline constexpr char kSetLockFile[] = ".saving.lock";

// How long a reader or writer waits for a hold another program has on a folder before it gives up with
// the message "<file> cannot be written: another program is using it" (a writer, naming its set's first
// file) or "<folder> cannot be read: another program is writing it" (a reader), having changed nothing.
// `waiting` (when set) hears of each wait as it starts, with the folder's path: a test starts a racing
// program's next step there.
struct SetWait {
    std::chrono::milliseconds bound{3000};
    std::function<void(const QString& folder)> waiting;
};
// For tests, before any other thread uses the file layer: gives the wait it replaces.
SetWait setSetWait(SetWait wait);

// Where replaceFilesInPlace stands; a test stops it there to play a kill. Placed comes after each file.
enum class InPlaceStage { Staged, Committed, Placed };

// Replaces the files of `folder` named in `files` as one set and touches nothing else of the folder (no
// sibling, no subfolder; its lock file only while it holds it). It holds the folder exclusively
// throughout (see SetHold): another program's save or read of the folder waits for it or gives up. The set is written and synced into a hidden staging folder inside `folder`,
// committed, then each file is put in place: renamed, or where a link stands, written through it as
// writeFileAtomic writes (the targets are checked and their modes kept as it does). A kill before the
// commit leaves the old set; after it the next call, or settleFilesInPlace, places the files the kill
// left unplaced, each only while its target is still the one the killed write replaced (a later save of
// that file wins). On a failure before any file is in place nothing changes, the commit included, and
// `error` says why, naming the user's file; a failure after one is (a full or read-only file system
// behind a link, the folder changed between two renames) leaves the set committed for the next settle
// to complete. A set an earlier call left that cannot be completed now refuses the new one, with the
// settle's message. Each name is a plain file name of the folder: not empty, "." or "..", without "/"
// or control characters; a set with another is refused whole.
bool replaceFilesInPlace(const QString& folder, const std::vector<NamedBytes>& files, QString* error = nullptr,
                         const std::function<void(InPlaceStage)>& stage = {});
// Finishes or clears what killed or failed replaceFilesInPlace calls left in `folder`: nothing but its
// own staging folders is ever removed, and a staged set whose manifest names anything but a plain file
// of the folder is dropped without placing any of it. A committed set is removed only once every file
// of it is placed; one that cannot be (a file system full or read-only, another user's set to be placed
// through a link, which is left to its writer) stays committed as it is for a later settle, and the
// message says which file and why ("<file> cannot be replaced: <reason>"): the caller then reads
// nothing of the folder, so nothing uses a mix. The folder is opened once and everything else is done
// through that handle, so a path that is a link moved meanwhile settles one folder only. Nothing is kept
// from one settle to the next: every reader of a project calls it first, and each looks afresh.
// The settle holds the folder (exclusively while it places or drops a set) and, where `hold` is given,
// hands that hold on for the caller's read of the folder's files: the reader keeps it until that read
// is done, and no longer (never across a dialog or a message). A hold another program keeps beyond the
// wait gives its message, and nothing is settled.
[[nodiscard]] std::optional<QString> settleFilesInPlace(const QString& folder, SetHold* hold = nullptr);

} // namespace common
