#include "platform/http_get.h"

#include "platform/host_address.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxRedirects = 50;
// The answers asked for are a few bytes; a server sending more than this is not trusted.
constexpr qsizetype kMaxAnswer = 1 << 20;

struct Deadline {
    Clock::time_point end;
    int leftMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        return left > 0 ? int(left) : 0;
    }
};

// Waits until `fd` is ready for `events`; false on the deadline, a cancel or an error.
bool waitFor(int fd, short events, const Deadline& deadline, int cancelFd)
{
    for (;;) {
        const int left = deadline.leftMs();
        if (left == 0) return false;
        pollfd p[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int n = ::poll(p, cancelFd >= 0 ? 2 : 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (cancelFd >= 0 && p[1].revents)) return false;
        return (p[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

std::vector<Endpoint> systemResolver(const QByteArray& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<Endpoint> endpoints;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0) return endpoints;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Endpoint& e = endpoints.emplace_back();
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.size = a->ai_addrlen;
    }
    ::freeaddrinfo(found);
    return endpoints;
}

// What a look-up thread and the request waiting for it share; the last of them to let go frees it.
struct LookUp {
    std::mutex mutex;
    std::vector<Endpoint> found;
    Fd done{::eventfd(0, EFD_CLOEXEC)};
};

// The system's look-up cannot be interrupted: it runs in a detached thread, and the request stops
// waiting for it on the deadline or a cancel.
std::vector<Endpoint> lookUp(const HttpGet& r, const QByteArray& host, int port, const Deadline& deadline, int cancelFd)
{
    auto shared = std::make_shared<LookUp>();
    if (shared->done.fd < 0) return {};
    try {
        std::thread([shared, resolve = r.resolve ? r.resolve : Resolver(systemResolver), host, port] {
            std::vector<Endpoint> found = resolve(host, port);
            {
                const std::lock_guard lock(shared->mutex);
                shared->found = std::move(found);
            }
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(shared->done.fd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return {};
    }
    if (!waitFor(shared->done.fd, POLLIN, deadline, cancelFd)) return {};
    const std::lock_guard lock(shared->mutex);
    return std::move(shared->found);
}

// A connected, non-blocking TCP socket to the first address of `host` that answers.
bool connectTo(Fd& socket, const HttpGet& r, const QByteArray& host, int port, const Deadline& deadline, int cancelFd)
{
    for (const Endpoint& e : lookUp(r, host, port, deadline, cancelFd)) {
        const auto* address = reinterpret_cast<const sockaddr*>(&e.address);
        Fd s{::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (s.fd < 0) continue;
        if (::connect(s.fd, address, e.size) != 0) {
            if (errno != EINPROGRESS || !waitFor(s.fd, POLLOUT, deadline, cancelFd)) {
                if (deadline.leftMs() == 0) return false;
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) continue;
        }
        std::swap(socket.fd, s.fd);
        return true;
    }
    return false;
}

struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

// One connection, plain or TLS, with every wait bounded by the deadline and the cancel.
class Connection {
public:
    // OpenSSL reads its thread's error queue to tell why a call failed: it starts empty, and what this
    // connection leaves there goes with it.
    Connection(const Deadline& deadline, int cancelFd) : deadline_(deadline), cancelFd_(cancelFd) { ERR_clear_error(); }
    ~Connection() { ERR_clear_error(); }

    bool open(const HttpGet& r, const QUrl& url)
    {
        const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        const bool tls = url.scheme() == QLatin1String("https");
        if (host.isEmpty() || !connectTo(socket_, r, host, url.port(tls ? 443 : 80), deadline_, cancelFd_)) return false;
        return !tls || startTls(host, r.trustAnchors);
    }

    bool writeAll(const QByteArray& data)
    {
        for (qsizetype done = 0; done < data.size();) {
            const char* from = data.constData() + done;
            const size_t size = size_t(data.size() - done);
            ssize_t n = 0;
            if (ssl_) {
                size_t written = 0;
                if (SSL_write_ex(ssl_.get(), from, size, &written) == 1) n = ssize_t(written);
                else if (!waitAfter(SSL_get_error(ssl_.get(), 0))) return false;
                else continue;
            } else {
                n = ::send(socket_.fd, from, size, MSG_NOSIGNAL);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    if (!waitFor(socket_.fd, POLLOUT, deadline_, cancelFd_)) return false;
                    continue;
                }
                if (n < 0) return false;
            }
            done += n;
        }
        return true;
    }

    // Bytes read, 0 at the end of the stream, -1 on a failure.
    ssize_t readSome(char* into, size_t size)
    {
        for (;;) {
            if (ssl_) {
                size_t read = 0;
                if (SSL_read_ex(ssl_.get(), into, size, &read) == 1) return ssize_t(read);
                const int error = SSL_get_error(ssl_.get(), 0);
                if (error == SSL_ERROR_ZERO_RETURN) return 0;
                if (!waitAfter(error)) return -1;
            } else {
                const ssize_t n = ::recv(socket_.fd, into, size, 0);
                if (n >= 0) return n;
                if (errno != EAGAIN && errno != EINTR) return -1;
                if (!waitFor(socket_.fd, POLLIN, deadline_, cancelFd_)) return -1;
            }
        }
    }

private:
    bool startTls(const QByteArray& host, const QString& trustAnchors)
    {
        ctx_.reset(SSL_CTX_new(TLS_client_method()));
        if (!ctx_) return false;
        SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION);
        // No SSL_OP_IGNORE_UNEXPECTED_EOF: a close without a close notice is a failure, so a body that
        // ends with the connection cannot be cut short unseen. One with a length is read no further.
        SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
        const bool trusted = trustAnchors.isEmpty()
                                 ? SSL_CTX_set_default_verify_paths(ctx_.get()) == 1
                                 : SSL_CTX_load_verify_locations(ctx_.get(), trustAnchors.toLocal8Bit().constData(), nullptr) == 1;
        if (!trusted) return false;
        ssl_.reset(SSL_new(ctx_.get()));
        if (!ssl_ || SSL_set_fd(ssl_.get(), socket_.fd) != 1) return false;
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_.get());
        if (hostAddress(QString::fromLatin1(host))) {
            if (X509_VERIFY_PARAM_set1_ip_asc(param, host.constData()) != 1) return false;
        } else {
            // The name only from the certificate's DNS names, never from its subject's CN.
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
            if (X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size())) != 1 ||
                SSL_set_tlsext_host_name(ssl_.get(), host.constData()) != 1)
                return false;
        }
        for (;;) {
            if (SSL_connect(ssl_.get()) == 1) return SSL_get_verify_result(ssl_.get()) == X509_V_OK;
            if (!waitAfter(SSL_get_error(ssl_.get(), 0))) return false;
        }
    }

    // After a TLS call that did not complete: waits for what it wants; false for any other outcome.
    bool waitAfter(int sslError)
    {
        if (sslError == SSL_ERROR_WANT_READ) return waitFor(socket_.fd, POLLIN, deadline_, cancelFd_);
        if (sslError == SSL_ERROR_WANT_WRITE) return waitFor(socket_.fd, POLLOUT, deadline_, cancelFd_);
        return false;
    }

    Deadline deadline_;
    int cancelFd_;
    Fd socket_;
    std::unique_ptr<SSL_CTX, SslFree> ctx_;
    std::unique_ptr<SSL, SslFree> ssl_;  // freed before the context and the socket
};

QByteArray requestOf(const HttpGet& r, const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    QByteArray text = "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : r.headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

struct Head {
    int status = 0;
    std::optional<qsizetype> length;
    QByteArray location;
};

// The status line and the two headers used; none when the head is not HTTP.
std::optional<Head> parseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray status = lines.front().trimmed();
    // "HTTP/1.x nnn reason"
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ') return std::nullopt;
    bool ok = false;
    Head h;
    h.status = status.mid(9, 3).toInt(&ok);
    if (!ok || h.status < 100) return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qsizetype n = value.toLongLong(&ok);
            if (!ok || n < 0 || (h.length && *h.length != n)) return std::nullopt;
            h.length = n;
        } else if (name == "location") {
            h.location = value;
        }
    }
    return h;
}

