// A key typed on a grid's current cell, however soon after a click on it, opens that cell with the key,
// and no key makes another row current by its text: a table of grids, waits and keys at the platform's
// own pace, and random sequences of clicks and keys over every editor's grid, checked against a model
// of its rows (a cell changes only where the user typed into it; OK saves what the grid shows).
#include "editors/canopen/canopen_tables.h"
#include "editors/mbus/snmp_access.h"
#include "editors/modbus/set_access_table.h"
#include "editors/snmp/snmp_trap_table.h"
#include "platform/form_behaviour.h"
#include "tests/editors/grid_windows.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <array>
#include <iostream>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <sstream>

namespace {

using editors_testing::GridUnderTest;
using editors_testing::gridWindow;
using editors_testing::gridWindows;
using editors_testing::Texts;
using editors_testing::textsOf;
using testing_support::press;
using testing_support::type;

// The view's and the delegate's options for a cell, as the delegate takes a press with them.
struct ViewOptions : QTableView {
    static QStyleOptionViewItem of(const QTableView& grid, const QModelIndex& cell)
    {
        QStyleOptionViewItem option;
        (grid.*(&ViewOptions::initViewItemOption))(&option);
        option.rect = grid.visualRect(cell);
        return option;
    }
};
struct DelegateOptions : QStyledItemDelegate {
    static void of(const QAbstractItemDelegate* delegate, QStyleOptionViewItem* option, const QModelIndex& cell)
    {
        if (const auto* styled = qobject_cast<const QStyledItemDelegate*>(delegate)) (styled->*(&DelegateOptions::initStyleOption))(option, cell);
    }
};

// Where a click on the cell lands: a check box's own pixels, else the middle of what is seen of it.
QPoint clickPoint(QTableView& grid, const QModelIndex& cell)
{
    const QRect seen = grid.visualRect(cell).intersected(grid.viewport()->rect());
    if (!(cell.flags() & Qt::ItemIsUserCheckable) || !cell.data(Qt::CheckStateRole).isValid()) return seen.center();
    QStyleOptionViewItem option = ViewOptions::of(grid, cell);
    DelegateOptions::of(grid.itemDelegateForIndex(cell), &option, cell);
    const QWidget* widget = option.widget ? option.widget : &grid;
    return widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget).intersected(seen).center();
}

void mouse(QTableView& grid, const QModelIndex& cell, std::initializer_list<QEvent::Type> types)
{
    grid.scrollTo(cell);
    const QPoint at = clickPoint(grid, cell);
    for (const QEvent::Type t : types) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(t, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &event);
    }
}

void click(QTableView& grid, const QModelIndex& cell) { mouse(grid, cell, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}); }

// As the platform delivers a double click: the second press comes with the double-click event.
void doubleClick(QTableView& grid, const QModelIndex& cell)
{
    mouse(grid, cell,
          {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
           QEvent::MouseButtonRelease});
}

QWidget* openEditor(const QTableView& grid) { return grid.indexWidget(grid.currentIndex()); }

// The cells (rows from 1) that differ, with what each holds and should hold; empty when none do.
std::string differences(const Texts& shown, const Texts& expected)
{
    std::string out;
    for (size_t r = 0; r < std::min(shown.size(), expected.size()); ++r)
        for (qsizetype c = 0; c < std::min(shown[r].size(), expected[r].size()); ++c)
            if (shown[r][c] != expected[r][c])
                out += " (" + std::to_string(r + 1) + ", " + std::to_string(c) + ") holds \"" + shown[r][c].toStdString() + "\", not \"" +
                       expected[r][c].toStdString() + "\";";
    if (shown.size() != expected.size()) out += " " + std::to_string(shown.size()) + " rows, not " + std::to_string(expected.size());
    return out;
}

// ---- The table: the row clicked holds what was typed, every other row is unchanged ----------------

struct Typed {
    const char* keys;
    const char* lands;  // what the cell then holds
};

