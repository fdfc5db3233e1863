#pragma once
// The wait for another program's hold on a folder as a test sets it (see common::SetWait).
#include "common/file.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support {

// Sets the wait for its life and gives the one before back when it ends.
class WaitAs {
public:
    explicit WaitAs(common::SetWait wait) : before_(common::setSetWait(std::move(wait))) {}
    ~WaitAs() { common::setSetWait(std::move(before_)); }
    WaitAs(const WaitAs&) = delete;
    WaitAs& operator=(const WaitAs&) = delete;

private:
    common::SetWait before_;
};

// Another program's hold on a folder's sets for its life: LOCK_EX as a save's, LOCK_SH as a reader's.
class HeldByAnother {
public:
    HeldByAnother(const QString& folder, int how)
        : path_(QFile::encodeName(folder + u'/' + QLatin1String(common::kSetLockFile))),
          fd_(::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444))
    {
        if (fd_ >= 0 && ::flock(fd_, how | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // As the file layer's holds do, the last holder removes the file.
    ~HeldByAnother()
    {
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.constData());
        ::close(fd_);
    }
    HeldByAnother(const HeldByAnother&) = delete;
    HeldByAnother& operator=(const HeldByAnother&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    QByteArray path_;
    int fd_;
};

} // namespace testing_support
