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
#include <utility>

#include <cerrno>
#include <cctype>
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

// The names in an open folder that start with `head` ("." and ".." aside), read from its handle (which
// is then at the end). Straight from the system: every reader's settle comes here, and a directory
// stream would cost as many calls again.
std::vector<QByteArray> namesIn(int folder, const char* head)
{
    std::vector<QByteArray> names;
    alignas(dirent64) char buffer[16384];
    const size_t headSize = std::strlen(head);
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
// nobody holds. A writer creates its temporary or staging folder and locks it while it holds the folder
// they lie in exclusively, and a clearer takes what it found there only while it holds that folder
// shared: nothing it takes is a live write's, made and not locked yet. A folder that cannot be opened
// is not held.
void holdFolder(int folder, int how)
{
    while (folder >= 0 && ::flock(folder, how) != 0 && errno == EINTR) {
    }
}

Fd heldFolder(const QString& folder, int how)
{
    Fd fd(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    holdFolder(fd.get(), how);
    return fd;
}

// The returned descriptor keeps the lock while the caller removes it; none when held. The caller holds
// the folder shared.
Fd lockIfLeft(int folder, const char* name, int flags)
{
    Fd fd(::openat(folder, name, flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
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
    const Fd folder = heldFolder(info.absolutePath(), LOCK_EX);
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

// What a file of the set is: its bytes' hash, "-" where there is none, "?" where it cannot be read. The
// writer takes it by path, a settle inside the folder it opened: the two agree on every file.
QByteArray fingerprint(int folder, const char* name)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0) return "-";
    if (!S_ISREG(st.st_mode)) return "?";
    QFile f;
    const Fd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd || !f.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return "?";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return "?";
    return hash.result().toHex();
}

bool isFingerprint(const QByteArray& text)
{
    if (text == "-" || text == "?") return true;
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uchar(c)) || (c >= 'a' && c <= 'f'); });
}

// A name a set's file may have: one entry right inside its folder, printable.
bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || QString::fromUtf8(name.toUtf8()) != name) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c == u'/' || c.category() == QChar::Other_Control; });
}

const char* const kManifest = "manifest";
const char* const kStaged = "new";

QByteArray manifestLine(const QString& folder, const QString& name)
{
    return fingerprint(AT_FDCWD, nativePath(folder + u'/' + name).constData()) + ' ' + name.toUtf8().toPercentEncoding() + '\n';
}

struct StagedFile {
    QByteArray fingerprint;
    QByteArray name;  // as the system spells it
};

// The files a committed staging folder lists, none where it is not committed or any line is not one
// manifestLine could have written: a damaged or planted manifest places nothing.
std::optional<std::vector<StagedFile>> committedFiles(int staging)
{
    QFile f;
    struct stat st {};
    const Fd fd(::openat(staging, kManifest, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !f.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    const QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError || (!text.isEmpty() && !text.endsWith('\n'))) return std::nullopt;
    std::vector<StagedFile> files;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray encoded = line.mid(space + 1), bytes = QByteArray::fromPercentEncoding(encoded);
        const QString name = QString::fromUtf8(bytes);
        if (space < 0 || !isFingerprint(line.left(space)) || !isPlainName(name) || name.toUtf8() != bytes ||
            bytes.toPercentEncoding() != encoded)
            return std::nullopt;
        files.push_back({line.left(space), QFile::encodeName(name)});
    }
    return files;
}

