#pragma once
#include "platform/ui.h"

namespace platform {

// The real service: QMessageBox and QFileDialog, modal over the active window.
class WidgetUi : public Ui {
public:
    void message(BoxIcon icon, const QString& text, const QString& title = {}) override;
    Answer ask(BoxIcon icon, const QString& text, bool withCancel, const QString& title = {}) override;
    QString openFile(const FileDialogRequest& request) override;
    QString saveFile(const FileDialogRequest& request) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
};

} // namespace platform
