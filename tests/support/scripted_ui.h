#pragma once
// A UI service that records every box and answers from a script, for tests.
#include "platform/ui.h"

#include <deque>
#include <vector>

namespace testing_support {

struct Shown {
    platform::BoxIcon icon;
    QString text;
    bool question = false;
};

class ScriptedUi : public platform::Ui {
public:
    std::vector<Shown> shown;                 // every box, in order
    std::deque<platform::Answer> answers;     // answers to questions; No when the script runs out
    std::deque<QString> files;                // answers to file and folder dialogs; empty = cancel
    std::vector<platform::FileDialogRequest> fileRequests;

    void message(platform::BoxIcon icon, const QString& text, const QString& title = {}) override;
    platform::Answer ask(platform::BoxIcon icon, const QString& text, bool withCancel,
                         const QString& title = {}) override;
    QString openFile(const platform::FileDialogRequest& request) override;
    QString saveFile(const platform::FileDialogRequest& request) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;

    QStringList texts() const;
    QStringList errors() const;  // texts of the error boxes
    void clear();
};

} // namespace testing_support
