/*
 * Answers HTTP requests on a loopback port with whatever `answer` holds when the request arrives.
 * A test sets `answer`, points the code under test at `base()`, and reads `requestLine` once the
 * exchange is over.
 */
#pragma once
#include <QTcpServer>
#include <QTcpSocket>

namespace testing_support {

// A one-answer HTTP server on loopback that records the request line it got.
struct VersionServer : QTcpServer {
    QByteArray answer;
    QByteArray requestLine;
    VersionServer()
    {
        listen(QHostAddress(QStringLiteral("127.0.0.1")));
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                const QByteArray request = s->readAll();
                requestLine = request.left(request.indexOf("\r\n"));
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
                // The socket closes only after the bytes written above have gone out.
                s->disconnectFromHost();
            });
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1/home/download/GetversionSW.asp?nomesw=").arg(serverPort());
    }
};

} // namespace testing_support
