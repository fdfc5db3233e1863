#pragma once
// What the new-project and open-project dialogs share: the code title, a description, a caption
// above the input, OK and Cancel at the bottom right.
#include <QDialog>
#include <QSize>

class QLabel;
class QPushButton;

namespace state {
class AppState;
}

namespace shell {

class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    ProjectDialog(state::AppState& state, const char* name, int codePointSize, QSize client, QWidget* parent);
    // Title, description, caption, OK and Cancel from five consecutive message-table slots.
    void setTextsFrom(int firstSlot);

    state::AppState& state_;
};

} // namespace shell
