#pragma once
// A pseudo-terminal pair made by socat for serial tests: two linked ends in a temporary directory,
// socat ended by its own id.
#include "tests/support/process_output.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace testing_support {

class PtyPair {
public:
    explicit PtyPair(const QTemporaryDir& dir) : a(dir.filePath("a")), b(dir.filePath("b"))
    {
        socat_.setReadChannel(QProcess::StandardError);
        socat_.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    }
    ~PtyPair() { endProcess(socat_); }
    // socat names both ends on stderr before it starts its transfer loop.
    bool ready()
    {
        readUntil(socat_, "starting data transfer loop");
        return QFileInfo::exists(a) && QFileInfo::exists(b);
    }
    const QString a, b;

private:
    QProcess socat_;
};

} // namespace testing_support
