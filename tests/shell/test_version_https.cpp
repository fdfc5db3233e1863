// The version check over https and the request it sends, against a loopback server with a throwaway
// key and self-signed certificate made here; the client trusts only the anchor it is given.
#include "platform/http_get.h"
#include "shell/version_check.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A key and a self-signed certificate for `altNames` ("IP:127.0.0.1", "DNS:localhost"; none: no such
// extension) with the subject's CN `cn`, written as PEM.
struct Identity {
    QString certFile, keyFile;
    Identity(const QTemporaryDir& dir, const QString& name, const char* altNames, const char* cn = "version test")
        : certFile(dir.filePath(name + ".crt")), keyFile(dir.filePath(name + ".key"))
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The version field counts from zero, so 2 means X.509 version 3, the one that allows
        // extensions such as the alternative names below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago to an hour ahead, so a test run never meets a certificate that
        // has not started or has just expired.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key);
        X509_NAME* subject = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        // Issuer and subject are the same, which makes the certificate self-signed and lets its
        // own file serve as the client's trust anchor.
        X509_set_issuer_name(x, subject);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The certificate is both issuer and subject in this context as well, matching the
        // self-signed form.
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        if (altNames) {
            X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, altNames);
            X509_add_ext(x, san, -1);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_EXTENSION_free(san);
        }
        // Signing comes after every field is set, because the signature covers them all; a later
        // change would make it invalid.
        X509_sign(x, key, EVP_sha256());
        // Both files are closed before the constructor returns, so a server or client made
        // afterwards reads them whole. They last as long as the caller's temporary folder.
        FILE* c = std::fopen(certFile.toLocal8Bit().constData(), "w");
        PEM_write_X509(c, x);
        std::fclose(c);
        FILE* k = std::fopen(keyFile.toLocal8Bit().constData(), "w");
        PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(k);
        X509_free(x);
        EVP_PKEY_free(key);
    }
};

// A TCP socket listening on a free loopback port.
int loopbackListener(uint16_t* port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at zero, so the system picks a free one, and getsockname below reads back
    // which. Tests running side by side then do not collide.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    *port = ntohs(a.sin_port);
    // The caller owns the socket and closes it. As it is already listening, the system completes
    // connections to it even before anyone accepts them.
    return s;
}

