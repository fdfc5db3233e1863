#pragma once
// The options dialog: the language (six flags per page), internet access and the new-version
// check, the advanced device functions, and two table-editing options. A picked language is loaded
// and applied at once and stays loaded; only OK makes it the language of the settings.
#include "shell/version_check.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace state {
class AppState;
}

namespace shell {

class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    // `changeLanguage` relabels every window (the main window's Change_Language); `versionBase` is
    // the version page the check asks.
    TFSoftOptions(state::AppState& state, std::function<void()> changeLanguage, QWidget* parent = nullptr,
                  const QString& versionBase = versionCheckBase());

    // The dialog the Advanced Functions button shows; none: the button does nothing.
    void setAdvanceFunctions(QDialog* dialog) { advanceFunctions_ = dialog; }

    void FormShow();
    void Set_Lang();
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(QObject* Sender);
    void LangClick(int position);  // 1 to 6
    void Update_CheckBox();
    void Btn_Check_UpdateClick();
    void Btn_Advance_FunctionsClick();
    void Btn_OKClick();
    // The version check shared with the main window's timer.
    void Check_Version(std::function<void(bool newer)> done) { versionCheck_.Check_Version(std::move(done)); }

    int Show_Page = 1;
    QStringList SL_Languages;
    QString Language_In_Use;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QWidget* TS_AdvanceFunctions = nullptr;
    QWidget* TS_Soft_Settings = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    std::array<QLabel*, 6> I_L{};
    std::array<QLabel*, 6> L_L{};
    QLabel* L_Page_Lang = nullptr;
    QPushButton* Btn_Prev = nullptr;
    QPushButton* Btn_Next = nullptr;
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    QLabel* LL_Check_Update = nullptr;
    QPushButton* Btn_Advance_Functions = nullptr;
    QCheckBox* CB_Soft_Set_Jump_Table = nullptr;
    QCheckBox* CB_DoubleClick_Auto_Size = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLanguageTab();
    void createConnectionTab();
    void createOtherTabs();
    int pages() const;
    void applyLanguage(const QString& listedFile);

    state::AppState& state_;
    std::function<void()> changeLanguage_;
    VersionCheck versionCheck_;
    QDialog* advanceFunctions_ = nullptr;
    int checkRun_ = 0;  // an answer of an earlier opening or click is dropped
};

} // namespace shell