struct ClickedGrid {
    const char* window;
    int column;
    std::array<const char*, 4> rows;  // rows 1 to 4 of the column; row 2 is clicked
    // A digit that starts another row's text, a letter, "0x".
    std::array<Typed, 3> typed;
};

constexpr std::array<const char*, 4> kTextRows = {"100", "200", "0x10", "k1"};
constexpr std::array<Typed, 3> kTextKeys = {{{"150", "150"}, {"k7", "k7"}, {"0x1F", "0x1F"}}};

const ClickedGrid kClicked[] = {
    {"PDO, receive", editors::canopen::kPdoAfterAddresses, kTextRows, kTextKeys},  // TimeOut
    {"SDO server, read", editors::canopen::SV_SubIndex, kTextRows, kTextKeys},
    {"Modbus polls, read", editors::modbus::R_Address, kTextRows, kTextKeys},
    {"SNMP objects, read", editors::snmp::R_Community_Name, kTextRows, kTextKeys},  // a list that takes text
    {"M-Bus SNMP access", editors::mbus::kColIp, kTextRows, kTextKeys},
    {"DeviceNet offsets, in", 2, kTextRows, kTextKeys},  // the mnemonic
    // A drop-down list of "None" and 0 to 99: the keys go to the item they start, from the one shown.
    {"DeviceNet offsets, in", 1, {"10", "20", "5", "None"}, {{{"15", "15"}, {"n", "None"}, {"0x", "0"}}}},
    {"scan start addresses", 1, kTextRows, kTextKeys},
};

TEST(GridKeys, AKeyRightAfterAClickLandsInTheCellClicked)
{
    // Waits from the click to the first key; -1: the keys come right after a double click.
    const int waits[] = {0, 100, 300, -1};
    quint64 time = 1000;
    for (const ClickedGrid& g : kClicked) {
        gridWindow(g.window).run([&](GridUnderTest& t) {
            QTableView& grid = *t.grid;
            QAbstractItemModel& model = *grid.model();
            for (const int wait : waits) {
                for (const Typed& typed : g.typed) {
                    SCOPED_TRACE(std::string(g.window) + ", column " + std::to_string(g.column) + ", \"" + typed.keys + "\" " +
                                 (wait < 0 ? std::string("after a double click") : std::to_string(wait) + " ms after a click"));
                    for (int r = 0; r < 4; ++r) model.setData(model.index(r, g.column), QString::fromLatin1(g.rows[size_t(r)]));
                    const QModelIndex cell = model.index(1, g.column);
                    grid.setFocus();
                    grid.setCurrentIndex(cell);
                    QApplication::processEvents();
                    ASSERT_FALSE(openEditor(grid));
                    Texts expected = textsOf(grid);
                    expected[1][g.column] = QString::fromLatin1(typed.lands);
                    QElapsedTimer clicked;
                    clicked.start();
                    if (wait < 0) {
                        doubleClick(grid, cell);
                    } else {
                        click(grid, cell);
                        if (wait > 0) QTest::qWait(wait);
                    }
                    type(QString::fromLatin1(typed.keys), time += 1000);
                    const qint64 ms = clicked.elapsed();
                    press(Qt::Key_Tab);
                    QApplication::processEvents();
                    const std::string wrong = differences(textsOf(grid), expected);
                    EXPECT_TRUE(wrong.empty()) << wrong << " (the first key " << ms << " ms after the click)";
                    // Tab opened the next cell: closed without a change.
                    if (openEditor(grid)) press(Qt::Key_Escape);
                    ASSERT_TRUE(t.window->isVisible());
                }
            }
        });
    }
}

// ---- The random sequences over every editor's grid -------------------------------------------------

// The double-click interval the sequences run with: short, so that waits past it cost little.
constexpr int kShortInterval = 60;

class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(engine_)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& from) { return from[size_t(below(int(from.size())))]; }

