/*
 * Answers the program's message and file requests with Qt's modal dialogs, so each call blocks
 * until the user has closed the dialog. Requests are translated on the way in (icon, start path,
 * filter) and results on the way out (button to Answer, extension added to a saved name). No state
 * is kept between calls.
 */
#include "platform/widget_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {
QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void WidgetUi::message(BoxIcon icon, const QString& text, const QString& title)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

Answer WidgetUi::ask(BoxIcon icon, const QString& text, bool withCancel, const QString& title)
{
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, text, buttons,
                    QApplication::activeWindow());
    // Yes and No are matched by name; a result that is neither counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString WidgetUi::openFile(const FileDialogRequest& r)
{
    QString start = r.folder;
    // Folder "/p" and name "a.txt" start the dialog at "/p/a.txt"; a name without a folder is used
    // alone, so no leading "/" turns it into a root path.
    if (!r.fileName.isEmpty()) start = r.folder.isEmpty() ? r.fileName : r.folder + u'/' + r.fileName;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), r.caption, start, qtFilter(r.filter));
}

QString WidgetUi::saveFile(const FileDialogRequest& r)
{
    QString start = r.folder;
    if (!r.fileName.isEmpty()) start = r.folder.isEmpty() ? r.fileName : r.folder + u'/' + r.fileName;
    QFileDialog::Options options;
    // Qt asks before overwriting by default, so the option is needed to switch the question off.
    if (!r.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
    const QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), r.caption, start,
                                                      qtFilter(r.filter), nullptr, options);
    return withDefaultExtension(name, r.defaultExt);
}

QString WidgetUi::chooseFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}

} // namespace platform
