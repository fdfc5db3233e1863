#pragma once
#include <QByteArray>
#include <QString>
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

// Where replaceFilesInPlace stands; a test stops it there to play a kill. Placed comes after each file.
enum class InPlaceStage { Staged, Committed, Placed };

// Replaces the files of `folder` named in `files` as one set and touches nothing else of the folder (no
// sibling, no subfolder). The set is written and synced into a hidden staging folder inside `folder`,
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
[[nodiscard]] std::optional<QString> settleFilesInPlace(const QString& folder);

} // namespace common