private:
    std::mt19937_64 engine_;
};

// A cell as its editor takes keys.
struct CellType {
    enum Kind { Fixed, Still, Checkable, Text, List, TypedList } kind = Still;
    QStringList items;
    int limit = -1;  // units its line takes, -1: any
};

CellType typeOf(QTableView& grid, const QModelIndex& cell)
{
    const Qt::ItemFlags flags = cell.flags();
    if (!(flags & Qt::ItemIsEnabled)) return {CellType::Fixed};
    if (!(flags & Qt::ItemIsEditable) || grid.editTriggers() == QAbstractItemView::NoEditTriggers)
        return {cell.data(Qt::CheckStateRole).isValid() ? CellType::Checkable : CellType::Still};
    const QStyleOptionViewItem option;
    const std::unique_ptr<QWidget> editor(grid.itemDelegateForIndex(cell)->createEditor(grid.viewport(), option, cell));
    if (auto* combo = qobject_cast<QComboBox*>(editor.get())) {
        CellType t{combo->isEditable() ? CellType::TypedList : CellType::List};
        for (int i = 0; i < combo->count(); ++i) t.items << combo->itemText(i);
        if (combo->lineEdit()) t.limit = platform::maxLength(combo->lineEdit());
        return t;
    }
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    return {CellType::Text, {}, line ? platform::maxLength(line) : -1};
}

struct Cell {
    int row = -1, column = -1;
    bool operator==(const Cell&) const = default;
};

// What the grid should show: its texts, its current cell, the editor open on it (with its line, or the
// item of its list) and whether a click on the current cell waits to open it.
class RowsModel {
public:
    explicit RowsModel(QTableView& grid) : texts(textsOf(grid)), grid_(grid), triggers_(grid.editTriggers())
    {
        const QAbstractItemModel& m = *grid.model();
        rows_ = m.rowCount();
        for (int c = 0; c < m.columnCount(); ++c) types_.push_back(typeOf(grid, m.index(0, c)));
    }

    int rows() const { return rows_; }
    int columns() const { return int(types_.size()); }
    const CellType& type(int column) const { return types_[size_t(column)]; }
    bool shown(int column) const { return !grid_.isColumnHidden(column); }
    bool canBeCurrent(int column) const { return shown(column) && type(column).kind != CellType::Fixed; }
    bool editable(int column) const { return type(column).kind >= CellType::Text; }
    QString& text(Cell c) { return texts[size_t(c.row)][c.column]; }

    // The cell a moving key goes to from the current one; none at the grid's edge.
    std::optional<Cell> moved(int key) const
    {
        Cell c = current;
        switch (key) {
        case Qt::Key_Left:
            while (--c.column >= 0)
                if (canBeCurrent(c.column)) return c;
            return std::nullopt;
        case Qt::Key_Right:
            while (++c.column < columns())
                if (canBeCurrent(c.column)) return c;
            return std::nullopt;
        case Qt::Key_Up: return c.row > 0 ? std::optional(Cell{c.row - 1, c.column}) : std::nullopt;
        case Qt::Key_Down: return c.row + 1 < rows_ ? std::optional(Cell{c.row + 1, c.column}) : std::nullopt;
        case Qt::Key_Tab:
            if (auto right = moved(Qt::Key_Right)) return right;
            if (c.row + 1 >= rows_) return std::nullopt;
            for (int col = 0; col < columns(); ++col)
                if (canBeCurrent(col)) return Cell{c.row + 1, col};
            return std::nullopt;
        default: return std::nullopt;
        }
    }