// Serves `answers` on loopback, one connection each, plain or over TLS with `identity`; records each
// request and the server name the client asked for. Every wait is bounded. Without `closeNotify` a TLS
// answer ends with the connection alone, as an attacker cutting it would leave it.
class OneShotServer {
public:
    OneShotServer(std::vector<QByteArray> answers, const Identity* identity = nullptr, bool closeNotify = true)
        : answers_(std::move(answers)), closeNotify_(closeNotify)
    {
        // Listening starts before the thread does, so `port` is set and clients can connect as
        // soon as the constructor returns.
        listener_ = loopbackListener(&port);
        if (identity) {
            ctx_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ctx_, identity->certFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ctx_, identity->keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
        }
        // Started last, because serve() uses the listener and the TLS context from its first step.
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer()
    {
        // The thread must have ended before its socket and context are released. For a plain
        // server the context is null, which SSL_CTX_free accepts.
        finish();
        ::close(listener_);
        SSL_CTX_free(ctx_);
    }
    // Waits for the server to end (every answer given or refused) and returns the requests it read.
    const std::vector<QByteArray>& finish()
    {
        // Joining makes it sound to read the requests without a lock, since the thread no longer
        // writes them. The joinable() test allows repeated calls, including the one from the
        // destructor.
        if (thread_.joinable()) thread_.join();
        return requests_;
    }
    QByteArray serverName()
    {
        finish();
        return serverName_;
    }

    uint16_t port = 0;

private:
    // Each answer uses up one connection, even when the TLS handshake fails. If no client comes
    // within five seconds the thread ends, leaving the remaining answers unserved.
    void serve()
    {
        for (const QByteArray& answer : answers_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) return;
            const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Five seconds for each receive and send, so a client that connects and then falls
            // silent cannot hold up finish() for good.
            const timeval bound{5, 0};
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
            SSL* ssl = nullptr;
            if (ctx_) {
                ssl = SSL_new(ctx_);
                SSL_set_fd(ssl, s);
                const bool accepted = SSL_accept(ssl) == 1;
                // Read before looking at the handshake's result, so the name is recorded even when
                // the client goes on to refuse the certificate.
                if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) serverName_ = name;
                if (!accepted) {
                    SSL_free(std::exchange(ssl, nullptr));
                    ::close(s);
                    continue;  // the client refused the server; it does not ask again
                }
            }
            QByteArray request;
            char chunk[1024];
            // The requests are GETs without a body, so the empty line ends them. They may arrive
            // in several pieces, hence the loop.
            while (!request.contains("\r\n\r\n")) {
                const int n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : int(::recv(s, chunk, sizeof chunk, 0));
                // A closed connection, an error or a timeout stops the reading; whatever had
                // arrived by then is still recorded as a request.
                if (n <= 0) break;
                request.append(chunk, n);
            }
            requests_.push_back(request);
            if (ssl) {
                SSL_write(ssl, answer.constData(), int(answer.size()));
                // Sends the TLS close notice, which tells the client that the data ended on
                // purpose. A single call does not wait for the client's own notice.
                if (closeNotify_) SSL_shutdown(ssl);
                SSL_free(ssl);
            } else {
                ::send(s, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            ::close(s);
        }
    }

    std::vector<QByteArray> answers_;
    bool closeNotify_;
    std::vector<QByteArray> requests_;
    QByteArray serverName_;
    int listener_ = -1;
    SSL_CTX* ctx_ = nullptr;
    std::thread thread_;
};

// A complete answer whose stated length matches its body: "VER. 1.116" gives a Content-Length of
// 10.
QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Runs one check for product 0 and waits at most 15 seconds; nullopt means that the callback never
// came. An empty `anchors` leaves the decision to the system's store.
std::optional<bool> check(const QString& base, const QString& anchors)
{
    shell::VersionCheck versions(0, base, nullptr, anchors);
    std::optional<bool> result;
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    versions.Check_Version([&](bool newer) {
        result = newer;
        loop.quit();
    });
    if (!result) loop.exec();
    return result;
}

// Ends in "nomesw=" because the check appends the product's code to its base.
QString base(const char* host, uint16_t port)
{
    return QStringLiteral("https://%1:%2/home/download/GetversionSW.asp?nomesw=").arg(QLatin1String(host)).arg(port);
}

// Each refused case lacks one thing: the anchor does not match, the certificate names another
// host, or the name stands only in the subject's CN. The accepted cases show that the same set-up
// works when both trust and name fit.
TEST(VersionCheckHttps, TrustsOnlyItsAnchorAndTheNamedHost)
{
    QTemporaryDir dir;
    const Identity forAddress(dir, "address", "IP:127.0.0.1");
    const Identity forOtherAddress(dir, "other-address", "IP:127.0.0.2");
    const Identity forLocalhost(dir, "localhost", "DNS:localhost");
    const Identity forOtherName(dir, "other-name", "DNS:other.invalid");
    const Identity forCnOnly(dir, "cn-only", nullptr, "localhost");
    const struct {
        const char* what;
        // Refers to the identities above, which must stay alive for as long as the table and the
        // servers use them.
        const Identity& served;
        const Identity* trusted;  // none: the system's store
        const char* host;
        bool newer;
    } cases[] = {
        {"trusted address", forAddress, &forAddress, "127.0.0.1", true},
        {"untrusted certificate", forAddress, &forOtherAddress, "127.0.0.1", false},
        {"not in the system's store", forAddress, nullptr, "127.0.0.1", false},
        {"certificate of another address", forOtherAddress, &forOtherAddress, "127.0.0.1", false},
        {"trusted name", forLocalhost, &forLocalhost, "localhost", true},
        {"certificate of another name", forOtherName, &forOtherName, "localhost", false},
        {"name only in the subject's CN", forCnOnly, &forCnOnly, "localhost", false},
    };
    for (const auto& c : cases) {
        OneShotServer server({ok("VER. 1.116")}, &c.served);
        // The server offers 1.116 against product 0's 1.115, so true means the answer got through.
        // A refused connection must be reported as false, not left without a callback.
        EXPECT_EQ(check(base(c.host, server.port), c.trusted ? c.trusted->certFile : QString()), std::optional<bool>(c.newer)) << c.what;
        // A refused handshake ends before any request is read, so zero requests shows that the
        // client stopped there and sent nothing.
        EXPECT_EQ(server.finish().size(), c.newer ? 1u : 0u) << c.what;
        // Only a host name is sent as the TLS server name; a literal IP address is not, so those
        // cases have nothing to compare.
        if (QByteArray(c.host) == "localhost") {
            EXPECT_EQ(server.serverName(), "localhost") << c.what;
        }
    }
}

TEST(VersionCheckHttps, RequestIsAnHttp10GetWithTheClientsHeaders)
{
    QTemporaryDir dir;
    const Identity id(dir, "address", "IP:127.0.0.1");
    OneShotServer server({ok("VER. 1.115")}, &id);
    EXPECT_EQ(check(base("127.0.0.1", server.port), id.certFile), std::optional<bool>(false));
    // Must hold before the first request is indexed below, hence ASSERT rather than EXPECT.
    ASSERT_EQ(server.finish().size(), 1u);
    EXPECT_EQ(server.finish()[0], "GET /home/download/GetversionSW.asp?nomesw=GS48811 HTTP/1.0\r\n"
                                  "Host: 127.0.0.1:" + QByteArray::number(server.port) + "\r\n"
                                  "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                                  "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
}

TEST(VersionCheckHttps, DestroyedDuringARequestEndsItAndCallsNothing)
{
    // A server that takes the connection and never answers.
    uint16_t port = 0;
    // Nobody accepts on this socket, yet the system completes the connection, so the request stays
    // open with no reply.
    const int listener = loopbackListener(&port);
    bool called = false;
    {
        shell::VersionCheck versions(0, QStringLiteral("http://127.0.0.1:%1/v.asp?nomesw=").arg(port));
        versions.Check_Version([&](bool) { called = true; });
    }
    // Gives any callback still queued the chance to run, so that a late call would be caught by
    // the check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    ::close(listener);
}

platform::HttpAnswer get(const char* scheme, uint16_t port, const QString& anchors = {})
{
    return platform::httpGet({.url = QUrl(QStringLiteral("%1://127.0.0.1:%2/v.asp").arg(QLatin1String(scheme)).arg(port)),
                              .timeoutMs = 10000, .trustAnchors = anchors});
}

TEST(HttpGet, AnswersOfTheServer)
{
    // The rows cover both ways a body can end, by length or by the close, and answers to be
    // rejected. With a length given, "tail" after the tenth byte is dropped; a stated length of 20
    // with only 10 bytes received is a failure, not a short body.
    const struct {
        const char* what;
        QByteArray answer;
        bool ok;
        QByteArray body;
    } cases[] = {
        {"body by its length", ok("VER. 1.116") + "tail", true, "VER. 1.116"},
        {"body until the close", "HTTP/1.0 200 OK\r\n\r\nVER. 1.117", true, "VER. 1.117"},
        {"lines ending in LF", "HTTP/1.0 200 OK\nContent-Length: 10\n\nVER. 1.118", true, "VER. 1.118"},
        {"error status", "HTTP/1.0 404 Not Found\r\nContent-Length: 10\r\n\r\nVER. 9.999", false, {}},
        {"body cut short", "HTTP/1.0 200 OK\r\nContent-Length: 20\r\n\r\nVER. 1.116", false, {}},
        {"not HTTP", "VER. 1.116", false, {}},
    };
    for (const auto& c : cases) {
        OneShotServer server({c.answer});
        const platform::HttpAnswer a = get("http", server.port);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(a.body, c.body) << c.what;
        }
    }
}

// Without a length, a connection cut early looks like a normal end: "VER. 9.99" could be the start
// of "VER. 9.999". Over TLS only the close notice tells them apart, whereas a stated length can be
// checked by counting.
TEST(HttpGet, TlsBodyUntilTheCloseNeedsACloseNotice)
{
    QTemporaryDir dir;
    const Identity id(dir, "address", "IP:127.0.0.1");
    const struct {
        const char* what;
        QByteArray answer;
        bool closeNotify;
        bool ok;
    } cases[] = {
        {"until the close, with a close notice", "HTTP/1.0 200 OK\r\n\r\nVER. 9.999", true, true},
        {"until the close, cut without one", "HTTP/1.0 200 OK\r\n\r\nVER. 9.99", false, false},
        {"by its length, without one", ok("VER. 9.999"), false, true},
    };
    for (const auto& c : cases) {
        OneShotServer server({c.answer}, &id, c.closeNotify);
        const platform::HttpAnswer a = get("https", server.port, id.certFile);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(a.body, "VER. 9.999") << c.what;
        }
    }
}

