#pragma once
// The "PROFINET XML" step: the file-name dialog and the step handler the main window calls.
#include "state/app_state.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace descriptions {

class TFProfinetFileName : public QDialog {
    Q_OBJECT
public:
    explicit TFProfinetFileName(state::AppState& state, QWidget* parent = nullptr);

    void FormCreate();
    void Btn_OK_Click();
    void Set_Lang();

    state::AppState& state;
    QString Name_File_XML;  // the composed name, valid after OK

    QFrame* P_Title;
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* L_Select_Name;
    QLabel* L_FixPart_1;
    QLabel* L_UsedPart;
    QLabel* L_FixPart_2;
    QLabel* L_XML_Fix1;
    QLineEdit* E_XML_User;
    QLabel* L_XML_Fix2;
    QFrame* P_Button;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one dialog of the step, created on first use; it keeps the user part typed last time.
// The main window's Change_Language calls Set_Lang on it.
TFProfinetFileName& FProfinetFileName(state::AppState& state);

// Shows the dialog; on OK saves the GSDML file under the composed name.
void PROFINET_XML(state::AppState& state);
void PROFINET_XML(state::AppState& state, TFProfinetFileName& dialog);

} // namespace descriptions
