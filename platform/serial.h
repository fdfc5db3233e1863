#pragma once
// Serial lines on QSerialPort: the system's port list and a transport over one line. Ports are
// named as the system names them ("ttyS0", "ttyUSB0"); a full path such as a pseudo-terminal's
// ("/tmp/a") opens too.
#include "platform/engine_host.h"

#include <QSerialPort>
#include <QStringList>
#include <memory>

namespace platform {

// The serial ports of the system as it names them, ports in use included, in rising order of
// their numbers; QSerialPort opens them by these names.
QStringList List_COM_Ports();

struct SerialSettings {
    QString port;  // a system name or a full path
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Sends on the one line whatever endpoint it is given; what arrives comes from Endpoint::serial(port).
class SerialTransport : public Link {
public:
    explicit SerialTransport(SerialSettings settings);
    ~SerialTransport() override;
    bool open(Receiver receiver) override;
    void close() override;
    void send(const Endpoint& to, const QByteArray& data) override;
    int openError() const { return openError_; }  // QSerialPort's error of the last failed open

private:
    SerialSettings settings_;
    int openError_ = 0;
    Endpoint from_;
    Receiver receiver_;
    std::unique_ptr<QSerialPort> port_;
};

} // namespace platform
