/*
 * Records messages and questions in shown, and replies from the front of two queues: answers for
 * questions, files for dialogs. The save and folder dialogs go through openFile, so the three
 * kinds of dialog share one sequence of requests and replies, in call order.
 */
#include "tests/support/scripted_ui.h"

namespace testing_support {

using platform::Answer;
using platform::BoxIcon;

void ScriptedUi::message(BoxIcon icon, const QString& text, const QString&)
{
    shown.push_back({icon, text, false});
}

Answer ScriptedUi::ask(BoxIcon icon, const QString& text, bool, const QString&)
{
    shown.push_back({icon, text, true});
    // The question is recorded before this return, so a test sees it even with no answer scripted.
    if (answers.empty()) return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedUi::openFile(const platform::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (files.empty()) return {};
    // Copied out first, because pop_front destroys the element that front refers to.
    QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedUi::saveFile(const platform::FileDialogRequest& request)
{
    return openFile(request);
}

QString ScriptedUi::chooseFolder(const QString& caption, const QString& folder)
{
    return openFile({caption, folder, {}, {}, {}, false});
}

QStringList ScriptedUi::texts() const
{
    QStringList out;
    for (const Shown& s : shown) out << s.text;
    return out;
}

QStringList ScriptedUi::errors() const
{
    QStringList out;
    for (const Shown& s : shown)
        if (s.icon == BoxIcon::Error) out << s.text;
    return out;
}

void ScriptedUi::clear()
{
    shown.clear();
    answers.clear();
    files.clear();
    fileRequests.clear();
}

} // namespace testing_support
