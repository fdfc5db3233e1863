#pragma once
// A drop-down cell's editor. Keys typed in quick succession (the platform's keyboard input interval
// apart, by the keys' own times) choose the first item that begins with all of them, counting the
// current one; one key alone goes to the next item that begins with it. So typing an item's digits
// chooses that item: "11" from 10 gives 11, where Qt's own search walks on to 110 for a repeated key.
// The same holds in the dropped-down list. An editable cell takes typed text instead: its line's text is
// selected as it takes the focus (as every edit's), so the key that opens the cell starts it anew and the
// rest go on with it however slowly they come; nothing completes what is typed.
#include <QComboBox>

class QKeyEvent;

namespace widgets {

class DropDownCell : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item the typed key leads to from item `from`, -1 when none; false for a key that types nothing.
    bool search(const QKeyEvent& key, int from, int& found);

    QString typed_;
    quint64 lastKeyTime_ = 0;
};

} // namespace widgets
