/*
 * Opens a URL through the desktop's handler, returning Qt's success flag.
 */
#include "platform/process.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool openWebPage(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace platform
