#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace common {

// True for a regular file (or a link to one). Readers open nothing else: a folder has no bytes, and a
// FIFO or device would block the reader or never end.
bool isRegularFile(const QString& path);

// Replaces the file whole or not at all: written into a hidden temporary beside it, then renamed over
// it. On failure the old file is untouched and `error` (when given) says why. Each write first clears
// the temporaries killed writes of the same file left (see clearStaleTemporaries).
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
// committed, then each file is renamed into place. A kill before the commit leaves the old set; after it
// the next call, or settleFilesInPlace, places the files the kill left unplaced, each only while its
// target is still the one the killed write replaced (a later save of that file wins). On failure before
// the commit nothing changes and `error` says why.
bool replaceFilesInPlace(const QString& folder, const std::vector<NamedBytes>& files, QString* error = nullptr,
                         const std::function<void(InPlaceStage)>& stage = {});
// The names in a folder as a settle left it: known when it was read with nothing staged just then, or
// has not changed since it was. They stand for the readings right after that settle only.
class FolderNames {
public:
    // Each name with the type its folder gives it (DT_REG, DT_DIR, ... of <dirent.h>).
    using Types = QHash<QString, unsigned char>;
    FolderNames() = default;
    // `settled`: the folder is one a settle trusts unchanged (a local file system's, standing still).
    FolderNames(QString folder, std::shared_ptr<const Types> names, bool settled)
        : folder_(std::move(folder)), names_(std::move(names)), settled_(settled)
    {
    }
    bool known() const { return bool(names_); }
    // Whether `path` may name an entry: false only for a path right inside the folder (as the settle was
    // given it) whose name the known names lack.
    bool mayHold(const QString& path) const;
    // Whether `path`, right inside the folder, is a regular file (not a link) of a settled folder: read,
    // it ends where a read gives less than was asked for.
    bool holdsRegularFile(const QString& path) const;

private:
    enum class Entry { Unknown, Absent, Regular, Other };
    // What the names say of `path`: Unknown unless it lies right inside the folder and they are known.
    Entry entry(const QString& path) const;
    QString folder_;
    std::shared_ptr<const Types> names_;
    bool settled_ = false;
};

// Whether a settle hands on the names of `folder`: it lies on a local file system that stamps its
// changes finely (ext4, XFS, Btrfs, tmpfs, F2FS) and does not match names without regard to case.
bool namesAreExact(const QString& folder);

// How long a folder's status must have stood unchanged before a settle trusts the names it read.
inline constexpr std::chrono::nanoseconds kSettleQuiet = std::chrono::seconds(2);

// Finishes or clears what killed replaceFilesInPlace calls left in `folder`: nothing but its own staging
// folders is ever removed. A folder whose names were read with nothing staged is not read again until
// its status changes (a local file system's, once unchanged for two seconds). Returns the folder's
// names where nothing was staged (unknown after a settle that placed or cleared anything).
FolderNames settleFilesInPlace(const QString& folder);
// The same with another quiet time before an unchanged status is trusted; for tests.
FolderNames settleFilesInPlace(const QString& folder, std::chrono::nanoseconds quiet);

} // namespace common
