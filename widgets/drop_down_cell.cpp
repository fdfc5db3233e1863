#include "widgets/drop_down_cell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace widgets {

bool DropDownCell::search(const QKeyEvent& key, int from, int& found)
{
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    // The times of the platform's keys are 32-bit on some: the difference is taken in 32 bits.
    const quint32 elapsed = quint32(key.timestamp()) - quint32(lastKeyTime_);
    if (typed_.isEmpty() || elapsed > quint32(QApplication::keyboardInputInterval()))
        typed_ = text;
    else
        typed_ += text;
    lastKeyTime_ = key.timestamp();
    // One key alone looks from the next item on; more look from the current one.
    const int n = count();
    const int first = from < 0 ? 0 : typed_.size() == 1 ? from + 1 : from;
    found = -1;
    for (int k = 0; k < n && found < 0; ++k)
        if (const int i = (first + k) % n; itemText(i).startsWith(typed_, Qt::CaseInsensitive)) found = i;
    return true;
}

void DropDownCell::keyPressEvent(QKeyEvent* event)
{
    int found = -1;
    if (isEditable() || !search(*event, currentIndex(), found)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (found >= 0 && found != currentIndex()) {
        setCurrentIndex(found);
        emit activated(found);
    }
    event->accept();
}

void DropDownCell::showPopup()
{
    // The list's view exists from the first drop-down on; a filter installed again stays one.
    view()->installEventFilter(this);
    QComboBox::showPopup();
}

bool DropDownCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && !isEditable()) {
        int found = -1;
        if (search(*static_cast<QKeyEvent*>(event), view()->currentIndex().row(), found)) {
            if (found >= 0) view()->setCurrentIndex(model()->index(found, modelColumn(), rootModelIndex()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace widgets