// A committed set that a kill left half placed: its remaining files go in while their targets are
// still what they were when the set was staged. A staged entry that is no regular file was not
// written by the writer either: then nothing is placed.
void placeLeftFiles(int folder, int staging)
{
    const std::optional<std::vector<StagedFile>> files = committedFiles(staging);
    const Fd staged(::openat(staging, kStaged, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files || !staged) return;
    std::vector<const StagedFile*> left;
    for (const StagedFile& f : *files) {
        struct stat st {};
        if (::fstatat(staged.get(), f.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // placed before the kill
        if (!S_ISREG(st.st_mode)) return;
        left.push_back(&f);
    }
    for (const StagedFile* f : left)
        if (fingerprint(folder, f->name.constData()) == f->fingerprint)
            ::renameat(staged.get(), f->name.constData(), folder, f->name.constData());
    ::fsync(folder);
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
    QString path;
    Fd lock;
};

Staging createStaging(const QString& folder)
{
    const Fd held = heldFolder(folder, LOCK_EX);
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
    // As a settle: the folder's names read through its handle, which is held shared once a leftover is found.
    const QFileInfo info(finalTarget(path));
    const QString head = temporaryHead(info.fileName());
    const Fd dir(::open(nativePath(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool shared = false;
    for (const QByteArray& entry : namesIn(dir.get(), QFile::encodeName(head).constData())) {
        if (!hasRandomMiddle(QFile::decodeName(entry), head, kTemporaryTail)) continue;
        if (!std::exchange(shared, true)) holdFolder(dir.get(), LOCK_SH);
        if (const Fd held = lockIfLeft(dir.get(), entry.constData(), 0)) ::unlinkat(dir.get(), entry.constData(), 0);
    }
}

void settleFilesInPlace(const QString& folder)
{
    // Every reader comes here first: with nothing staged this opens the folder and reads its names.
    const Fd dir(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool shared = false;
    for (const QByteArray& entry : namesIn(dir.get(), kStagingHeadBytes.constData())) {
        if (!hasRandomMiddle(QFile::decodeName(entry), kStagingHead, {})) continue;
        if (!std::exchange(shared, true)) holdFolder(dir.get(), LOCK_SH);
        // Not a folder, a link, or held by a live write: not ours to finish.
        const Fd held = lockIfLeft(dir.get(), entry.constData(), O_DIRECTORY);
        if (!held) continue;
        placeLeftFiles(dir.get(), held.get());
        removeTree(dir.get(), entry.constData());
    }
}

bool replaceFilesInPlace(const QString& folder, const std::vector<NamedBytes>& files, QString* error,
                         const std::function<void(InPlaceStage)>& stage)
{
    const QString target = QDir::cleanPath(folder);
    for (const NamedBytes& f : files)
        if (!isPlainName(f.name)) {
            if (error) *error = QStringLiteral("\"%1\" is not a file name of %2").arg(f.name, target);
            return false;
        }
    settleFilesInPlace(target);
    QString why;
    const Staging staging = createStaging(target);
    const auto failed = [&](const QString& reason) {
        if (error) *error = reason;
        if (staging.lock) QDir(staging.path).removeRecursively();
        return false;
    };
    if (somethingInTheWay(target, files, &why)) return failed(why);
    const QString staged = staging.path + u'/' + QLatin1StringView(kStaged) + u'/';
    if (!staging.lock || !QDir().mkpath(staged))
        return failed(QStringLiteral("A folder cannot be created in %1: %2").arg(target, errnoText()));
    QByteArray manifest;
    for (const NamedBytes& f : files) {
        if (!writeSynced(staged + f.name, f.bytes, &why)) return failed(why);
        manifest += manifestLine(target, f.name);
    }
    syncPath(staged);
    if (stage) stage(InPlaceStage::Staged);
    // The manifest's name appearing is the commit: from here on the new set is the one that counts.
    const QString manifestPath = staging.path + u'/' + QLatin1StringView(kManifest);
    if (!writeSynced(manifestPath + kTemporaryTail, manifest, &why)) return failed(why);
    if (::rename(nativePath(manifestPath + kTemporaryTail).constData(), nativePath(manifestPath).constData()) != 0)
        return failed(QStringLiteral("%1 cannot be written: %2").arg(manifestPath, errnoText()));
    syncPath(staging.path);
    if (stage) stage(InPlaceStage::Committed);
    for (const NamedBytes& f : files) {
        const QString to = target + u'/' + f.name;
        // Left staged on failure: the next call places it.
        if (::rename(nativePath(staged + f.name).constData(), nativePath(to).constData()) != 0) {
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
