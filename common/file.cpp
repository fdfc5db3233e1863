#include "common/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace common {

bool isRegularFile(const QString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
}

namespace {
bool writeWhole(const QString& path, const QByteArray& data, QString* error, bool ownerOnly)
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && (!ownerOnly || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                    && file.write(data) == data.size() && file.commit();
    if (!ok) {
        if (error) *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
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

// Swaps two folders in one step where the file system can; elsewhere the old folder is moved aside
// first, so an interrupted swap leaves no folder rather than a mixed one.
bool swapFolders(const QString& a, const QString& b)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, nativePath(a).constData(), AT_FDCWD, nativePath(b).constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
    const QString aside = b + QStringLiteral(".aside");
    QDir(aside).removeRecursively();
    if (::rename(nativePath(b).constData(), nativePath(aside).constData()) != 0) return false;
    if (::rename(nativePath(a).constData(), nativePath(b).constData()) != 0) {
        ::rename(nativePath(aside).constData(), nativePath(b).constData());
        return false;
    }
    return ::rename(nativePath(aside).constData(), nativePath(a).constData()) == 0;
}

bool inSet(const std::vector<NamedBytes>& files, const QString& name)
{
    for (const NamedBytes& f : files)
        if (f.name == name) return true;
    return false;
}

} // namespace

bool replaceFileSet(const QString& folder, const std::vector<NamedBytes>& files, QString* error,
                    const std::function<void(FileSetStage)>& stage)
{
    // The set is written into a staging folder beside `folder`, synced, and the two folders are then
    // swapped: bin/ always holds one complete set. The old set ends in the staging folder and is
    // removed; a staging folder left by a kill is cleared by the next write.
    const QString target = QDir::cleanPath(folder);
    const QString staging = target + QStringLiteral(".new");
    const auto failed = [&](const QString& why) {
        if (error) *error = why;
        QDir(staging).removeRecursively();
        return false;
    };
    QDir(staging).removeRecursively();
    QDir(target + QStringLiteral(".aside")).removeRecursively();
    for (const NamedBytes& f : files) {
        const QFileInfo in(target + u'/' + f.name);
        if (in.exists() && !in.isFile()) return failed(QStringLiteral("%1 cannot be written: something else is in its place").arg(in.filePath()));
    }
    if (!QDir().mkpath(staging)) return failed(QStringLiteral("The folder %1 cannot be created").arg(staging));
    QString why;
    for (const NamedBytes& f : files)
        if (!writeSynced(staging + u'/' + f.name, f.bytes, &why)) return failed(why);
    const bool existed = QFileInfo(target).isDir();
    if (existed) {
        // Files beside the set stay where they are: hard links cost nothing and keep them whole.
        for (const QFileInfo& other : QDir(target).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (inSet(files, other.fileName())) continue;
            const QString to = staging + u'/' + other.fileName();
            if (::link(nativePath(other.filePath()).constData(), nativePath(to).constData()) != 0 && !QFile::copy(other.filePath(), to))
                return failed(QStringLiteral("%1 cannot be kept: %2").arg(other.filePath(), QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    syncPath(staging);
    if (stage) stage(FileSetStage::Staged);
    const bool swapped = existed ? swapFolders(staging, target)
                                 : ::rename(nativePath(staging).constData(), nativePath(target).constData()) == 0;
    if (!swapped) return failed(QStringLiteral("%1 cannot be replaced: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    syncPath(QFileInfo(target).absolutePath());
    if (stage) stage(FileSetStage::Swapped);
    if (existed) {
        // Folders or other entries the old bin held move over before the old set goes.
        for (const QFileInfo& other : QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (other.isFile() && !other.isSymLink()) continue;
            ::rename(nativePath(other.filePath()).constData(), nativePath(target + u'/' + other.fileName()).constData());
        }
    }
    QDir(staging).removeRecursively();
    return true;
}

} // namespace common
