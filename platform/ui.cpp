/*
 * Text helpers for the file dialogs, rewriting a filter list for Qt and completing a file name
 * without a suffix.
 */
#include "platform/ui.h"

#include <QFileInfo>

namespace platform {

QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts go in pairs, so an odd last one is dropped; "Text (*.a)|*.a;*.b" gives "Text (*.a
    // *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt filters by the patterns in the description's parentheses, so they must be the real ones.
        QString name = parts[i];
        const qsizetype paren = name.lastIndexOf(u'(');
        if (paren >= 0) name = name.left(paren).trimmed();
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QString withDefaultExtension(QString fileName, const QString& defaultExt)
{
    QString ext = defaultExt;
    if (ext.startsWith(u'*')) ext.remove(0, 1);
    if (!ext.isEmpty() && !ext.startsWith(u'.')) ext.prepend(u'.');
    // An empty name stays empty, so a cancelled dialog is still seen as cancelled.
    if (!fileName.isEmpty() && !ext.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) fileName += ext;
    return fileName;
}

} // namespace platform