    // The editor opened on the current cell, its text selected.
    void open()
    {
        const CellType& t = type(current.column);
        editor = Editor{};
        editor->text = text(current);
        editor->cursor = int(editor->text.size());
        editor->all = !editor->text.isEmpty();
        editor->item = int(t.items.indexOf(editor->text));
        if (t.kind == CellType::List) editor->text.clear();
        waiting = false;
    }
    void commit()
    {
        const CellType& t = type(current.column);
        if (t.kind != CellType::List)
            text(current) = editor->text;
        else if (editor->item >= 0)
            text(current) = t.items[editor->item];
        editor.reset();
    }
    void moveTo(Cell c)
    {
        if (editor) commit();
        current = c;
        waiting = false;
    }

    // A character typed into the open editor, at `time` ms.
    void typeIn(QChar ch, quint64 time)
    {
        const CellType& t = type(current.column);
        if (t.kind == CellType::List) return search(ch, time);
        QString line = editor->all ? QString() : editor->text;
        const int at = editor->all ? 0 : editor->cursor;
        if (t.limit >= 0 && line.size() + 1 > t.limit) {
            // No room: refused. A list's line hears the key from its list, past the limit's key filter, and
            // its validator's refusal puts the cursor at the end.
            if (t.kind == CellType::TypedList) editor->cursor = int(editor->text.size());
            return;
        }
        editor->text = line.insert(at, ch);
        editor->cursor = at + 1;
        editor->all = false;
    }
    // A drop-down list: keys within the keyboard interval choose the first item that begins with all of
    // them, counting the one shown; one key alone the next item that begins with it.
    void search(QChar ch, quint64 time)
    {
        const QStringList& items = type(current.column).items;
        if (editor->search.isEmpty() || quint32(time) - quint32(editor->lastKey) > quint32(QApplication::keyboardInputInterval()))
            editor->search = ch;
        else
            editor->search += ch;
        editor->lastKey = time;
        const int n = int(items.size());
        const int first = editor->item < 0 ? 0 : editor->search.size() == 1 ? editor->item + 1 : editor->item;
        for (int k = 0; k < n; ++k)
            if (const int i = (first + k) % n; items[i].startsWith(editor->search, Qt::CaseInsensitive)) {
                editor->item = i;
                return;
            }
    }
    // Up or Down in a list's editor: the item before or after the one shown, none past either end.
    void step(int by)
    {
        const CellType& t = type(current.column);
        const int to = editor->item + by;
        if (to < 0 || to >= t.items.size() || to == editor->item) return;
        editor->item = to;
        if (t.kind == CellType::TypedList) {
            editor->text = t.items[to];
            editor->cursor = int(editor->text.size());
            editor->all = false;
        }
    }

    bool opensBy(QAbstractItemView::EditTrigger trigger) const { return (triggers_ & trigger) && editable(current.column); }

    struct Editor {
        QString text;  // a line's text (none for a list that takes no text)
        int cursor = 0;
        bool all = false;  // the whole text selected
        int item = -1;     // a list's item shown
        QString search;    // a list's keys typed in quick succession
        quint64 lastKey = 0;
    };

    Texts texts;
    Cell current;
    std::optional<Editor> editor;  // on the current cell
    bool waiting = false;          // a click on the current cell waits to open it
    bool closed = false;           // the window was left without OK

private:
    QTableView& grid_;
    QAbstractItemView::EditTriggers triggers_;
    int rows_ = 0;
    std::vector<CellType> types_;
};

// One random sequence over one grid: the actions taken, and the first difference from the model.
class Sequence {
public:
    Sequence(GridUnderTest& t, uint64_t seed) : t_(t), grid_(*t.grid), random_(seed) {}

