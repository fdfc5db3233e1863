#pragma once
// The about box: product, software code, version and manual code, the maker's or the OEM logo.
// Fixed English texts; it does not follow a language change.
#include <QDialog>

class QLabel;
class QPushButton;

namespace state {
class AppState;
}

namespace shell {

class TFAbout : public QDialog {
    Q_OBJECT
public:
    TFAbout(state::AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Label4Click();
    // The page the logo and the address open; empty when they open none.
    QString linkTarget() const;

    QLabel* Image2 = nullptr;
    QLabel* I_BRH = nullptr;
    QLabel* I_DRK = nullptr;
    QLabel* I_Solvanta = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* LbButton1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    state::AppState& state_;
};

} // namespace shell
