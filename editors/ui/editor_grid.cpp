#include "editors/ui/editor_grid.h"

#include "editors/grid_rows.h"
#include "platform/form_behaviour.h"
#include "widgets/drop_down_cell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>

namespace editors {

namespace {
constexpr int kEnter = 13;

CellKind kindOf(const QModelIndex& index) { return CellKind(index.data(TableModel::KindRole).toInt()); }
} // namespace

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int maxLength = index.data(TableModel::MaxLengthRole).toInt();
    if (kindOf(index) != CellKind::List) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && maxLength > 0) platform::setMaxLength(line, maxLength);
        return editor;
    }
    auto* combo = new widgets::DropDownCell(parent);
    combo->addItems(index.data(TableModel::ItemsRole).toStringList());
    if (index.data(TableModel::TypedRole).toBool()) {
        combo->setEditable(true);
        // Qt's completion ignores case and puts an item's text over what was typed.
        combo->setCompleter(nullptr);
        if (maxLength > 0) platform::setMaxLength(combo->lineEdit(), maxLength);
    }
    return combo;
}

bool GridDelegate::dropsDown(const QModelIndex& index) const { return kindOf(index) == CellKind::List; }

bool isDropKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers shifts = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_F4 && shifts == Qt::NoModifier) || (key.key() == Qt::Key_Down && shifts == Qt::AltModifier);
}

void dropList(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->showPopup();
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        if (combo->isEditable()) combo->setEditText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        // Nothing chosen: the cell keeps its text, even one that is not an item.
        if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    FixedCellDelegate::initStyleOption(option, index);
    if (kindOf(index) == CellKind::Check) option->displayAlignment = Qt::AlignCenter;
}

EditorGrid::EditorGrid(TableModel& model, QWidget* parent) : ClickGrid(parent), model_(model)
{
    // Column 0 holds the row numbers; fixed row heights, set before the model arrives, keep a long
    // table free of per-row work.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setModel(&model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    applyHidden();
    connect(&model_, &TableModel::columnHiddenChanged, this, [this](int c, bool h) { setColumnHidden(c, h); });
    connect(&model_, &QAbstractItemModel::modelReset, this, &EditorGrid::applyHidden);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int c) {
        if (onDblClickCell) onDblClickCell(0, c);
    });
}

bool EditorGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        pinMinimumSectionSize();
    return QTableView::eventFilter(watched, event);
}

void EditorGrid::stretchLastColumn()
{
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->installEventFilter(this);
    pinMinimumSectionSize();
}

void EditorGrid::pinMinimumSectionSize()
{
    // A stretched layout gives each section at least the least width the header's font gives, which the
    // header left to itself works out anew for every section at each layout: kept instead, until the
    // font or the style changes.
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(-1);
    header->setMinimumSectionSize(header->minimumSectionSize());
}

void EditorGrid::applyHidden()
{
    // A reset shows every column again, and a column the model shows again is shown as it says so
    // (columnHiddenChanged): only the hidden ones are set.
    for (int c = 0; c < model_.columns(); ++c)
        if (model_.isHidden(c)) setColumnHidden(c, true);
}

int EditorGrid::selectedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void EditorGrid::selectCell(int row, int column)
{
    const QModelIndex i = model_.index(row - 1, column);
    if (!i.isValid()) return;
    // A shown view scrolls to a cell that becomes current itself.
    const bool scrolls = hasAutoScroll() && isVisible() && i != currentIndex();
    setCurrentIndex(i);
    if (!scrolls) scrollTo(i);
}

void EditorGrid::commitEdit()
{
    if (QWidget* w = indexWidget(currentIndex())) {
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void EditorGrid::keyPress(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    int key = kEnter;
    if (enter && onKeyPress) onKeyPress(key);
    if (enter && key == 0) {
        event->accept();
        return;
    }
    ClickGrid::keyPress(event);
}

void Grid_DblClick_AutoSize(EditorGrid& grid, int ARow, int ACol, bool Opt_Double_Click_Auto_Size)
{
    if (Opt_Double_Click_Auto_Size && ARow == 0) grid.resizeColumnToContents(ACol);
}

bool Grid_Enter_Next_Cell(EditorGrid& grid, int& Key, bool Opt_Jump_Field_Tables)
{
    if (!Opt_Jump_Field_Tables || Key != kEnter) return false;
    const QModelIndex i = grid.currentIndex();
    if (i.isValid()) {
        const CellPos next = nextCell(grid.table(), {i.row() + 1, i.column()});
        grid.selectCell(next.row, next.column);
    }
    Key = 0;
    return true;
}

} // namespace editors
