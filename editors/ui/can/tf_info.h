#pragma once
// The CAN byte-map windows: "Info Receive" (CAN_Rec_Info.xml) and "Info Send" (CAN_Send_Info.xml).
// A list of the frames and, for the selected one, eight byte fields.
#include "editors/can/byte_map.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace editors::can {

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    InfoDialog(state::AppState& state, MapDirection direction, const char* name, QWidget* parent);

    void FormShow();
    void Set_Lang();
    // Shows the selected frame.
    void ListBox1Click();
    // Stores field k (1..8) of the shown frame; false, after the error box, when the text is refused.
    bool EditExit(int k);
    // OK: the receive window refuses a byte used twice; then writes the file and closes.
    void bitbtn1Click();

    ByteMap& map() { return map_; }

    QWidget* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* ST_Title_Cob = nullptr;
    QLabel* ST_Title_Bytes = nullptr;
    QListWidget* ListBox1 = nullptr;
    std::array<QWidget*, 8> Panel{};
    std::array<QLabel*, 8> Before{};  // StaticText3 .. StaticText10
    std::array<QLineEdit*, 8> Edit{};
    std::array<QLabel*, 8> After{};   // StaticText11 .. StaticText18
    std::array<QLabel*, 8> Mark{};    // Label19 .. Label26
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What OK checks before it writes; the send window checks nothing.
    virtual bool checkBeforeSave() { return true; }

    state::AppState& state_;

private:
    void FormCreate();
    void showFrame(int frame);

    ByteMap map_;
    int shown_ = -1;  // the frame the fields belong to
    QStringList listed_;  // the texts ListBox1 holds
};

class TF_Rec_Info : public InfoDialog {
    Q_OBJECT
public:
    explicit TF_Rec_Info(state::AppState& state, QWidget* parent = nullptr);
    // The duplicate check, with its error box.
    bool Controlla_dati();

protected:
    bool checkBeforeSave() override { return Controlla_dati(); }
};

class TF_Sen_Info : public InfoDialog {
    Q_OBJECT
public:
    explicit TF_Sen_Info(state::AppState& state, QWidget* parent = nullptr);
};

} // namespace editors::can
