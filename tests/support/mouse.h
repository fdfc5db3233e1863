#pragma once
// The user's mouse, through the platform's own input path: each press and release goes to the window
// under the pointer as the window system hands it over, Qt gives it to the widget there and makes a
// double click of two presses close in time and place, as with a real mouse. The times are the
// events' own (QTest's clock, in ms): a press comes `after` ms after the mouse's last event, so a test
// says which presses lie within the platform's double-click interval, however slowly it runs.
#include <QPoint>

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

namespace testing_support {

class Mouse {
public:
    // Far beyond any platform's double-click interval.
    static constexpr int kApart = 10000;

    // The global point at the middle of the widget, or at `at` inside it.
    static QPoint on(const QWidget* widget);
    static QPoint on(const QWidget* widget, QPoint at);

    // The left button goes down, or up, at a global point.
    void press(QPoint global, int after = kApart);
    void release(QPoint global, int after = 10);
    void click(QPoint global, int after = kApart);
    // Two clicks, the second press `apart` ms after the first.
    void doubleClick(QPoint global, int apart = 150);
    // A click as the window system queues it while the program is busy: handed to the windows by
    // whichever event loop next takes input.
    void clickQueued(QPoint global, int after = kApart);
};

// Runs `inBox` once a message box is the modal window (from inside its own event loop), then closes
// the box if `inBox` left it open; `context` going away stops the watch.
void whenBoxShows(QObject* context, std::function<void(QMessageBox&)> inBox);

} // namespace testing_support
