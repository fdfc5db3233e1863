/*
 * Asks a version page over HTTP whether a newer release exists, and builds the link to the
 * download page. A product index becomes a VersionQuery once, in the constructor; each
 * Check_Version then sends its code, turns the answer and the stored version into integers and
 * passes one bool to the callback. A failed request and an unreadable answer both end as false, so
 * the callback cannot tell them from being up to date.
 */
#include "shell/version_check.h"

#include "common/text.h"
#include "products/products.h"

#include "platform/http_get.h"

namespace shell {

VersionQuery versionQuery(int productIndex)
{
    const products::ProductRow& own = products::product(productIndex);
    // A negative versionCheckAs means the product's own row. The redirection is one step deep: the
    // versionCheckAs of the row it names is not followed.
    const products::ProductRow& p = own.versionCheckAs < 0 ? own : products::product(own.versionCheckAs);
    return {QString::fromUtf8(p.SW_Code), QString::fromUtf8(p.SW_Version), QString::fromUtf8(p.Device_Code)};
}

int Conv_Version(const QString& Ver_str)
{
    const qsizetype blank = Ver_str.indexOf(QLatin1Char(' '));
    const QString t = common::trim(Ver_str.mid(blank + 1));
    if (t.size() < 5) return -1;
    // The separator t[1] is skipped unchecked and anything past the fifth character is ignored:
    // "VER. 1.115" gives 1115, and so does "1.1157".
    const QString digits = QString(t[0]) + t.mid(2, 3);
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    return digits.toInt();
}

bool isNewerVersion(const QString& answer, const QString& localVersion)
{
    const QString a = common::trim(common::upperAZ(answer));
    if (a.isEmpty() || a == QLatin1String("VER. 0.000")) return false;
    const int local = Conv_Version(localVersion);
    // Trimmed first, because a leading blank would count as the first blank and leave "VER." at
    // the start of the number.
    const int remote = Conv_Version(common::trim(answer));
    return local != -1 && remote != -1 && remote > local;
}

QString versionCheckBase()
{
    return QStringLiteral(MEKANOR_VERSION_CHECK_URL);
}

QString downloadPageBase()
{
    return QStringLiteral(MEKANOR_DOWNLOAD_PAGE_URL);
}

QUrl versionCheckUrl(const QString& base, const QString& code)
{
    // An OEM code may hold blanks; the query is sent encoded.
    return QUrl(base + QString::fromLatin1(QUrl::toPercentEncoding(code)), QUrl::StrictMode);
}

QString downloadLink(int productIndex)
{
    return downloadPageBase() + QLatin1Char('#') + versionQuery(productIndex).linkCode;
}

VersionCheck::VersionCheck(int productIndex, QString base, QObject* parent, QString trustAnchors)
    : QObject(parent), query_(versionQuery(productIndex)), base_(std::move(base)), trustAnchors_(std::move(trustAnchors))
{
}

VersionCheck::~VersionCheck() = default;

void VersionCheck::Check_Version(std::function<void(bool newer)> done)
{
    platform::HttpGet request{
        .url = versionCheckUrl(base_, query_.code),
        .headers = {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                    {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}},
        .timeoutMs = kTransferTimeoutMs,
        .trustAnchors = trustAnchors_,
    };
    // Made on the first check: a program that never checks starts no thread for it.
    if (!http_) http_ = new platform::HttpClient(this);
    http_->get(std::move(request), [this, done = std::move(done)](const platform::HttpAnswer& answer) {
        done(answer.ok && isNewerVersion(QString::fromLatin1(answer.body), query_.version));
    });
}

} // namespace shell
