#pragma once
// Whether a folder lies where a settle trusts and hands on its names: a local file system that stamps
// its changes finely (ext4, XFS, Btrfs, tmpfs, F2FS), the folder not matching names without case. Tests
// of those names skip elsewhere.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace testing_support {

inline bool namesTrusted(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct statfs fs {};
    if (::statfs(native.constData(), &fs) != 0) return false;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (type != 0xEF53 && type != 0x58465342 && type != 0x9123683E && type != 0x01021994 && type != 0xF2F52010)
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool folds = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return !folds;
}

} // namespace testing_support
