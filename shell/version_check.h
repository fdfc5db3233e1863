#pragma once
// The new-version check: asks the maker's version page about the product's software code and
// compares the "VER. d.ddd" answer with the product's version. Asynchronous, never blocking a window.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {
class HttpClient;
}

namespace shell {

// What the check asks about and where its link points.
struct VersionQuery {
    QString code;       // the software code sent as "nomesw"
    QString version;    // the version compared with the answer
    QString linkCode;   // the download page's fragment
};

// A product asks about its own code and version and links its device code; a row that names another
// product for the check (the OEM editions) asks and links as that product.
VersionQuery versionQuery(int productIndex);

// The version number of "VER. 1.115" or "1.115": first, third, fourth and fifth character of the
// text after the first blank; -1 when it does not convert.
int Conv_Version(const QString& Ver_str);

// Whether a server answer names a version newer than `localVersion`; a bad or empty answer is not.
bool isNewerVersion(const QString& answer, const QString& localVersion);

// The build's addresses: the version page up to and including "?nomesw=", and the download page.
QString versionCheckBase();
QString downloadPageBase();

QUrl versionCheckUrl(const QString& base, const QString& code);
// The download page at the product's fragment, where the new-version links point.
QString downloadLink(int productIndex);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 20000;

    // `trustAnchors`: PEM certificates an https server must chain to in place of the system's store.
    explicit VersionCheck(int productIndex, QString base = versionCheckBase(), QObject* parent = nullptr,
                          QString trustAnchors = {});
    ~VersionCheck() override;

    // Runs one request; `done` gets whether the server reports a newer version. Any failure of the
    // request (no connection, an error status, an untrusted server, the time-out) is "not newer". The
    // request runs in a thread of its own; `done` is called in this object's thread.
    void Check_Version(std::function<void(bool newer)> done);

private:
    VersionQuery query_;
    QString base_;
    QString trustAnchors_;
    platform::HttpClient* http_ = nullptr;
};

} // namespace shell
