#pragma once
// mbussim as a real process on loopback (or on one end of a pty pair), with a bounded wait for its
// ready line; it is ended by its own id. The program defines MBUSSIM_PATH.
#include "tests/support/process_output.h"

#include <QProcess>
#include <QStringList>

namespace testing_support {

class MbusSim {
public:
    ~MbusSim() { end(); }
    // Serves on 127.0.0.1 (unless `args` name another address) and a free port, unless they name a serial line.
    bool start(QStringList args)
    {
        if (!args.contains("--serial") && !args.contains("--address")) args << "--address" << "127.0.0.1";
        if (!args.contains("--serial")) args << "--port" << "0";
        args << "--lifetime" << "120000";
        p_.start(MBUSSIM_PATH, args);
        const QByteArray out = readUntil(p_, "\n");
        if (!out.startsWith("READY ")) {
            error_ = p_.readAllStandardError();
            return false;
        }
        port_ = uint16_t(out.mid(out.lastIndexOf(':') + 1).trimmed().toUInt());
        return true;
    }
    void end() { endProcess(p_); }
    uint16_t port() const { return port_; }
    const QByteArray& error() const { return error_; }

private:
    QProcess p_;
    uint16_t port_ = 0;
    QByteArray error_;
};

} // namespace testing_support