    // Fills the first rows with texts its window's check takes (as far as a few tries find them),
    // runs the actions, then OK. Empty when everything held.
    std::string run(int actions)
    {
        if (!grid_.isVisible()) return "the grid is not shown";
        fill();
        model_ = std::make_unique<RowsModel>(grid_);
        RowsModel& m = *model_;
        grid_.setFocus();
        for (int c = 0; c < m.columns(); ++c)
            if (m.canBeCurrent(c) && m.type(c).kind != CellType::Checkable) {
                m.current = {0, c};
                break;
            }
        if (m.current.column < 0) return "no cell can be current";
        grid_.setCurrentIndex(index(m.current));
        for (int a = 0; a < actions && !m.closed; ++a) {
            if (std::string wrong = settle(12); !wrong.empty()) return wrong;
            act();
        }
        if (std::string wrong = settle(m.rows()); !wrong.empty()) return wrong;
        if (m.closed) return t_.window->isVisible() ? "the window stayed open" : std::string();
        trace("OK");
        if (m.editor) m.commit();
        QTest::mouseClick(t_.ok, Qt::LeftButton);
        QApplication::processEvents();
        if (std::string wrong = differences(textsOf(grid_), m.texts); !wrong.empty()) return "after OK, cell" + wrong;
        return {};
    }

    const std::vector<std::string>& actions() const { return trace_; }
    const RowsModel& model() const { return *model_; }

private:
    QModelIndex index(Cell c) const { return grid_.model()->index(c.row, c.column); }
    void trace(std::string s) { trace_.push_back(std::move(s)); }
    static std::string where(Cell c) { return "(" + std::to_string(c.row + 1) + ", " + std::to_string(c.column) + ")"; }

    // Pools of texts a project's cells hold.
    QString someText(const CellType& t)
    {
        static const std::vector<QString> numbers = {"0", "1", "2", "3", "5", "7", "8", "10", "12", "16", "20", "100",
                                                     "200", "1000", "0x10", "0x181", "0x2000", "$1F", "a", "t1", "10.0.0.1"};
        switch (t.kind) {
        case CellType::Checkable: return random_.chance(70) ? "Y" : "N";
        case CellType::List: return t.items.isEmpty() ? QString() : t.items[random_.below(int(t.items.size()))];
        case CellType::TypedList: return random_.chance(50) && !t.items.isEmpty() ? t.items[random_.below(int(t.items.size()))] : "public";
        default: return random_.pick(numbers);
        }
    }

    void fill()
    {
        QAbstractItemModel& m = *grid_.model();
        const int rows = std::min(m.rowCount(), 5);
        std::vector<CellType> types;
        for (int c = 0; c < m.columnCount(); ++c) types.push_back(typeOf(grid_, m.index(0, c)));
        const auto give = [&](int r, int c) {
            if (types[size_t(c)].kind >= CellType::Checkable) m.setData(m.index(r, c), someText(types[size_t(c)]), Qt::EditRole);
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < m.columnCount(); ++c) give(r, c);
        if (!t_.refused) return;
        for (int tries = 0; tries < 400; ++tries) {
            const auto refused = t_.refused();
            if (!refused) return;
            if (refused->first >= 0 && refused->first < rows && refused->second > 0)
                give(refused->first, refused->second);
            else
                give(random_.below(rows), 1 + random_.below(m.columnCount() - 1));
        }
    }

    // Lets queued work run (an editor closed by Enter), takes what the click's wait did, and compares the
    // grid with the model over its first `rows` rows.
    std::string settle(int rows)
    {
        // Twice: an editor closed in the first lets the grid's own zero-time work run in the second.
        QApplication::processEvents();
        QApplication::processEvents();
        RowsModel& m = *model_;
        // The platform's wait after a click on the current cell may have ended: the cell then opened.
        if (m.waiting && openEditor(grid_)) {
            trace("  (the click's wait ended: the cell opened)");
            m.open();
        }
        const QModelIndex current = grid_.currentIndex();
        if (current != index(m.current)) return "the current cell is " + where({current.row(), current.column()}) + ", not " + where(m.current);
        QWidget* editor = openEditor(grid_);
        if (bool(editor) != bool(m.editor)) return editor ? "an editor is open" : "no editor is open";
        if (m.editor) {
            const auto& e = *m.editor;
            auto* combo = qobject_cast<QComboBox*>(editor);
            QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
            if (combo && combo->currentIndex() != e.item)
                return "the list shows item " + std::to_string(combo->currentIndex()) + ", not " + std::to_string(e.item);
            if (line && (line->text() != e.text || line->cursorPosition() != e.cursor || line->selectedText() != (e.all ? e.text : QString())))
                return "the editor holds \"" + line->text().toStdString() + "\" (cursor " + std::to_string(line->cursorPosition()) +
                       ", selected \"" + line->selectedText().toStdString() + "\"), not \"" + e.text.toStdString() + "\" (cursor " +
                       std::to_string(e.cursor) + (e.all ? ", all selected)" : ")");
        }
        Texts shown = textsOf(grid_), expected = m.texts;
        shown.resize(size_t(std::min(rows, m.rows())));
        expected.resize(shown.size());
        if (std::string wrong = differences(shown, expected); !wrong.empty()) return "cell" + wrong;
        return {};
    }

