#include "common/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

bool isRegularFile(const QString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
}

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int code = errno) { return QString::fromLocal8Bit(std::strerror(code)); }

QString cannotBeWritten(const QString& path, const QString& why)
{
    return QStringLiteral("%1 cannot be written: %2").arg(path, why);
}

QString cannotBeReplaced(const QString& path, const QString& why)
{
    return QStringLiteral("%1 cannot be replaced: %2").arg(path, why);
}

QString cannotBeRead(const QString& path, const QString& why)
{
    return QStringLiteral("%1 cannot be read: %2").arg(path, why);
}

// A descriptor that closes itself, so a throw releases its lock as a kill does.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

Fd openFolder(int at, const char* path)
{
    return Fd(::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The names in an open folder that start with `head` ("." and ".." aside), read from its handle from
// the start (it is then at the end). Straight from the system: every reader's settle comes here, and a
// directory stream would cost as many calls again.
std::vector<QByteArray> namesIn(int folder, const char* head)
{
    std::vector<QByteArray> names;
    alignas(dirent64) char buffer[16384];
    const size_t headSize = std::strlen(head);
    if (folder >= 0) ::lseek(folder, 0, SEEK_SET);
    for (ssize_t n; folder >= 0 && (n = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (std::strncmp(e->d_name, head, headSize) == 0 && std::strcmp(e->d_name, ".") != 0 &&
                std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
    }
    return names;
}

// Temporaries and staging folders carry six random letters or digits between a fixed head and tail:
// hidden, unique (created exclusively) and not a name a user picks.
constexpr int kRandomChars = 6;

QString randomChars()
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < kRandomChars; ++i) s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return s;
}

bool hasRandomMiddle(const QString& entry, const QString& head, const QString& tail)
{
    if (entry.size() != head.size() + kRandomChars + tail.size() || !entry.startsWith(head) || !entry.endsWith(tail))
        return false;
    for (const QChar c : QStringView(entry).mid(head.size(), kRandomChars))
        if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return false;
    return true;
}

QString temporaryHead(const QString& fileName) { return u'.' + fileName + u'.'; }
const QString kTemporaryTail = QStringLiteral(".part");
const QString kStagingHead = QStringLiteral(".saving-");
const QByteArray kStagingHeadBytes = kStagingHead.toLatin1();

// Every writer locks what it stages until it is done, and a kill drops the lock: a leftover is one
// nobody holds. A writer creates its temporary and locks it while it holds the folder it lies in
// exclusively, and a clearer takes what it found there only while it holds that folder shared: nothing
// it takes is a live write's, made and not locked yet. (A staging folder is made, and settled, under
// the folder's SetHold instead.) A folder that cannot be opened is not held. A hold is a handle of its
// own: it ends when that closes, whatever else has the folder open.
void holdFolder(int folder, int how)
{
    while (folder >= 0 && ::flock(folder, how) != 0 && errno == EINTR) {
    }
}

Fd heldFolder(int folder, int how)
{
    Fd fd = openFolder(folder, ".");
    holdFolder(fd.get(), how);
    return fd;
}

// The returned descriptor keeps the lock while the caller removes it; none when held, gone, or not of
// the kind asked for (a link is none either), and then errno is 0; otherwise errno says why it could
// not be looked at. The caller holds the folder shared.
Fd lockIfLeft(int folder, const char* name, int flags)
{
    Fd fd(::openat(folder, name, flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)) errno = 0;
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) errno = 0;
        return Fd();
    }
    return fd;
}

// The file a name of an open folder stands for, its links followed: the folder it lies in and its name
// there (which need not exist yet). A file is replaced where it lies, so a link stays a link, and its
// temporary lies beside it, on its own file system.
struct Place {
    Fd folder;
    QByteArray name;
};

