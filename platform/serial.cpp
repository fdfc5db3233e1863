#include "platform/serial.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// "ttyS10" after "ttyS2": the trailing number counts as a number.
std::pair<QString, qulonglong> portKey(const QString& name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
    return {name.left(digits), name.mid(digits).toULongLong()};
}

// A name as the port list gives it lies in /dev; a path is taken as it stands.
QString deviceOf(const QString& port)
{
    if (port.startsWith(u'/') || port.startsWith(QLatin1String("./")) || port.startsWith(QLatin1String("../")))
        return port;
    return QStringLiteral("/dev/") + port;
}

// Raw bytes at the settings' speed and frame, no flow control; reads return at once with what the
// driver holds.
bool frame(termios& t, const SerialSettings& s)
{
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
    t.c_cflag &= ~CMSPAR;
#endif
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    static const std::pair<int, tcflag_t> kBits[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};
    const auto bits = std::ranges::find(kBits, s.dataBits, &std::pair<int, tcflag_t>::first);
    if (bits == std::end(kBits)) return false;
    t.c_cflag |= bits->second;
    if (s.stopBits != 1) t.c_cflag |= CSTOPB;
    switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
#ifdef CMSPAR
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
#endif
    default: return false;
    }
    if (s.parity != SerialParity::None) t.c_iflag |= INPCK;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // The C library takes the rate as a number.
    return cfsetspeed(&t, speed_t(s.baud)) == 0;
}

// Drivers that make terminals without a device behind them and still carry a serial line: Bluetooth
// RFCOMM, the tty0tty null modem, the USB gadget's serial port.
bool deviceLessPort(const QString& name)
{
    if (name.startsWith(QLatin1String("rfcomm"))) {
        bool ok = false;
        const int number = name.mid(6).toInt(&ok);
        return ok && number >= 0 && number <= 255;
    }
    return name.startsWith(QLatin1String("tnt")) || name.startsWith(QLatin1String("ttyGS"));
}

// The 8250 driver makes its slots whether a UART sits behind them or not; an empty slot tells its
// type as unknown.
bool uartBehind(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool known = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

} // namespace

QString SerialError::message() const
{
    return text + QStringLiteral(" (Error: %1) ").arg(code);
}

QStringList List_COM_Ports()
{
    return List_COM_Ports(QStringLiteral("/sys/class/tty"), QStringLiteral("/dev"));
}

QStringList List_COM_Ports(const QString& ttyClass, const QString& devices)
{
    // A terminal with a device behind it is a port (a virtual console or pseudo-terminal has none).
    QStringList names;
    const QDir classDir(ttyClass);
    for (const QString& name : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString entry = classDir.filePath(name);
        const QFileInfo device(entry + QStringLiteral("/device"));
        if (!device.exists()) {
            if (deviceLessPort(name)) names << name;
            continue;
        }
        const QString driver = QFileInfo(QFile::symLinkTarget(device.filePath() + QStringLiteral("/driver"))).fileName();
        if (driver == QLatin1String("serial8250") && !uartBehind(devices + u'/' + name)) continue;
        names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return portKey(a) < portKey(b); });
    names.removeDuplicates();
    return names;
}

SerialTransport::SerialTransport(SerialSettings settings)
    : settings_(std::move(settings)), from_(Endpoint::serial(settings_.port))
{
}

SerialTransport::~SerialTransport()
{
    if (fd_ >= 0) ::close(fd_);
}

bool SerialTransport::refuse(SerialError error)
{
    openError_ = std::move(error);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
}

bool SerialTransport::open(Receiver receiver)
{
    if (fd_ >= 0) {
        // The line stays open as it was.
        openError_ = {QStringLiteral("Port already assigned (open)"), -1};
        return false;
    }
    receiver_ = std::move(receiver);
    openError_ = {};
    fd_ = ::open(QFile::encodeName(deviceOf(settings_.port)).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return refuse({QStringLiteral("Error accessing specified device"), errno});
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) return refuse({QStringLiteral("Invalid device handle, access denied"), -1});
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return refuse({QStringLiteral("Error updating CommTimeouts"), errno});
    // Not shared: no other program opens the line while this one holds it.
    if (ioctl(fd_, TIOCEXCL) != 0) return refuse({QStringLiteral("Error accessing specified device"), errno});
    errno = 0;
    if (!frame(t, settings_)) return refuse({QStringLiteral("Error updating DataControlBlock"), errno ? errno : -1});
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return refuse({QStringLiteral("Error updating DataControlBlock"), errno});
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(reader_.get(), &QSocketNotifier::activated, reader_.get(), [this] { readAll(); });
    writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writer_->setEnabled(false);
    QObject::connect(writer_.get(), &QSocketNotifier::activated, writer_.get(), [this] { writePending(); });
    return true;
}

void SerialTransport::readAll()
{
    QByteArray data;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            data.append(chunk, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing more now (a raw line reads 0 then). A line that failed, or that is readable with
        // nothing to read (hung up), stops being watched, or it would fire on.
        const bool failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        if (failed || (n == 0 && data.isEmpty())) reader_->setEnabled(false);
        break;
    }
    if (!data.isEmpty()) receiver_(from_, data);
}

void SerialTransport::writePending()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(fd_, pending_.constData(), size_t(pending_.size()));
        if (n > 0) {
            pending_.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the rest when the line takes it
        if (!writeError_) writeError_ = {QStringLiteral("Write error"), errno};
        pending_.clear();
    }
    writer_->setEnabled(!pending_.isEmpty());
}

void SerialTransport::close()
{
    // Often called from the line's own read handler: the watchers go once the handler has returned.
    // What the engine sent last is in the driver's buffer and goes out before the line closes.
    if (fd_ < 0) return;
    writePending();
    for (auto* n : {&reader_, &writer_}) {
        (*n)->setEnabled(false);
        (*n)->disconnect();
        n->release()->deleteLater();
    }
    ::close(fd_);
    fd_ = -1;
}

void SerialTransport::send(const Endpoint&, const QByteArray& data)
{
    if (fd_ < 0) return;
    pending_ += data;
    writePending();
}

} // namespace platform
