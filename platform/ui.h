#pragma once
// Every message box and file dialog goes through this service, so tests answer them and nothing
// blocks offscreen.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QWidget;

namespace platform {

enum class Answer { Ok, Yes, No, Cancel };
enum class BoxIcon { Error, Warning, Information, Question };

struct FileDialogRequest {
    QString caption;
    QString folder;       // starting folder
    QString fileName;     // proposed name
    QString filter;       // in the form "Text (*.ext)|*.ext", several joined by "|"
    QString defaultExt;   // "*.ext" or "ext"
    bool overwritePrompt = false;
};

class Ui {
public:
    virtual ~Ui() = default;
    virtual void message(BoxIcon icon, const QString& text, const QString& title = {}) = 0;
    // Yes/No or Yes/No/Cancel boxes.
    virtual Answer ask(BoxIcon icon, const QString& text, bool withCancel, const QString& title = {}) = 0;
    // Empty result: the user cancelled.
    virtual QString openFile(const FileDialogRequest& request) = 0;
    virtual QString saveFile(const FileDialogRequest& request) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;

    void error(const QString& text) { message(BoxIcon::Error, text); }
    void warning(const QString& text) { message(BoxIcon::Warning, text); }
    void information(const QString& text) { message(BoxIcon::Information, text); }
    bool yesNo(const QString& text, BoxIcon icon = BoxIcon::Question) { return ask(icon, text, false) == Answer::Yes; }
    Answer yesNoCancel(const QString& text, BoxIcon icon = BoxIcon::Question) { return ask(icon, text, true); }
};

// Runs a handler; an exception escaping it becomes the error box instead of ending the program.
template <class F>
void guarded(Ui& ui, F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ui.error(QString::fromUtf8(e.what()));
    } catch (...) {
        ui.error(QStringLiteral("Unexpected error"));
    }
}

// Turns a filter "Text (*.a)|*.a|Other (*.b)|*.b" into Qt's "Text (*.a);;Other (*.b)".
QString qtFilter(const QString& filter);
// The name a save dialog returns: a default extension ("*.ext" or "ext") is added to a name without one.
QString withDefaultExtension(QString fileName, const QString& defaultExt);

} // namespace platform
