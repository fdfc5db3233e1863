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
    // A click on the window's close box: the window manager asks the window to close (its
    // WM_DELETE_WINDOW), handed over at once or queued as `clickQueued` is.
    void clickCloseBox(const QWidget* window);
    void clickCloseBoxQueued(const QWidget* window);
};

// Where each window was put as it opened, for the window system's enter of a still pointer: it tells
// a window that opened under the pointer where the pointer entered it as a point of the window as it
// was then, however the program has moved the window since (the point the enter names a part by).
class Openings {
public:
    Openings();
    ~Openings();
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;

    // The window system's enter of the pointer at `global` into `window`, as it opened; false when the
    // window did not open under that point.
    bool enter(const QWidget* window, QPoint global) const;

private:
    QObject* watch_;
};

// Runs `inBox` once a message box is the modal window (from inside its own event loop), then closes
// the box if `inBox` left it open; `context` going away stops the watch.
void whenBoxShows(QObject* context, std::function<void(QMessageBox&)> inBox);

} // namespace testing_support
