#pragma once
// An HTTP/1.0 GET of our own on plain sockets, for http and https: TLS through OpenSSL, the peer's
// certificate checked against the system's trust store (or given anchors) and the host name. A
// program that never asks links no network library and maps nothing of it at start-up.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <sys/socket.h>
#include <list>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// One address a host name stands for.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// The addresses of `host` for a TCP connection to `port`, none when it does not resolve. It runs in a
// thread of its own that the request leaves behind on its deadline or a cancel, so it keeps nothing
// but copies of what it uses.
using Resolver = std::function<std::vector<Endpoint>(const QByteArray& host, int port)>;

struct HttpGet {
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // sent after Host, in this order
    int timeoutMs = 20000;  // name look-up, connect and transfer together, redirects included
    // PEM certificates trusted in place of the system's store; empty: the system's.
    QString trustAnchors;
    Resolver resolve;  // empty: the system's look-up
};

struct HttpAnswer {
    bool ok = false;  // a 2xx status and the whole body
    int status = 0;   // of the last answer; 0 when none came
    QByteArray body;
};

// Blocks until the answer, a failure, the time-out, or `cancelFd` becoming readable. Redirects are
// followed as a browser would, 50 at most and never from https to http.
HttpAnswer httpGet(const HttpGet& request, int cancelFd = -1);

// Runs each GET in a thread of its own and hands its answer to `done` in the client's thread.
// Destroying the client cancels what still runs, waits for it (never for a name look-up), and calls no
// `done` any more.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;
    void get(HttpGet request, std::function<void(const HttpAnswer&)> done);

private:
    int cancelFd_ = -1;
    std::list<std::thread> running_;
};

} // namespace platform