// A name look-up that hangs until it is let go (or 10 s have passed), and tells when it started and
// whether it has ended. The client's threads keep copies of its state.
class HangingLookUp {
public:
    // Only wakes the look-up and does not wait for it. The shared state lives on until the last
    // thread holding a copy is done.
    ~HangingLookUp()
    {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    platform::Resolver resolver() const
    {
        // Captures the shared pointer by value, not `this`, because the look-up may still be
        // running after this object is gone.
        return [state = state_](const QByteArray&, int) {
            std::unique_lock lock(state->mutex);
            state->started = true;
            state->changed.notify_all();
            // The lock is given up while waiting, so started() and ended() can go on. The
            // predicate covers a release that came before the wait and wake-ups without cause.
            state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->released; });
            state->ended = true;
            return std::vector<platform::Endpoint>{};
        };
    }
    bool started() const
    {
        std::unique_lock lock(state_->mutex);
        // Returns false if the look-up has not begun within five seconds.
        return state_->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state_->started; });
    }
    bool ended() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->ended;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false, released = false, ended = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The host is never looked up for real, as the request carries its own resolver.
platform::HttpGet hangingGet(const HangingLookUp& lookUp, int timeoutMs)
{
    return {.url = QUrl(QStringLiteral("https://version.invalid/v.asp")), .timeoutMs = timeoutMs, .resolve = lookUp.resolver()};
}

