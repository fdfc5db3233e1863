#pragma once
// Windows driven as the user drives them: opened in front, keys sent to whatever has the focus.
#include "tests/support/wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

namespace testing_support {

// Shows the window and makes it the active one, as a window the user opened is (the offscreen
// platform activates a window only the first time it is shown).
inline bool showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return waitFor([&] { return QApplication::activeWindow() == &window; }, 5000);
}

// One key press to the focused control, else to the active window; `time` is the key's time in ms.
inline void press(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint64 time = 0)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target) return;
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

// Digits, letters and "." typed with the keys that make them, the first at `time` and each next one
// `apart` ms later; a character outside the Basic Multilingual Plane comes as one key with both its units.
inline void type(const QString& text, quint64 time = 0, int apart = 0)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const int key = units == 2 ? int(Qt::Key_unknown)
                        : c == u'.' ? int(Qt::Key_Period)
                        : c.isDigit() ? Qt::Key_0 + c.digitValue()
                                      : c.toUpper().unicode();
        press(key, text.mid(i, units), Qt::NoModifier, time);
        i += units - 1;
        time += quint64(apart);
    }
}

// A text dragged from another program and dropped on `target` at `at`, as the window system brings
// it: the drag entering, moving there, then the drop.
inline void drop(QWidget* target, QPoint at, const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace testing_support