    // The cells a click may go to: in the first rows (a check box too, on its own pixels), never the
    // open editor.
    std::vector<Cell> clickable() const
    {
        const RowsModel& m = *model_;
        std::vector<Cell> cells;
        for (int r = 0; r < std::min(m.rows(), 6); ++r)
            for (int c = 0; c < m.columns(); ++c)
                if (m.canBeCurrent(c) && !(m.editor && Cell{r, c} == m.current)) cells.push_back({r, c});
        return cells;
    }

    void act()
    {
        RowsModel& m = *model_;
        const int roll = random_.below(100);
        if (roll < 25) return clickOn(roll < 8);
        if (roll < 55) return typeKey();
        static const std::vector<int> keys = {Qt::Key_F2, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape,
                                              Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        int key = random_.pick(keys);
        // Escape on a cell not being edited is the window's Cancel, which ends the sequence: seldom.
        if (key == Qt::Key_Escape && !m.editor && !random_.chance(10)) key = Qt::Key_F2;
        if (key == Qt::Key_Tab && !m.moved(Qt::Key_Tab)) key = Qt::Key_Left;
        pressKey(key);
    }

    void clickOn(bool twice)
    {
        RowsModel& m = *model_;
        const std::vector<Cell> cells = clickable();
        if (cells.empty()) return;
        Cell to = random_.pick(cells);
        if (!m.editor && random_.chance(50)) to = m.current;  // the click that waits to open the cell
        if (m.type(to.column).kind == CellType::Checkable) {
            // The box ticks at the first release (a double click's second press and release are the
            // box's own and tick nothing), and its cell is the current one.
            trace((twice ? "double click " : "click ") + where(to) + " (its box)");
            twice ? doubleClick(grid_, index(to)) : click(grid_, index(to));
            m.moveTo(to);
            m.text(to) = m.text(to) == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y");
            // A window may number its enabled rows in the fixed column: those texts are its own.
            const Texts shown = textsOf(grid_);
            for (size_t r = 0; r < m.texts.size() && r < shown.size(); ++r)
                for (int c = 0; c < m.columns(); ++c)
                    if (m.type(c).kind == CellType::Fixed) m.texts[r][c] = shown[r][c];
            return;
        }
        trace((twice ? "double click " : "click ") + where(to));
        if (twice) {
            doubleClick(grid_, index(to));
            m.moveTo(to);
            if (m.opensBy(QAbstractItemView::DoubleClicked)) m.open();
            return;
        }
        const bool again = !m.editor && to == m.current;
        click(grid_, index(to));
        if (!again) return m.moveTo(to);
        if (m.opensBy(QAbstractItemView::SelectedClicked)) m.waiting = true;
        if (!m.waiting) return;
        // The next action comes within the double-click interval or after the cell opened.
        if (random_.chance(40)) {
            trace("  wait for the cell to open");
            if (!testing_support::waitFor([&] { return openEditor(grid_) != nullptr; }, 10000)) trace("  (it did not open)");
        } else if (random_.chance(50)) {
            QTest::qWait(random_.below(kShortInterval / 3));
        }
    }

    void typeKey()
    {
        RowsModel& m = *model_;
        // The first characters of the column's texts (another row's text begins with them), and others.
        QString keys = QStringLiteral("0159axk");
        for (const QStringList& row : m.texts)
            if (const QString& s = row[m.current.column]; !s.isEmpty() && s.at(0).isPrint() && s.at(0) != u' ') keys += s.at(0);
        const QChar ch = keys.at(random_.below(int(keys.size())));
        const bool quick = random_.chance(50);
        time_ += quick ? 10 : 1000;
        trace(std::string("key '") + char(ch.unicode()) + "'" + (quick ? " (quick)" : ""));
        type(QString(ch), time_);
        if (!m.editor) {
            if (!m.opensBy(QAbstractItemView::AnyKeyPressed)) return;
            m.open();
        }
        m.typeIn(ch, time_);
    }

    void pressKey(int key)
    {
        RowsModel& m = *model_;
        static const std::map<int, const char*> names = {{Qt::Key_F2, "F2"},     {Qt::Key_Tab, "Tab"},     {Qt::Key_Return, "Enter"},
                                                         {Qt::Key_Escape, "Escape"}, {Qt::Key_Left, "Left"}, {Qt::Key_Right, "Right"},
                                                         {Qt::Key_Up, "Up"},     {Qt::Key_Down, "Down"}};
        trace(names.at(key));
        press(key);
        const CellType& t = m.type(m.current.column);
        switch (key) {
        case Qt::Key_F2:
            if (!m.editor && m.opensBy(QAbstractItemView::EditKeyPressed)) m.open();
            break;
        case Qt::Key_Tab: {
            const bool editing = bool(m.editor);
            m.moveTo(*m.moved(Qt::Key_Tab));
            // Tab from an open cell opens the next one.
            if (editing && m.editable(m.current.column)) m.open();
            break;
        }
        case Qt::Key_Return:
            if (m.editor) m.commit();
            break;
        case Qt::Key_Escape:
            if (m.editor)
                m.editor.reset();
            else
                m.closed = true;
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // A line moves its cursor; a list that takes no text leaves the key to the grid.
            if (m.editor && t.kind != CellType::List) {
                auto& e = *m.editor;
                e.cursor = std::clamp(e.cursor + (key == Qt::Key_Left ? -1 : 1), 0, int(e.text.size()));
                e.all = false;
            } else if (const auto to = m.moved(key)) {
                m.moveTo(*to);
            }
            break;
        default:  // Up, Down: a list steps through its items; a line leaves the key to the grid.
            if (m.editor && t.kind != CellType::Text)
                m.step(key == Qt::Key_Up ? -1 : 1);
            else if (const auto to = m.moved(key))
                m.moveTo(*to);
        }
    }

    GridUnderTest& t_;
    QTableView& grid_;
    Random random_;
    std::unique_ptr<RowsModel> model_;
    std::vector<std::string> trace_;
    quint64 time_ = 1000;
};

// ---- A click on a check box, then a key ---------------------------------------------------------------

// Every grid with a check box: a text cell of row 2 clicked, then row 1's box, then "9" and Tab: the box
// is ticked or unticked, its cell current, and the key changes nothing (a check cell takes no text).
TEST(GridKeys, AKeyAfterAClickOnACheckBoxGoesToItsCell)
{
    int grids = 0;
    for (const auto& window : gridWindows()) {
        window.run([&](GridUnderTest& t) {
            QTableView& grid = *t.grid;
            QAbstractItemModel& model = *grid.model();
            int box = -1, text = -1;
            for (int c = 0; c < model.columnCount(); ++c) {
                if (grid.isColumnHidden(c)) continue;
                const CellType type = typeOf(grid, model.index(0, c));
                if (type.kind == CellType::Checkable && box < 0) box = c;
                if (type.kind == CellType::Text && text < 0) text = c;
            }
            if (box < 0 || text < 0) return;
            ++grids;
            SCOPED_TRACE(window.name);
            model.setData(model.index(0, text), QStringLiteral("177"));
            model.setData(model.index(1, text), QStringLiteral("178"));
            model.setData(model.index(0, box), QStringLiteral("Y"));
            grid.setFocus();
            grid.setCurrentIndex(model.index(0, text));
            QApplication::processEvents();
            click(grid, model.index(1, text));
            click(grid, model.index(0, box));
            Texts expected = textsOf(grid);
            EXPECT_EQ(expected[0][box], "N");
            EXPECT_EQ(grid.currentIndex(), model.index(0, box));
            type(QStringLiteral("9"), 5000);
            press(Qt::Key_Tab);
            QApplication::processEvents();
            const std::string wrong = differences(textsOf(grid), expected);
            EXPECT_TRUE(wrong.empty()) << wrong;
            if (openEditor(grid)) press(Qt::Key_Escape);
        });
    }
    EXPECT_GT(grids, 5);
}

std::optional<uint64_t> envNumber(const char* name)
{
    const QByteArray v = qgetenv(name);
    if (v.isEmpty()) return std::nullopt;
    return v.toULongLong();
}

// From each seed a grid (seed modulo the grids), rows it fills, and 10 to 30 actions. GRID_KEYS_SEED=N
// replays one; GRID_KEYS_FIRST and GRID_KEYS_RUNS run more by hand; GRID_KEYS_TRACE=1 prints each run's
// actions.
TEST(GridKeys, RandomClicksAndKeysChangeOnlyTheCellsTypedInto)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(kShortInterval);
    const auto& windows = gridWindows();
    const uint64_t first = envNumber("GRID_KEYS_SEED").value_or(envNumber("GRID_KEYS_FIRST").value_or(1));
    const uint64_t runs = envNumber("GRID_KEYS_SEED") ? 1 : envNumber("GRID_KEYS_RUNS").value_or(2 * windows.size());
    const bool traced = !qgetenv("GRID_KEYS_TRACE").isEmpty();
    int saved = 0, refused = 0, cancelled = 0;
    for (uint64_t seed = first; seed < first + runs; ++seed) {
        const auto& window = windows[size_t(seed % windows.size())];
        std::string wrong;
        std::vector<std::string> actions;
        bool closed = false;
        const auto outcome = window.run([&](GridUnderTest& t) {
            Sequence s(t, seed);
            Random lengths(seed * 7919);
            wrong = s.run(10 + lengths.below(21));
            actions = s.actions();
            closed = !wrong.empty() || s.model().closed;
        });
        if (wrong.empty() && !closed) {
            if (outcome.accepted && !outcome.saved)
                wrong = "OK closed the window without saving";
            else if (outcome.accepted && outcome.saved->shown != outcome.saved->readBack)
                wrong = "read back, cell" + differences(outcome.saved->readBack, outcome.saved->shown);
            else if (!outcome.accepted && outcome.errors.isEmpty())
                wrong = "OK neither saved nor said why";
            (outcome.accepted ? saved : refused)++;
        } else if (closed && wrong.empty()) {
            if (outcome.accepted) wrong = "Escape saved";
            cancelled++;
        }
        std::ostringstream steps;
        for (const std::string& a : actions) steps << "\n  " << a;
        if (traced) std::cout << "seed " << seed << " (" << window.name << "):" << steps.str() << '\n';
        if (!wrong.empty()) {
            ADD_FAILURE() << "seed " << seed << " (" << window.name << "): " << wrong << "\nreplay: GRID_KEYS_SEED=" << seed
                          << "\nactions:" << steps.str();
            break;
        }
    }
    std::cout << runs << " sequences: " << saved << " saved, " << refused << " refused by the check, " << cancelled << " cancelled\n";
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
}

} // namespace