TEST(HttpClient, NameLookUpEndsAtTheDeadline)
{
    // Declared before the client, so the client is destroyed while the look-up still hangs, and
    // only then is the look-up released.
    HangingLookUp lookUp;
    platform::HttpClient client;
    std::optional<platform::HttpAnswer> answer;
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // The request may take 100 ms while the look-up hangs for up to 10 s, so an answer before the
    // loop's five-second limit can only come from the deadline.
    client.get(hangingGet(lookUp, 100), [&](const platform::HttpAnswer& a) {
        answer = a;
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_FALSE(lookUp.ended());  // left behind, not waited for
}

TEST(HttpClient, DestroyedDuringANameLookUpReturnsAtOnce)
{
    HangingLookUp lookUp;
    bool called = false;
    {
        platform::HttpClient client;
        client.get(hangingGet(lookUp, 60000), [&](const platform::HttpAnswer&) { called = true; });
        // Makes sure that the client is destroyed in the middle of the look-up and not before it
        // began.
        ASSERT_TRUE(lookUp.started());
    }
    // Still unfinished, which shows that the client's destructor did not wait for the look-up's
    // ten seconds.
    EXPECT_FALSE(lookUp.ended());
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(HttpGet, FollowsRedirectsButNeverFromHttpsToHttp)
{
    // Two answers mean two connections: the redirect, then its target. The Location has no host,
    // so it is resolved against the first address and comes back to this same server.
    OneShotServer plain({"HTTP/1.0 302 Found\r\nLocation: /moved?x=1\r\n\r\n", ok("VER. 1.116")});
    const platform::HttpAnswer a = get("http", plain.port);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.body, "VER. 1.116");
    ASSERT_EQ(plain.finish().size(), 2u);
    EXPECT_TRUE(plain.finish()[1].startsWith("GET /moved?x=1 HTTP/1.0\r\n"));

    QTemporaryDir dir;
    const Identity id(dir, "address", "IP:127.0.0.1");
    OneShotServer target({ok("VER. 1.116")});
    OneShotServer secure({"HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:" + QByteArray::number(target.port) + "/\r\n\r\n"}, &id);
    EXPECT_FALSE(get("https", secure.port, id.certFile).ok);
    EXPECT_EQ(secure.finish().size(), 1u);
    // Nobody asks the plain server: let it go.
    const platform::HttpAnswer released = get("http", target.port);
    // This request spares the destructor the server's five-second wait. It succeeds only if the
    // single answer was still there, so it also shows that the redirect to plain HTTP was not
    // followed.
    EXPECT_TRUE(released.ok);
}

} // namespace