// One request and its answer, without redirects.
HttpAnswer fetch(const HttpGet& r, const QUrl& url, const Deadline& deadline, int cancelFd, QByteArray* location)
{
    HttpAnswer answer;
    Connection c(deadline, cancelFd);
    if (!c.open(r, url) || !c.writeAll(requestOf(r, url))) return answer;
    QByteArray data;
    std::optional<Head> head;
    qsizetype bodyAt = -1;
    char chunk[4096];
    for (;;) {
        if (head && head->length && data.size() - bodyAt >= *head->length) break;
        const ssize_t n = c.readSome(chunk, sizeof chunk);
        if (n < 0) return answer;
        if (n == 0) break;
        data.append(chunk, n);
        if (data.size() > kMaxAnswer) return answer;
        if (!head) {
            // Lines end in CR LF; a server ending them in LF alone is read too, as before.
            const qsizetype crlf = data.indexOf("\r\n\r\n"), lf = data.indexOf("\n\n");
            if (crlf < 0 && lf < 0) continue;
            const bool byLf = lf >= 0 && (crlf < 0 || lf < crlf);
            const qsizetype end = byLf ? lf : crlf;
            head = parseHead(data.left(end));
            if (!head) return answer;
            bodyAt = end + (byLf ? 2 : 4);
        }
    }
    if (!head) return answer;
    answer.status = head->status;
    answer.body = data.mid(bodyAt);
    if (head->length) {
        if (answer.body.size() < *head->length) return answer;  // cut short
        answer.body.truncate(*head->length);
    }
    answer.ok = answer.status >= 200 && answer.status < 300;
    *location = head->location;
    return answer;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpAnswer httpGet(const HttpGet& request, int cancelFd)
{
    const Deadline deadline{Clock::now() + std::chrono::milliseconds(request.timeoutMs)};
    QUrl url = request.url;
    for (int redirects = 0;; ++redirects) {
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
        QByteArray location;
        HttpAnswer answer = fetch(request, url, deadline, cancelFd, &location);
        if (!isRedirect(answer.status) || location.isEmpty()) return answer;
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        // Never from an encrypted address to a plain one.
        if (redirects == kMaxRedirects || !next.isValid() ||
            (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")))
            return {false, answer.status, {}};
        url = next;
    }
}

HttpClient::HttpClient(QObject* parent) : QObject(parent), cancelFd_(::eventfd(0, EFD_CLOEXEC)) {}

HttpClient::~HttpClient()
{
    // Every wait of a request also watches the cancel, the wait for a name look-up too (the look-up's
    // thread is left to end alone): the joins return at once.
    if (cancelFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(cancelFd_, &one, sizeof one);
    }
    for (std::thread& t : running_) t.join();
    if (cancelFd_ >= 0) ::close(cancelFd_);
}

void HttpClient::get(HttpGet request, std::function<void(const HttpAnswer&)> done)
{
    running_.emplace_back();
    const auto self = std::prev(running_.end());
    *self = std::thread([this, self, request = std::move(request), done = std::move(done)]() mutable {
        // TLS writes through write(): a server that has gone must not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        HttpAnswer answer = httpGet(request, cancelFd_);
        // Queued: runs in the client's thread, and not at all once the client is gone.
        QMetaObject::invokeMethod(this, [this, self, answer = std::move(answer), done = std::move(done)] {
            self->join();
            running_.erase(self);
            done(answer);
        }, Qt::QueuedConnection);
    });
}

} // namespace platform
