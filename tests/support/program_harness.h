#pragma once
// The simulator and the updater as real processes on loopback, with bounded waits; each is ended by its
// own id. The test program defines DEVSIM_PATH and FERROLIFT_PATH.
#include "tests/support/process_output.h"
#include "tools/devsim/device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace testing_support {

// A loopback address of its own for each simulator, drawn from 127.1.1.1 .. 127.254.254.254: test
// programs run side by side (other test runs on the machine too), and two simulators on one address
// would each get some of the other's requests.
inline QString randomLoopback()
{
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> part(1, 254);
    return QStringLiteral("127.%1.%2.%3").arg(part(rng)).arg(part(rng)).arg(part(rng));
}

class Simulator {
public:
    explicit Simulator(const QTemporaryDir& dir)
    {
        log_ = dir.filePath("devsim.log");
        dump_ = dir.filePath("devsim.dump");
    }
    ~Simulator()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(3000);
        }
    }
    // Starts on a fresh address. A port it cannot bind (exit code 3: another simulator on that address,
    // or a program holding the port on every address unshared) is drawn again after a growing nap, for
    // kBindWaitMs at most; beyond that the test is skipped with the simulator's reason. On false the
    // test has failed or been skipped: the caller returns.
    bool start(const QStringList& args)
    {
        QElapsedTimer waited;
        waited.start();
        for (int napMs = 10;; napMs = std::min(2 * napMs, 500)) {
            address_ = randomLoopback();
            if (startOn(args)) return true;
            if (p_.state() != QProcess::NotRunning) {
                p_.kill();
                p_.waitForFinished(3000);
                ADD_FAILURE() << "devsim was not ready within " << kReadyMs / 1000 << " s";
                return false;
            }
            const QByteArray reason = p_.readAllStandardError().trimmed();
            if (p_.exitStatus() != QProcess::NormalExit || p_.exitCode() != kCannotBind) {
                ADD_FAILURE() << "devsim did not start: " << reason.toStdString();
                return false;
            }
            if (waited.elapsed() > kBindWaitMs) {
                [&] {  // GTEST_SKIP returns, from a function without a value
                    GTEST_SKIP() << "skipped: devsim found no port it could bind for " << kBindWaitMs / 1000
                                 << " s: " << reason.toStdString();
                }();
                return false;
            }
            QThread::msleep(napMs);
        }
    }
    // Ends the simulator; it dumps its flash on the way out.
    devsim::Flash stop()
    {
        p_.terminate();
        p_.waitForFinished(5000);
        QFile f(dump_);
        return f.open(QIODevice::ReadOnly) ? devsim::Flash::parseDump(f.readAll()) : devsim::Flash{};
    }
    QList<QByteArray> log() const
    {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    const QString& address() const { return address_; }

private:
    static constexpr int kCannotBind = 3;
    static constexpr int kBindWaitMs = 20000;
    static constexpr int kReadyMs = 30000;  // a sanitized simulator on a loaded machine starts slowly

    bool startOn(QStringList args)
    {
        args << "--address" << address_ << "--log" << log_ << "--dump" << dump_ << "--lifetime" << "40000";
        p_.start(DEVSIM_PATH, args);
        return readUntil(p_, "READY", kReadyMs).contains("READY");
    }

    QString address_, log_, dump_;
    QProcess p_;
};

class Updater {
public:
    ~Updater() { endProcess(p_); }
    // timeScale: percent of the prescribed waits, so error paths need not sit through them.
    void start(const QString& job, int timeScale)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FERROLIFT_TIME_SCALE", QString::number(timeScale));
        p_.setProcessEnvironment(env);
        p_.start(FERROLIFT_PATH, {job});
    }
    // Waits (bounded) until the worker has ended; the window stays open as it does for a user.
    bool waitFinished(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !out_.contains("Ferrolift: finished")) {
            if (!p_.waitForReadyRead(100) && p_.state() == QProcess::NotRunning) break;
            out_ += p_.readAllStandardOutput();
        }
        out_ += p_.readAllStandardOutput();
        return out_.contains("Ferrolift: finished");
    }
    QByteArray lastStatus() const
    {
        QList<QByteArray> lines = out_.split('\n');
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->startsWith("INIT")) return *it;
        return {};
    }
    QProcess& process() { return p_; }
    const QByteArray& output() const { return out_; }

private:
    QProcess p_;
    QByteArray out_;
};

inline QByteArray flashBytes(const devsim::Flash& f, uint64_t address, int n)
{
    const auto v = f.read(0, address, size_t(n));
    return QByteArray(reinterpret_cast<const char*>(v.data()), n);
}

} // namespace testing_support