std::optional<Place> placeOf(int folder, const QByteArray& name)
{
    Place at{openFolder(folder, "."), name};
    for (int depth = 0; at.folder && depth < 40; ++depth) {
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(at.folder.get(), at.name.constData(), text, sizeof text);
        if (n < 0) return errno == EINVAL || errno == ENOENT ? std::optional<Place>(std::move(at)) : std::nullopt;
        const QByteArray to(text, n);
        const qsizetype slash = to.lastIndexOf('/');
        if (slash >= 0) {
            Fd next = openFolder(at.folder.get(), slash == 0 ? "/" : to.left(slash).constData());
            at.folder = std::move(next);
        }
        at.name = to.mid(slash + 1);
        if (at.name.isEmpty()) {
            errno = EISDIR;
            return std::nullopt;
        }
    }
    if (at.folder) errno = ELOOP;
    return std::nullopt;
}

std::optional<Place> placeOf(const QString& path)
{
    const QFileInfo info(path);
    const Fd parent = openFolder(AT_FDCWD, nativePath(info.absolutePath()).constData());
    if (!parent) return std::nullopt;
    return placeOf(parent.get(), QFile::encodeName(info.fileName()));
}

// Why what a status describes is no regular file; none for one.
std::optional<QString> notRegular(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return errnoText(EISDIR);
    if (!S_ISREG(st.st_mode)) return QStringLiteral("something else is in its place");
    return std::nullopt;
}

// One rule for a file about to be replaced, whichever writer replaces it: what lies there must be a
// regular file its owner may write (its mode bits decide, so a read-only file stays so for root too)
// and the writer may write. Gives why not; else `mode` is the mode to keep (none for a file not there yet).
std::optional<QString> refusal(const Place& at, std::optional<mode_t>& mode)
{
    struct stat st {};
    if (::fstatat(at.folder.get(), at.name.constData(), &st, 0) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<QString>(errnoText());
    if (std::optional<QString> why = notRegular(st)) return why;
    if (!(st.st_mode & S_IWUSR)) return errnoText(EACCES);
    // Its reason as the system gives it: a read-only file system is not a permission.
    if (::faccessat(at.folder.get(), at.name.constData(), W_OK, AT_EACCESS) != 0) return errnoText();
    mode = st.st_mode & 07777;
    return std::nullopt;
}

struct Temporary {
    QByteArray name;
    Fd fd;
};

Temporary createTemporary(const Place& at, mode_t mode)
{
    const Fd held = heldFolder(at.folder.get(), LOCK_EX);
    const QString head = temporaryHead(QFile::decodeName(at.name));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(head + randomChars() + kTemporaryTail);
        Fd fd(::openat(at.folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd) {
            ::flock(fd.get(), LOCK_EX);
            return {name, std::move(fd)};
        }
        if (errno != EEXIST) break;
    }
    return {};
}

bool writeAll(int fd, const QByteArray& data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Writes a new file of an open folder and syncs it; `mode` where it keeps one, else 0666 less the umask.
std::optional<QString> writeNew(int folder, const char* name, const QByteArray& data, std::optional<mode_t> mode)
{
    const Fd fd(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666));
    if (fd && (!mode || ::fchmod(fd.get(), *mode) == 0) && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0)
        return std::nullopt;
    return errnoText();
}

// Removes what killed writes of the file `at` names left beside it (see clearStaleTemporaries).
void clearLeftTemporaries(const Place& at)
{
    // As a settle: the folder's names read through a handle of its own, held shared once a leftover is found.
    const QString head = temporaryHead(QFile::decodeName(at.name));
    const Fd dir = openFolder(at.folder.get(), ".");
    bool shared = false;
    for (const QByteArray& entry : namesIn(dir.get(), QFile::encodeName(head).constData())) {
        if (!hasRandomMiddle(QFile::decodeName(entry), head, kTemporaryTail)) continue;
        if (!std::exchange(shared, true)) holdFolder(dir.get(), LOCK_SH);
        if (const Fd held = lockIfLeft(dir.get(), entry.constData(), 0)) ::unlinkat(dir.get(), entry.constData(), 0);
    }
}

// Replaces the file `at` names whole: a temporary beside it, synced, renamed over it. Gives why not.
std::optional<QString> replaceAt(const Place& at, const QByteArray& data, std::optional<mode_t> mode)
{
    clearLeftTemporaries(at);
    // Nobody else may read the bytes before the mode is set; a new file gets 0666 less the umask.
    const Temporary temp = createTemporary(at, mode ? 0600 : 0666);
    if (!temp.fd) return errnoText();
    const bool ok = (!mode || ::fchmod(temp.fd.get(), *mode) == 0) && writeAll(temp.fd.get(), data) &&
                    ::fsync(temp.fd.get()) == 0 &&
                    ::renameat(at.folder.get(), temp.name.constData(), at.folder.get(), at.name.constData()) == 0;
    if (ok) return std::nullopt;
    const QString why = errnoText();
    ::unlinkat(at.folder.get(), temp.name.constData(), 0);
    return why;
}

bool writeWhole(const QString& path, const QByteArray& data, QString* error, bool ownerOnly)
{
    std::optional<QString> why;
    std::optional<mode_t> mode;
    const std::optional<Place> at = placeOf(path);
    if (!at) why = errnoText();
    else if (!(why = refusal(*at, mode)))
        why = replaceAt(*at, data, ownerOnly ? std::optional<mode_t>(0600) : mode);
    if (why && error) *error = cannotBeWritten(path, *why);
    return !why;
}

// What a file of the set is (through its link): its bytes' hash, "-" where there is none, "?" where it
// cannot be read, and then `why` (when given) says why. The writer and a settle take it alike, inside
// the folder they opened.
QByteArray fingerprint(int folder, const char* name, QString* why = nullptr)
{
    const auto unread = [why](const QString& reason) -> QByteArray {
        if (why) *why = reason;
        return "?";
    };
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0) return errno == ENOENT ? "-" : unread(errnoText());
    if (const std::optional<QString> other = notRegular(st)) return unread(*other);
    QFile f;
    const Fd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return unread(errnoText());
    if (!f.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return unread(f.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return unread(f.errorString());
    return hash.result().toHex();
}

bool isFingerprint(const QByteArray& text)
{
    if (text == "-" || text == "?") return true;
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uchar(c)) || (c >= 'a' && c <= 'f'); });
}

