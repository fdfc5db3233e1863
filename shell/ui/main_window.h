#pragma once
// The wizard window: header, one button per step of the product, project frame, link, separator.
// Every button goes to Btn_SNMP_MIB_Click, which refuses project steps without a project and then
// runs the step's action from a table; a step whose window is not registered does nothing.
#include "platform/ui.h"
#include "shell/main_layout.h"
#include "shell/update_schedule.h"
#include "state/app_state.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;

namespace shell {

// A dialog the main window makes the first time it is needed, with what Change_Language calls for
// it (nothing for a dialog that keeps its first texts).
struct FormWindow {
    QDialog* dialog = nullptr;
    std::function<void()> setLang;
};
using FormMaker = std::function<FormWindow()>;

class TFMekanoreFirmWare : public QWidget {
    Q_OBJECT
public:
    // Runs the whole creation sequence for `productIndex`, with MASTER, PROJECTS, LANGUAGE and
    // Mekanor.xml beside `exeFolder`.
    TFMekanoreFirmWare(int productIndex, const QString& exeFolder, platform::Ui& ui, QWidget* parent = nullptr);
    ~TFMekanoreFirmWare() override;

    state::AppState& state() { return *state_; }
    const MainLayout& layout() const { return layout_; }

    // Registration of the other windows. A registered dialog is what its step shows modally (see
    // stepForm); `setLang` is what Change_Language calls for it, in the fixed relabelling order.
    void setForm(Form form, QDialog* dialog, std::function<void()> setLang = {});
    // The same for a dialog made when first needed and then kept. It is made with the texts every
    // window took at start-up and then relabelled by its setLang when the language changed since, so
    // it shows what it would have shown had it been made at start-up.
    void setForm(Form form, FormMaker make);
    // The registered dialog, made now when it was not yet; null when none is registered.
    QDialog* form(Form form);
    // The dialog when it has been made, without making it.
    QDialog* madeForm(Form form) const { return forms_[size_t(form)]; }
    // Replaces a step's action, for the steps that do more than show one dialog (Update Device,
    // PROFINET XML, PROFIBUS GSD, SNMP MIB). The project check still runs before it.
    void setStepAction(Step step, std::function<void()> action);
    bool hasStepAction(Step step) const;
    // The scan window of the Scan & Decode step, given its three fields.
    void setScanWindow(std::function<void(int XML_Code_Dev, const QString& FileName_MBus, int Form_Type)> show)
    {
        showScan_ = std::move(show);
    }
    // Timer_UpdateTimer's version check, which reports whether a newer version exists; without one
    // the timer only re-arms itself.
    using UpdateCheck = std::function<void(std::function<void(bool newer)> done)>;
    void setUpdateCheck(UpdateCheck check) { updateCheck_ = std::move(check); }

    // Window events and handlers.
    void FormShow();
    void FormClose();
    void Btn_SNMP_MIB_Click(QObject* Sender);
    void click(Step step);  // the same, by step
    void Create_New_Project();
    void Open_Project();
    void PROFINET_XML();
    void Update_Device();
    bool Save_Setting();  // false after a failed write, which was reported
    void Set_Files() { state_->Set_Files(); }
    int Select_Type();
    int Select_Map_SNMP();
    void L_VelmorClick();
    void Timer_UpdateTimer();
    void LL_UpdateLinkClick(const QString& link);
    void Set_Lang();
    void Change_Language();
    void Set_Project_Labels();

    // The page the link label opens; empty when it has none.
    QString linkTarget() const;

    // Controls, for the windows that read them and for tests.
    QPushButton* button(Step step) const { return buttons_[size_t(step)]; }
    QLabel* stepLabel(int row) const { return stepLabels_[size_t(row - 1)]; }
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Begin = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QLabel* L_Velmor = nullptr;
    QLabel* LL_Update = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QTimer Timer_Update;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void applyLayout();
    void createFolders();
    void loadLanguage();
    void updateTimer();
    void checkVersion(std::function<void()> ended);
    void runSnmpGating();
    void setSnmpSteps(bool enabled);
    void defaultAction(Step step);
    void showForm(Form form);
    void showOptions();
    void scanDecode();
    void makeForm(Form form);

    std::unique_ptr<state::AppState> state_;
    MainLayout layout_;
    std::array<QPushButton*, kStepCount> buttons_{};
    std::array<QLabel*, kMaxRows> stepLabels_{};
    std::array<QDialog*, kFormCount> forms_{};
    std::array<std::function<void()>, kFormCount> setLang_{};
    std::array<FormMaker, kFormCount> makers_{};
    std::optional<state::LangStrings> startUpTexts_;  // taken at the end of start-up
    int making_ = 0;  // dialogs being made, counting those one dialog's maker makes
    bool languageChanged_ = false;
    std::array<std::function<void()>, kStepCount> actions_{};
    std::function<void(int, const QString&, int)> showScan_;
    UpdateCheck updateCheck_;
    QtScheduler updateTimer_{Timer_Update};
    UpdateSchedule schedule_;
    bool shown_ = false;
};

} // namespace shell
