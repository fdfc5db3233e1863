#pragma once
// The New Configuration dialog: a name, checked, becomes a folder under PROJECTS and the open project.
#include "shell/ui/project_dialog.h"

class QLineEdit;

namespace shell {

class TFNew_Project : public ProjectDialog {
    Q_OBJECT
public:
    TFNew_Project(state::AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Btn_OKClick();
    void Set_Lang();

    QLineEdit* E_New_Proj = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace shell
