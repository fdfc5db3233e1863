#include "common/file.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <ctime>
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

bool syncPath(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeSynced(const QString& path, const QByteArray& data, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        if (error) *error = QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// A folder or device where a file of the set goes: nothing of the set may be written then.
bool somethingInTheWay(const QString& folder, const std::vector<NamedBytes>& files, QString* why)
{
    for (const NamedBytes& f : files) {
        const QFileInfo in(folder + u'/' + f.name);
        if (in.exists() && !in.isFile()) {
            *why = QStringLiteral("%1 cannot be written: something else is in its place").arg(in.filePath());
            return true;
        }
    }
    return false;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A descriptor that closes itself, so a throw releases its lock as a kill does.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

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

// Every writer locks what it stages until it is done, and a kill drops the lock: a leftover is one
// nobody holds. The returned descriptor keeps the lock while the caller removes it; none when held.
Fd lockIfLeft(const QString& path, int flags)
{
    Fd fd(::open(nativePath(path).constData(), flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return Fd();
    return fd;
}

// Links are followed, so a linked file is written where it lies and keeps its link.
QString finalTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

struct Temporary {
    QString path;
    Fd fd;
};

Temporary createTemporary(const QString& target, mode_t mode)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = info.absolutePath() + u'/' + temporaryHead(info.fileName()) + randomChars() + kTemporaryTail;
        Fd fd(::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd) {
            ::flock(fd.get(), LOCK_EX);
            return {path, std::move(fd)};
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
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool writeWhole(const QString& path, const QByteArray& data, QString* error, bool ownerOnly)
{
    const auto failed = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString target = finalTarget(path);
    const QFileInfo info(target);
    if (info.isDir()) return failed(QStringLiteral("Filename refers to a directory"));
    if (info.exists() && !info.isWritable()) return failed(QStringLiteral("Existing file %1 is not writable").arg(target));
    clearStaleTemporaries(target);
    struct stat old {};
    const bool existed = ::stat(nativePath(target).constData(), &old) == 0;
    // Nobody else may read the bytes before the mode is set; a new file gets 0666 less the umask.
    const Temporary temp = createTemporary(target, ownerOnly || existed ? 0600 : 0666);
    if (!temp.fd) return failed(QStringLiteral("%1 cannot be written: %2").arg(target, errnoText()));
    const bool ok = (ownerOnly || !existed || ::fchmod(temp.fd.get(), old.st_mode & 07777) == 0) && writeAll(temp.fd.get(), data)
                    && ::fsync(temp.fd.get()) == 0
                    && ::rename(nativePath(temp.path).constData(), nativePath(target).constData()) == 0;
    if (ok) return true;
    const QString why = errnoText();
    ::unlink(nativePath(temp.path).constData());
    return failed(QStringLiteral("%1 cannot be written: %2").arg(target, why));
}

// What a file of the set was when it was staged: its bytes' hash, "-" when there was none.
QByteArray fingerprint(const QString& path)
{
    if (!QFileInfo::exists(path)) return "-";
    QFile f(path);
    if (!isRegularFile(path) || !f.open(QIODevice::ReadOnly)) return "?";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return "?";
    return hash.result().toHex();
}

const QString kManifest = QStringLiteral("/manifest");
const QString kStaged = QStringLiteral("/new/");

// A committed set that a kill left half placed: its remaining files go in while their targets are
// still what they were when the set was staged.
void placeLeftFiles(const QString& folder, const QString& staging)
{
    QFile manifest(staging + kManifest);
    if (!manifest.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0) continue;
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1)));
        if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..")) continue;
        const QString staged = staging + kStaged + name;
        const QString target = folder + u'/' + name;
        if (isRegularFile(staged) && fingerprint(target) == line.left(space))
            ::rename(nativePath(staged).constData(), nativePath(target).constData());
    }
    syncPath(folder);
}

struct Staging {
    QString path;
    Fd lock;
};

Staging createStaging(const QString& folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + u'/' + kStagingHead + randomChars();
        if (::mkdir(nativePath(path).constData(), 0700) == 0) {
            Fd fd(::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd) {
                ::rmdir(nativePath(path).constData());
                break;
            }
            ::flock(fd.get(), LOCK_EX);
            return {path, std::move(fd)};
        }
        if (errno != EEXIST) break;
    }
    return {};
}

} // namespace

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
    const QFileInfo info(finalTarget(path));
    const QDir dir = info.absoluteDir();
    const QString head = temporaryHead(info.fileName());
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!hasRandomMiddle(entry, head, kTemporaryTail)) continue;
        const QString full = dir.filePath(entry);
        if (const Fd held = lockIfLeft(full, 0)) ::unlink(nativePath(full).constData());
    }
}

