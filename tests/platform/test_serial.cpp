// The serial transport under the engine host, over a pseudo-terminal pair made by socat.
#include "platform/serial.h"
#include "tests/support/pty_pair.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using platform::Endpoint;

// Answers the first four bytes it gets with "PONG " and them, and reports what it got.
class PingEngine : public platform::Engine {
public:
    PingEngine(platform::Transport& transport, platform::Report report)
        : transport_(transport), report_(std::move(report))
    {
    }
    void start() override
    {
        running_ = true;
        report_(QString("started"));
    }
    void onReceived(const Endpoint& from, const QByteArray& data) override
    {
        // The four bytes may come in pieces, so they are gathered first: after "PI" the size is 2
        // and nothing is sent, after "NG" it is 4 and "PONG PING" goes out. The buffer is not
        // emptied, so a fifth byte would be answered with all five.
        got_ += data;
        if (got_.size() < 4) return;
        transport_.send(from, "PONG " + got_);
        report_(QString("%1 from %2").arg(QString::fromLatin1(got_), from.address));
    }
    void onTimer() override {}
    void abort() override { running_ = false; }
    // No wake time is ever asked for, which is why onTimer can stay empty.
    std::optional<uint32_t> wakeAt() const override { return std::nullopt; }
    bool running() const override { return running_; }

private:
    platform::Transport& transport_;
    platform::Report report_;
    QByteArray got_;
    bool running_ = false;
};

platform::EngineFactory pingEngine()
{
    return [](platform::Transport& t, platform::Clock&, platform::Report r) {
        return std::make_unique<PingEngine>(t, std::move(r));
    };
}

platform::LinkFactory serialLine(const QString& port)
{
    // The port is captured by value, since the factory is called after this function has returned.
    return [port] {
        return std::make_unique<platform::SerialTransport>(
            platform::SerialSettings{port, 19200, platform::SerialParity::Even, 8, 1});
    };
}

