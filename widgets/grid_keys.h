#pragma once
// The keys every grid takes alike. A key that types on the current cell opens that cell with the key,
// and F2 opens it, however soon after a click on it: after such a click Qt waits a double-click interval
// before it opens the cell, and would hand a key typed in that wait to its search of the rows by their
// text, which makes another row current (the next whose text begins with the key) and opens that one.
// No key searches the rows: a key the current cell takes no text from does nothing. The moving keys
// (arrows, Tab, Home, End, page keys) are the view's own.
#include <QAbstractItemView>
#include <QKeyEvent>
#include <type_traits>
#include <utility>

namespace widgets {

// A key that types into a cell: it has text, no control character, and no Ctrl, Alt or Meta with it.
bool typesIntoCell(const QKeyEvent& key);

template <class View>
class KeyedGrid : public View {
public:
    template <class... Args>
        requires std::is_constructible_v<View, Args...>
    explicit KeyedGrid(Args&&... args) : View(std::forward<Args>(args)...)
    {
    }

    void keyboardSearch(const QString&) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (typesIntoCell(*event) || (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier)) endClickWait();
        View::keyPressEvent(event);
    }

    // Ends the wait a click on the current cell began, so that the cell opens at once for a key; the
    // view ends it so whenever the current cell moves. Where the cell opens as it becomes current, it
    // is open already.
    void endClickWait()
    {
        if (!(this->editTriggers() & QAbstractItemView::CurrentChanged))
            this->edit(this->currentIndex(), QAbstractItemView::CurrentChanged, nullptr);
    }
};

} // namespace widgets
