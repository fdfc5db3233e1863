#pragma once
// The communication settings window: one form holding the controls of every product family, laid
// out for the build's product, loaded from and saved to the project's ParGen.xml.
#include "settings/pargen_model.h"
#include "state/app_state.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace settings {

// The product has a layout routine in the window, and its field box its bottom control.
bool hasLayoutRoutine(int productIndex);

class TFParGen : public QDialog {
    Q_OBJECT
public:
    explicit TFParGen(state::AppState& state, QWidget* parent = nullptr);

    struct SnmpRows;  // the SNMP version rows of one box

    // Handlers, callable directly (tests run them offscreen).
    void FormShow();
    void Btn_OK_Click();
    void Btn_Cancel_Click();
    bool Controllo_Dati();
    void Set_Lang();
    void Move_GroupBoxs();
    void Btn_GB_Collapse(const QString& box);
    void Btn_GB_Expande(const QString& box);

    // A control by its name (E_IP1, CB_EN_GAT, GB_CAN, Btn_OK, ...); nullptr when there is none.
    QWidget* control(const QString& name) const;
    template <class W>
    W* as(const QString& name) const { return qobject_cast<W*>(control(name)); }

    bool Is_Change = false;
    int Num_Modbus_Polls = 0;
    int Num_CAN_Polls = 0;

    // The control values in the model's form (edit text, "1"/"0", item index).
    QString value(const std::string& control) const;
    // The longest text the user may type into an edit field; -1 when unlimited.
    int maxLength(const QString& field) const;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Box {
        QGroupBox* box = nullptr;
        QToolButton* collapse = nullptr;
        QToolButton* expand = nullptr;
        bool visible = true;  // expanded
    };

    void FormCreate();
    void createControls();
    void connectHandlers();
    void Collapse_Expand_Creation();
    void setExpanded(const QString& box, bool expanded);
    void setValue(const std::string& control, const QString& value);
    void setMaxLength(const char* field, int n);

    void On_Change(QWidget* sender);
    void On_Click(QCheckBox* sender);
    void RB_WM_Single_Slave_MbusClick();

    int GB_PROFINET_Pos_Obj();
    int GB_PROFINET_Pos_Obj_DRK();
    int Show_SNMP_Ver3(bool visible, int startTop);
    int placeVersionRows(const SnmpRows& rows, int y);
    void placeSnmpBox();
    void adjustFieldBoxes();
    void placePort(int top);
    void placeHexOption();

    // Placement helpers.
    void place(const char* name, int left, int top, int width = -1);
    void showControl(const char* name, bool on = true);
    void row(const char* label, int labelTop, const char* field, int fieldTop, int fieldLeft);
    int bottom(const char* name) const;
    void stack(const char* fieldBox);

    state::AppState& state_;
    QHash<QString, QWidget*> controls_;
    std::vector<std::pair<QString, Box>> boxes_;
    std::vector<QWidget*> mainRows_;                // main-box rows the layout places per product
    bool loadFailed_ = false;
    QString loadError_;
    bool centred_ = false;

    Box& box(const QString& name);
};

} // namespace settings
