#pragma once
// The keys every grid takes alike. A key that types on the current cell opens that cell with the key,
// and F2 opens it, however soon after a click on it: after such a click Qt waits a double-click interval
// before it opens the cell, and would hand a key typed in that wait to its search of the rows by their
// text, which makes another row current (the next whose text begins with the key) and opens that one.
// No key searches the rows: a key the current cell takes no text from does nothing. The moving keys
// (arrows, Tab, Home, End, page keys) are the view's own. A click on a check box makes its cell
// current, as a click on any other cell does, so the key typed next goes to that cell.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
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
    void mousePressEvent(QMouseEvent* event) override
    {
        pressCheckCell(*event);
        View::mousePressEvent(event);
    }

    // Ends the wait a click on the current cell began, so that the cell opens at once for a key; the
    // view ends it so whenever the current cell moves. Where the cell opens as it becomes current, it
    // is open already.
    void endClickWait()
    {
        if (!(this->editTriggers() & QAbstractItemView::CurrentChanged))
            this->edit(this->currentIndex(), QAbstractItemView::CurrentChanged, nullptr);
    }

private:
    // The delegate takes a press on a check box whole (it ticks the box at the release), before the view
    // makes that cell current: the cell is made current first, selected as a click selects, without
    // scrolling under the pointer.
    void pressCheckCell(const QMouseEvent& event)
    {
        const QModelIndex at = this->indexAt(event.position().toPoint());
        const Qt::ItemFlags flags = at.flags();
        const bool box = (flags & Qt::ItemIsUserCheckable) && at.data(Qt::CheckStateRole).isValid();
        if (event.button() != Qt::LeftButton || !(flags & Qt::ItemIsEnabled) || !box || at == this->currentIndex() ||
            !this->selectionModel())
            return;
        const bool scrolls = this->hasAutoScroll();
        this->setAutoScroll(false);
        this->selectionModel()->setCurrentIndex(at, this->selectionCommand(at, &event));
        this->setAutoScroll(scrolls);
    }
};

} // namespace widgets
