#include "platform/serial.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace platform {

namespace {

// "ttyS10" after "ttyS2": the trailing number counts as a number.
std::pair<QString, qulonglong> portKey(const QString& name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
    return {name.left(digits), name.mid(digits).toULongLong()};
}

} // namespace

QStringList List_COM_Ports()
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) names << port.portName();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return portKey(a) < portKey(b); });
    names.removeDuplicates();
    return names;
}

SerialTransport::SerialTransport(SerialSettings settings)
    : settings_(std::move(settings)), from_(Endpoint::serial(settings_.port))
{
}

SerialTransport::~SerialTransport() = default;

bool SerialTransport::open(Receiver receiver)
{
    receiver_ = std::move(receiver);
    port_ = std::make_unique<QSerialPort>(settings_.port);
    port_->setBaudRate(settings_.baud);
    port_->setParity(settings_.parity);
    port_->setDataBits(settings_.dataBits);
    port_->setStopBits(settings_.stopBits);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        openError_ = int(port_->error());
        port_.reset();
        return false;
    }
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(), [this] {
        const QByteArray data = port_->readAll();
        if (!data.isEmpty()) receiver_(from_, data);
    });
    return true;
}

void SerialTransport::close()
{
    // Often called from the port's own readyRead: the port goes once the handler has returned.
    // What the engine sent last is still in the port's buffer: it goes out before the line closes.
    if (!port_) return;
    port_->disconnect();
    port_->flush();
    port_->close();
    port_.release()->deleteLater();
}

void SerialTransport::send(const Endpoint&, const QByteArray& data)
{
    if (port_) port_->write(data);
}

} // namespace platform