// A name a set's file may have: one entry right inside its folder, printable, not the folder's lock file.
bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name == QLatin1String(kSetLockFile) ||
        QString::fromUtf8(name.toUtf8()) != name)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c == u'/' || c.category() == QChar::Other_Control; });
}

const char* const kManifest = "manifest";
const char* const kStaged = "new";

QByteArray manifestLine(int folder, const QString& name)
{
    return fingerprint(folder, QFile::encodeName(name).constData()) + ' ' + name.toUtf8().toPercentEncoding() + '\n';
}

struct StagedFile {
    QByteArray fingerprint;
    QByteArray name;  // as the system spells it
};

// What a staging folder's manifest lists: none where the set is not committed or any line is not one
// manifestLine could have written (a damaged or planted manifest places nothing), or where it cannot be
// read now, and then `unread` says why: such a set is neither placed nor dropped.
struct Manifest {
    std::optional<std::vector<StagedFile>> files;
    std::optional<QString> unread;
};

Manifest committedFiles(int staging)
{
    QFile f;
    struct stat st {};
    const Fd fd(::openat(staging, kManifest, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return {std::nullopt, errno == ENOENT || errno == ELOOP ? std::nullopt : std::optional(errnoText())};
    if (::fstat(fd.get(), &st) != 0) return {std::nullopt, errnoText()};
    if (!S_ISREG(st.st_mode)) return {};
    if (!f.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {std::nullopt, f.errorString()};
    const QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) return {std::nullopt, f.errorString()};
    if (!text.isEmpty() && !text.endsWith('\n')) return {};
    std::vector<StagedFile> files;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray encoded = line.mid(space + 1), bytes = QByteArray::fromPercentEncoding(encoded);
        const QString name = QString::fromUtf8(bytes);
        if (space < 0 || !isFingerprint(line.left(space)) || !isPlainName(name) || name.toUtf8() != bytes ||
            bytes.toPercentEncoding() != encoded)
            return {};
        files.push_back({line.left(space), QFile::encodeName(name)});
    }
    return {std::move(files), std::nullopt};
}

// Puts a staged file of a set in place. A link there is written through: a copy goes beside the file it
// names (in another folder, on another file system maybe) and is renamed over it there, as the
// single-file writer replaces it; the staged file goes once that is done, and a kill in between leaves
// one a settle finds already replaced, so it is not placed twice.
std::optional<QString> placeStaged(int folder, int staged, const char* name)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        if (::renameat(staged, name, folder, name) != 0) return errnoText();
        return std::nullopt;
    }
    const std::optional<Place> at = placeOf(folder, name);
    const Fd fd(::openat(staged, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    QFile f;
    if (!at || !fd || ::fstat(fd.get(), &st) != 0 || !f.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return errnoText();
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return f.errorString();
    if (std::optional<QString> why = replaceAt(*at, bytes, st.st_mode & 07777)) return why;
    ::unlinkat(staged, name, 0);
    return std::nullopt;
}

// A committed set that a kill or a failure left half placed: its remaining files go in while their
// targets are still what they were when the set was staged. A staged entry that is no regular file was
// not written by the writer either: then nothing is placed and the set is dropped. Gives why the set is
// kept, committed as it is, for a later settle (the user's file in `path` named with the system's
// reason); none once it is placed whole or dropped. Through a link a file lands outside the folder,
// which only a set of the settling user's own may do: another user's is left to its writer.
std::optional<QString> placeLeftFiles(int folder, int staging, const QString& path)
{
    const auto pathOf = [&](const StagedFile& f) { return path + u'/' + QFile::decodeName(f.name); };
    const Manifest manifest = committedFiles(staging);
    if (manifest.unread) return cannotBeRead(path, *manifest.unread);
    const Fd staged(::openat(staging, kStaged, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!manifest.files || (!staged && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))) return std::nullopt;
    struct stat owner {};
    if (!staged || ::fstat(staging, &owner) != 0) return cannotBeRead(path, errnoText());
    std::vector<const StagedFile*> left;
    for (const StagedFile& f : *manifest.files) {
        struct stat st {};
        if (::fstatat(staged.get(), f.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // placed before the kill
            return cannotBeReplaced(pathOf(f), errnoText());
        }
        if (!S_ISREG(st.st_mode)) return std::nullopt;
        if (owner.st_uid != ::geteuid() && ::fstatat(folder, f.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            return cannotBeReplaced(pathOf(f), errnoText(EPERM));
        left.push_back(&f);
    }
    for (const StagedFile* f : left) {
        QString unread;
        const QByteArray now = fingerprint(folder, f->name.constData(), &unread);
        // A target that cannot be read may or may not be a later save's: the set waits until it can be.
        if (now == "?" && f->fingerprint != "?") return cannotBeReplaced(pathOf(*f), unread);
        if (now != f->fingerprint) continue;  // a later save of that file wins
        if (const std::optional<QString> why = placeStaged(folder, staged.get(), f->name.constData()))
            return cannotBeReplaced(pathOf(*f), *why);
    }
    if (::fsync(folder) != 0) return cannotBeWritten(path, errnoText());
    return std::nullopt;
}

// Removes an entry of the open folder and, where it is a folder, everything in it; links are removed,
// never followed.
void removeTree(int folder, const char* name)
{
    if (::unlinkat(folder, name, 0) == 0 || errno != EISDIR) return;
    const Fd fd(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (const QByteArray& entry : namesIn(fd.get(), "")) removeTree(fd.get(), entry.constData());
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

struct Staging {
    QByteArray name;
    Fd fd;
};

// The writer holds the folder exclusively (SetHold): no settle looks at it meanwhile.
Staging createStaging(int folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(kStagingHead + randomChars());
        if (::mkdirat(folder, name.constData(), 0700) == 0) {
            Fd fd(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd) {
                ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
                break;
            }
            ::flock(fd.get(), LOCK_EX);
            return {name, std::move(fd)};
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// Finishes or drops what killed or failed writes left staged in the open folder, which the caller holds
// exclusively (see settleFilesInPlace).
std::optional<QString> settleHeld(int dir, const QString& path)
{
    for (const QByteArray& entry : namesIn(dir, kStagingHeadBytes.constData())) {
        if (!hasRandomMiddle(QFile::decodeName(entry), kStagingHead, {})) continue;
        // Not a folder, a link, or held by a live write: not ours to finish.
        const Fd held = lockIfLeft(dir, entry.constData(), O_DIRECTORY);
        if (!held && errno != 0) return cannotBeRead(path, errnoText());
        if (!held) continue;
        // A set that cannot be placed whole stays as it is, and the reader is told: nothing goes on with a mix.
        if (std::optional<QString> why = placeLeftFiles(dir, held.get(), path)) return why;
        removeTree(dir, entry.constData());
    }
    return std::nullopt;
}

bool hasStaging(int dir)
{
    const std::vector<QByteArray> names = namesIn(dir, kStagingHeadBytes.constData());
    return std::any_of(names.begin(), names.end(),
                       [](const QByteArray& n) { return hasRandomMiddle(QFile::decodeName(n), kStagingHead, {}); });
}

SetWait& setWait()
{
    static SetWait wait;
    return wait;
}

} // namespace

// Takes and gives up the holds of SetHold.
class SetLocking {
public:
    // The folder's hold, `how` being LOCK_SH or LOCK_EX, waited for within the bound. None where the
    // folder cannot take the lock file (errno is 0 then); EWOULDBLOCK where another program held it
    // throughout the wait; otherwise errno says why not.
    static std::optional<SetHold> take(int dir, int how, const QString& folder)
    {
        using Clock = std::chrono::steady_clock;
        const SetWait& wait = setWait();
        const Clock::time_point end = Clock::now() + wait.bound;
        std::chrono::milliseconds pause{1};
        bool told = false;
        for (;;) {
            Fd lock = openLock(dir);
            struct stat own {}, named {};
            if (!lock || ::fstat(lock.get(), &own) != 0) return std::nullopt;
            if (!S_ISREG(own.st_mode)) {
                errno = S_ISDIR(own.st_mode) ? EISDIR : EINVAL;
                return std::nullopt;
            }
            // Any user of the folder may hold it: the file is read by nobody, so readable by all.
            if (own.st_uid == ::geteuid() && (own.st_mode & 0444) != 0444) ::fchmod(lock.get(), 0444);
            if (::flock(lock.get(), how | LOCK_NB) == 0) {
                // The last holder may have removed the file meanwhile: then the one there now counts.
                if (::fstatat(dir, kSetLockFile, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == own.st_ino &&
                    named.st_dev == own.st_dev)
                    return SetHold(::fcntl(dir, F_DUPFD_CLOEXEC, 0), lock.release(), how == LOCK_EX);
                if (Clock::now() < end) continue;
                errno = EWOULDBLOCK;
                return std::nullopt;
            }
            if (errno == EINTR) continue;
            if (keepsNoLocks(errno)) errno = 0;
            if (errno != EWOULDBLOCK) return std::nullopt;
            const Clock::time_point now = Clock::now();
            if (now >= end) {
                errno = EWOULDBLOCK;
                return std::nullopt;
            }
            if (!std::exchange(told, true) && wait.waiting) wait.waiting(folder);
            // Short naps, growing: another program's hold lasts as long as a save's renames.
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    }

    static void release(SetHold& h)
    {
        // The last holder removes the file, so no folder keeps it: a reader only where nobody else holds it.
        if (h.exclusive_ || ::flock(h.lock_, LOCK_EX | LOCK_NB) == 0) {
            struct stat own {}, named {};
            if (::fstat(h.lock_, &own) == 0 && ::fstatat(h.folder_, kSetLockFile, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_ino == own.st_ino && named.st_dev == own.st_dev)
                ::unlinkat(h.folder_, kSetLockFile, 0);
        }
        ::close(h.lock_);
        if (h.folder_ >= 0) ::close(h.folder_);
        h.lock_ = h.folder_ = -1;
    }

private:
    static Fd openLock(int dir)
    {
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        Fd fd(::openat(dir, kSetLockFile, flags | O_CREAT, 0444));
        // A folder the caller may only read: one another user's hold made is held too.
        if (!fd && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = Fd(::openat(dir, kSetLockFile, flags));
        if (!fd && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT)) errno = 0;
        return fd;
    }

    // A file system that keeps no such locks (some network mounts) holds nothing, as a folder that cannot
    // take the file.
    static bool keepsNoLocks(int error)
    {
        return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
    }
};

SetHold::SetHold(SetHold&& o) noexcept
    : folder_(std::exchange(o.folder_, -1)), lock_(std::exchange(o.lock_, -1)), exclusive_(o.exclusive_)
{
}

SetHold& SetHold::operator=(SetHold&& o) noexcept
{
    if (this != &o) {
        release();
        folder_ = std::exchange(o.folder_, -1);
        lock_ = std::exchange(o.lock_, -1);
        exclusive_ = o.exclusive_;
    }
    return *this;
}

SetHold::~SetHold() { release(); }

void SetHold::release()
{
    if (lock_ >= 0) SetLocking::release(*this);
}

SetWait setSetWait(SetWait wait)
{
    return std::exchange(setWait(), std::move(wait));
}

Entry entryAt(const QString& path, QString* why)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT) return Entry::None;
    const std::optional<QString> other = ::stat(native.constData(), &st) != 0 ? errnoText() : notRegular(st);
    if (!other) return Entry::File;
    if (why) *why = cannotBeWritten(path, *other);
    return Entry::Other;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    return writeWhole(path, data, error, false);
}

bool writePrivateFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    return writeWhole(path, data, error, true);
}

void clearStaleTemporaries(const QString& path)
{
    if (const std::optional<Place> at = placeOf(path)) clearLeftTemporaries(*at);
}

namespace {

// Takes the folder's hold into `into`, or gives why not: `busy` where another program held it throughout
// the wait, else the system's reason made a refusal by `refused`.
std::optional<QString> holdSets(int dir, int how, const QString& path, SetHold& into, const QString& busy,
                                QString (*refused)(const QString&, const QString&))
{
    std::optional<SetHold> h = SetLocking::take(dir, how, path);
    if (!h && errno == EWOULDBLOCK) return busy;
    if (!h && errno != 0) return refused(path, errnoText());
    into = h ? std::move(*h) : SetHold();
    return std::nullopt;
}

} // namespace

std::optional<QString> settleFilesInPlace(const QString& folder, SetHold* hold)
{
    // Every reader comes here first: with nothing staged this holds the folder and reads its names.
    const QString path = QDir::cleanPath(folder);
    const Fd dir = openFolder(AT_FDCWD, nativePath(path).constData());
    if (!dir) return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(cannotBeRead(path, errnoText()));
    const QString busy = cannotBeRead(path, QStringLiteral("another program is writing it"));
    SetHold held;
    std::optional<QString> why = holdSets(dir.get(), LOCK_SH, path, held, busy, cannotBeRead);
    if (!why && hasStaging(dir.get())) {
        // Placing or dropping a set takes the folder from every other reader and writer.
        held = SetHold();
        why = holdSets(dir.get(), LOCK_EX, path, held, busy, cannotBeRead);
        if (!why) why = settleHeld(dir.get(), path);
    }
    if (!why && hold) *hold = std::move(held);
    return why;
}

bool replaceFilesInPlace(const QString& folder, const std::vector<NamedBytes>& files, QString* error,
                         const std::function<void(InPlaceStage)>& stage)
{
    const QString target = QDir::cleanPath(folder);
    const auto failed = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    for (const NamedBytes& f : files)
        if (!isPlainName(f.name)) return failed(QStringLiteral("\"%1\" is not a file name of %2").arg(f.name, target));
    const auto pathOf = [&](const NamedBytes& f) { return target + u'/' + f.name; };
    const Fd dir = openFolder(AT_FDCWD, nativePath(target).constData());
    if (!dir) return failed(cannotBeWritten(target, errnoText()));
    // From here to the last file placed no other program saves or reads a set of the folder.
    SetHold held;
    const QString busy = cannotBeWritten(files.empty() ? target : pathOf(files.front()),
                                         QStringLiteral("another program is using it"));
    if (std::optional<QString> why = holdSets(dir.get(), LOCK_EX, target, held, busy, cannotBeWritten)) return failed(*why);
    // A set left before this one is completed first: a new set over a half-placed one would leave a mix.
    if (std::optional<QString> why = settleHeld(dir.get(), target)) return failed(*why);
    // Each target is checked as the single-file writer checks its own, and its staged file takes its mode.
    std::vector<std::optional<mode_t>> modes;
    for (const NamedBytes& f : files) {
        std::optional<mode_t> mode;
        const std::optional<Place> at = placeOf(dir.get(), QFile::encodeName(f.name));
        if (const std::optional<QString> why = at ? refusal(*at, mode) : errnoText()) return failed(cannotBeWritten(pathOf(f), *why));
        modes.push_back(mode);
    }
    const Staging staging = createStaging(dir.get());
    const auto noFolder = [&] { return QStringLiteral("A folder cannot be created in %1: %2").arg(target, errnoText()); };
    if (!staging.fd) return failed(noFolder());
    const auto dropped = [&](const QString& reason) {
        removeTree(dir.get(), staging.name.constData());
        return failed(reason);
    };
    const Fd staged = ::mkdirat(staging.fd.get(), kStaged, 0700) == 0 ? openFolder(staging.fd.get(), kStaged) : Fd();
    if (!staged) return dropped(noFolder());
    QByteArray manifest;
    for (size_t i = 0; i < files.size(); ++i) {
        if (const std::optional<QString> why = writeNew(staged.get(), QFile::encodeName(files[i].name).constData(), files[i].bytes, modes[i]))
            return dropped(cannotBeWritten(pathOf(files[i]), *why));
        manifest += manifestLine(dir.get(), files[i].name);
    }
    if (::fsync(staged.get()) != 0) return dropped(cannotBeWritten(target, errnoText()));
    if (stage) stage(InPlaceStage::Staged);
    // The manifest's name appearing is the commit: from here on the new set is the one that counts.
    const QByteArray manifestPart = kManifest + kTemporaryTail.toLatin1();
    std::optional<QString> why = writeNew(staging.fd.get(), manifestPart.constData(), manifest, std::nullopt);
    if (!why && ::renameat(staging.fd.get(), manifestPart.constData(), staging.fd.get(), kManifest) != 0) why = errnoText();
    if (why) return dropped(cannotBeWritten(target, *why));
    // With nothing placed yet a commit that fails is withdrawn (inside the staging folder, which stays
    // writable when the folder stops being): no later settle places a set reported as not saved. Once a
    // file is in, the set stays committed and the next settle completes it: never a mix.
    const auto withdrawn = [&](const QString& reason) {
        if (::unlinkat(staging.fd.get(), kManifest, 0) == 0 && ::fsync(staging.fd.get()) == 0)
            removeTree(dir.get(), staging.name.constData());
        return failed(reason);
    };
    if (::fsync(staging.fd.get()) != 0) return withdrawn(cannotBeWritten(target, errnoText()));
    if (stage) stage(InPlaceStage::Committed);
    bool placedAny = false;
    for (const NamedBytes& f : files) {
        if ((why = placeStaged(dir.get(), staged.get(), QFile::encodeName(f.name).constData()))) {
            const QString reason = cannotBeReplaced(pathOf(f), *why);
            return placedAny ? failed(reason) : withdrawn(reason);
        }
        placedAny = true;
        if (stage) stage(InPlaceStage::Placed);
    }
    // Until the renames are on disk the set stays committed, so that the next settle finishes it.
    if (::fsync(dir.get()) != 0) return failed(cannotBeWritten(target, errnoText()));
    removeTree(dir.get(), staging.name.constData());
    return true;
}

} // namespace common
