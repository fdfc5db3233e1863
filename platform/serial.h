#pragma once
// Serial lines: the system's port list and a transport over one line, on the terminal interface
// itself, so that a failure is told with the system's own error code. Ports are named as the system
// names them ("ttyS0", "ttyUSB0"); a full path such as a pseudo-terminal's ("/tmp/a") opens too.
#include "platform/engine_host.h"

#include <QStringList>
#include <memory>

class QSocketNotifier;

namespace platform {

// The serial ports of the system as it names them, ports in use included, in rising order of
// their numbers; SerialTransport opens them by these names.
QStringList List_COM_Ports();
// The same, from the tty class folder `ttyClass` ("/sys/class/tty") and the device folder `devices`
// ("/dev") given.
QStringList List_COM_Ports(const QString& ttyClass, const QString& devices);

enum class SerialParity { None, Even, Odd, Space, Mark };

struct SerialSettings {
    QString port;  // a system name or a full path
    qint32 baud = 9600;
    SerialParity parity = SerialParity::None;
    int dataBits = 8;  // 5 to 8
    int stopBits = 1;  // 1 or 2
};

// A failure of the line: what failed, and the system's error code, or -1 where a rule of the
// transport's own refused.
struct SerialError {
    QString text;  // empty: none
    int code = 0;
    explicit operator bool() const { return !text.isEmpty(); }
    // As the error box shows it: "<text> (Error: <code>) ".
    QString message() const;
};

// Sends on the one line whatever endpoint it is given; what arrives comes from Endpoint::serial(port).
class SerialTransport : public Link {
public:
    explicit SerialTransport(SerialSettings settings);
    ~SerialTransport() override;
    bool open(Receiver receiver) override;
    void close() override;
    void send(const Endpoint& to, const QByteArray& data) override;
    const SerialError& openError() const { return openError_; }    // of the last failed open
    const SerialError& writeError() const { return writeError_; }  // the first failed write

private:
    bool refuse(SerialError error);
    void readAll();
    void writePending();

    SerialSettings settings_;
    SerialError openError_, writeError_;
    Endpoint from_;
    Receiver receiver_;
    int fd_ = -1;
    QByteArray pending_;  // what the line did not take yet
    std::unique_ptr<QSocketNotifier> reader_, writer_;
};

} // namespace platform