namespace {
// What a folder's own status says of its entries: any entry made or removed changes its times, and a
// staging folder its link count too.
struct FolderStamp {
    uint64_t device = 0, inode = 0, links = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
    bool operator==(const FolderStamp&) const = default;
};

std::optional<FolderStamp> stampOf(const QByteArray& folder)
{
    struct statx st {};
    constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_MTIME | STATX_CTIME;
    if (::statx(AT_FDCWD, folder.constData(), 0, kWanted, &st) != 0 || (st.stx_mask & kWanted) != kWanted ||
        !S_ISDIR(st.stx_mode))
        return std::nullopt;
    const auto ns = [](const statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FolderStamp{uint64_t(st.stx_dev_major) << 32 | st.stx_dev_minor, st.stx_ino, st.stx_nlink, ns(st.stx_mtime),
                       ns(st.stx_ctime)};
}

// Folders found without a staging entry, by the stamp they had when their names were read, with those
// names. A folder counts only on a file system that stamps its own changes finely, and only once its
// last change is older than the quiet time: a change after the reading then stamps it anew.
struct Settled {
    FolderStamp stamp;
    std::shared_ptr<const FolderNames::Types> names;
};
std::mutex settledMutex;
QHash<QString, Settled> settled;

bool finelyStamped(const QByteArray& folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0) return false;
    constexpr long kExt4 = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E, kTmpfs = 0x01021994, kF2fs = 0xF2F52010;
    return fs.f_type == kExt4 || fs.f_type == kXfs || fs.f_type == long(kBtrfs) || fs.f_type == kTmpfs ||
           fs.f_type == long(kF2fs);
}

// A folder whose names the system matches without regard to case (ext4's or f2fs's casefold): a path
// may then name an entry its listing spells otherwise, so its names are no guide to what a path opens.
bool foldsCase(int folder)
{
#ifdef FS_CASEFOLD_FL
    int flags = 0;
    return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
#else
    (void)folder;
    return false;
#endif
}

// Names that say what a path opens: those of a local file system's folder matched case for case.
bool exactNames(const QByteArray& native, int folder) { return finelyStamped(native) && !foldsCase(folder); }

int64_t nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

FolderNames::Entry FolderNames::entry(const QString& path) const
{
    if (!names_ || path.size() <= folder_.size() + 1 || !path.startsWith(folder_) || path[folder_.size()] != u'/')
        return Entry::Unknown;
    const QStringView name = QStringView(path).mid(folder_.size() + 1);
    if (name.contains(u'/')) return Entry::Unknown;
    const auto it = names_->constFind(name.toString());
    if (it == names_->constEnd()) return Entry::Absent;
    return *it == DT_REG ? Entry::Regular : Entry::Other;
}

bool FolderNames::mayHold(const QString& path) const { return entry(path) != Entry::Absent; }

bool FolderNames::holdsRegularFile(const QString& path) const { return settled_ && entry(path) == Entry::Regular; }

bool namesAreExact(const QString& folder)
{
    const QByteArray native = nativePath(QDir::cleanPath(folder));
    const Fd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && exactNames(native, fd.get());
}

FolderNames settleFilesInPlace(const QString& folder) { return settleFilesInPlace(folder, kSettleQuiet); }

FolderNames settleFilesInPlace(const QString& folder, std::chrono::nanoseconds quiet)
{
    // Every reader comes here first: with nothing staged this reads the folder's status, or its names
    // where it changed since they were last read with nothing staged, and opens nothing else.
    const QString target = QDir::cleanPath(folder);
    const QByteArray native = nativePath(target);
    const std::optional<FolderStamp> stamp = stampOf(native);
    if (!stamp) return {};
    {
        const std::lock_guard lock(settledMutex);
        const auto it = settled.constFind(target);
        if (it != settled.constEnd() && it->stamp == *stamp) return {folder, it->names, true};
    }
    const int64_t readAt = nowNs();
    QStringList left;
    auto names = std::make_shared<FolderNames::Types>();
    DIR* dir = ::opendir(native.constData());
    if (dir) {
        const QByteArray head = kStagingHead.toLatin1();
        while (const dirent* e = ::readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            if (std::strncmp(e->d_name, head.constData(), size_t(head.size())) == 0) left << name;
            names->insert(name, e->d_type);
        }
    }
    const bool exact = dir && exactNames(native, ::dirfd(dir));
    if (dir) ::closedir(dir);
    const int64_t before = readAt - int64_t(quiet.count());
    const bool still = exact && left.isEmpty() && stamp->modified <= before && stamp->changed <= before;
    {
        const std::lock_guard lock(settledMutex);
        if (still)
            settled.insert(target, {*stamp, names});
        else
            settled.remove(target);
    }
    if (!dir) return {};
    if (left.isEmpty()) return exact ? FolderNames{folder, std::move(names), still} : FolderNames{};
    for (const QString& entry : left) {
        if (!hasRandomMiddle(entry, kStagingHead, {})) continue;
        const QString staging = target + u'/' + entry;
        // Not a folder, a link, or held by a live write: not ours to finish.
        const Fd held = lockIfLeft(staging, O_DIRECTORY);
        if (!held) continue;
        placeLeftFiles(target, staging);
        QDir(staging).removeRecursively();
    }
    return {};
}

bool replaceFilesInPlace(const QString& folder, const std::vector<NamedBytes>& files, QString* error,
                         const std::function<void(InPlaceStage)>& stage)
{
    const QString target = QDir::cleanPath(folder);
    settleFilesInPlace(target);
    QString why;
    const Staging staging = createStaging(target);
    const auto failed = [&](const QString& reason) {
        if (error) *error = reason;
        if (staging.lock) QDir(staging.path).removeRecursively();
        return false;
    };
    if (somethingInTheWay(target, files, &why)) return failed(why);
    if (!staging.lock || !QDir().mkpath(staging.path + kStaged))
        return failed(QStringLiteral("A folder cannot be created in %1: %2").arg(target, errnoText()));
    QByteArray manifest;
    for (const NamedBytes& f : files) {
        if (!writeSynced(staging.path + kStaged + f.name, f.bytes, &why)) return failed(why);
        manifest += fingerprint(target + u'/' + f.name) + ' ' + f.name.toUtf8().toPercentEncoding() + '\n';
    }
    syncPath(staging.path + kStaged);
    if (stage) stage(InPlaceStage::Staged);
    // The manifest's name appearing is the commit: from here on the new set is the one that counts.
    const QString manifestPath = staging.path + kManifest;
    if (!writeSynced(manifestPath + kTemporaryTail, manifest, &why)) return failed(why);
    if (::rename(nativePath(manifestPath + kTemporaryTail).constData(), nativePath(manifestPath).constData()) != 0)
        return failed(QStringLiteral("%1 cannot be written: %2").arg(manifestPath, errnoText()));
    syncPath(staging.path);
    if (stage) stage(InPlaceStage::Committed);
    for (const NamedBytes& f : files) {
        const QString to = target + u'/' + f.name;
        // Left staged on failure: the next call places it.
        if (::rename(nativePath(staging.path + kStaged + f.name).constData(), nativePath(to).constData()) != 0) {
            if (error) *error = QStringLiteral("%1 cannot be replaced: %2").arg(to, errnoText());
            return false;
        }
        if (stage) stage(InPlaceStage::Placed);
    }
    syncPath(target);
    QDir(staging.path).removeRecursively();
    return true;
}

} // namespace common