// Runs the event loop until `signal` fires or `ms` pass.
template <typename Signal>
bool waitFor(platform::EngineHost& host, Signal signal, int ms)
{
    QEventLoop loop;
    bool fired = false;
    // With the loop as context the handler runs in this thread, even for a signal emitted in
    // another, and the connection ends with the loop, so nothing writes to fired after the return.
    // A signal emitted before this point is not counted.
    QObject::connect(&host, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

using testing_support::PtyPair;

// A tty class folder as the system lays it out: every entry a folder, those with a device behind them
// holding a link to it, the device a link to its driver.
struct TtyClass {
    QTemporaryDir dir;
    // Both are built from dir, which must therefore stay declared above them. Nodes go to "dev",
    // while tty() puts its device folders under "devices", a different folder in spite of the
    // member's name.
    QString classDir = dir.filePath("class"), devices = dir.filePath("dev");
    TtyClass()
    {
        QDir().mkpath(classDir);
        QDir().mkpath(devices);
        QDir().mkpath(dir.filePath("drivers/port"));
        QDir().mkpath(dir.filePath("drivers/serial8250"));
    }
    // With a driver, tty("ttyS10", "port") makes class/ttyS10/device a link to devices/ttyS10,
    // whose own driver link leads to drivers/port; without one the entry stays a bare folder.
    void tty(const QString& name, const QString& driver = {})
    {
        const QString entry = classDir + "/" + name;
        QDir().mkpath(entry);
        if (driver.isEmpty()) return;
        const QString device = dir.filePath("devices/" + name);
        QDir().mkpath(device);
        QFile::link(dir.filePath("drivers/" + driver), device + "/driver");
        QFile::link(device, entry + "/device");
    }
    void node(const QString& name)
    {
        QFile f(devices + "/" + name);
        // ASSERT_TRUE leaves only this function, so after a failure here the calling test is
        // marked failed but still runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST(Serial, ComPortsAreTheTerminalsWithADeviceBehindThem)
{
    TtyClass sys;
    sys.tty("tty0");        // a virtual console
    sys.tty("ptmx");
    sys.tty("ttyS10", "port");
    sys.tty("ttyS2", "port");
    sys.tty("ttyUSB0", "port");
    sys.tty("ttyS4", "serial8250");  // an empty 8250 slot: its node tells no UART
    sys.node("ttyS4");
    sys.tty("ttyS5", "serial8250");  // and one without a node
    sys.tty("rfcomm1");     // device-less drivers that carry a line
    sys.tty("tnt0");
    sys.tty("ttyGS0");
    sys.tty("rfcommX");
    // Numbers are ordered by value: ttyS2 comes before ttyS10, which plain text order would
    // reverse. rfcomm1 is listed without a device, but rfcommX, with no number after the prefix,
    // is not.
    EXPECT_EQ(platform::List_COM_Ports(sys.classDir, sys.devices),
              (QStringList{"rfcomm1", "tnt0", "ttyGS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(Serial, ComPortsOfThisSystemAreNamesOnly)
{
    for (const QString& name : platform::List_COM_Ports()) {
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
    }
}

TEST(Serial, BytesOnTheLineReachTheEngineAndItsAnswerGoesBack)
{
    if (QStandardPaths::findExecutable("socat").isEmpty()) GTEST_SKIP() << "socat is not installed: skipped";
    QTemporaryDir dir;
    PtyPair pty(dir);
    ASSERT_TRUE(pty.ready());

    platform::EngineHost host(serialLine(pty.a), pingEngine());
    QStringList statuses;
    QObject::connect(&host, &platform::EngineHost::status, [&](const QVariant& s) { statuses << s.toString(); });
    host.start();
    ASSERT_TRUE(waitFor(host, &platform::EngineHost::status, 5000));
    ASSERT_EQ(statuses, QStringList{"started"});

    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK keeps a read with nothing waiting from hanging the test.
    const int peer = ::open(QFile::encodeName(pty.b).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(peer, 0) << errno;
    ASSERT_EQ(::write(peer, "PING", 4), 4);
    ASSERT_TRUE(waitFor(host, &platform::EngineHost::status, 5000));
    EXPECT_EQ(statuses.value(1), "PING from " + pty.a);

    QByteArray answer;
    QElapsedTimer t;
    t.start();
    // The answer is 9 bytes, "PONG " and "PING", and may arrive in pieces. Each poll waits 200 ms
    // at most, so the 5 s bound is looked at even while the line is silent.
    while (answer.size() < 9 && t.elapsed() < 5000) {
        pollfd p{peer, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char chunk[64];
        const ssize_t n = ::read(peer, chunk, sizeof chunk);
        if (n > 0) answer.append(chunk, n);
    }
    ::close(peer);
    EXPECT_EQ(answer, "PONG PING");
    // statuses is declared after host and so destroyed before it; the host is stopped here while
    // the list its handler fills still exists.
    host.stopAndJoin();
}

TEST(Serial, FailedOpensTellWhatFailedWithTheSystemsCode)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString port;
        const char* text;
        int code;
    } cases[] = {
        {dir.filePath("none"), "Error accessing specified device", ENOENT},
        {plain.fileName(), "Invalid device handle, access denied", -1},  // not a character device
        {"/dev/null", "Error updating CommTimeouts", ENOTTY},           // a character device, no terminal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        platform::SerialTransport line({c.port});
        EXPECT_FALSE(line.open([](const Endpoint&, const QByteArray&) {}));
        EXPECT_EQ(line.openError().text, c.text);
        EXPECT_EQ(line.openError().code, c.code);
        // For the missing port this reads "Error accessing specified device (Error: 2) ", ENOENT
        // being 2 on Linux; the blank at the end is part of the text.
        EXPECT_EQ(line.openError().message(), QString("%1 (Error: %2) ").arg(c.text).arg(c.code));
    }
    // A terminal opens; a second open is refused and leaves it open.
    platform::SerialTransport line({"/dev/ptmx"});
    ASSERT_TRUE(line.open([](const Endpoint&, const QByteArray&) {})) << line.openError().message().toStdString();
    EXPECT_FALSE(line.open([](const Endpoint&, const QByteArray&) {}));
    EXPECT_EQ(line.openError().message(), "Port already assigned (open) (Error: -1) ");
    // A write error left unset by this send shows that the refused second open did not disturb the
    // first.
    line.send(Endpoint::serial("/dev/ptmx"), "x");
    EXPECT_FALSE(line.writeError()) << line.writeError().message().toStdString();
    line.close();
}

TEST(Serial, MissingLineCannotBeOpened)
{
    QTemporaryDir dir;
    platform::EngineHost host(serialLine(dir.filePath("none")), pingEngine());
    bool failed = false;
    QObject::connect(&host, &platform::EngineHost::openFailed, [&] { failed = true; });
    host.start();
    ASSERT_TRUE(waitFor(host, &platform::EngineHost::workerFinished, 5000));
    // Looked at only after the worker has finished, so the failure has to be reported by then.
    EXPECT_TRUE(failed);
}

} // namespace
