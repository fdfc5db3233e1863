#include "widgets/fixed_cells.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace widgets {

void FixedCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The grid greys a cell that is not enabled; an enabled grid draws its fixed cells as the rest.
    const QWidget* grid = option->widget;
    if (!(index.flags() & Qt::ItemIsEnabled) && grid && grid->isEnabled()) {
        option->state |= QStyle::State_Enabled;
        option->palette.setCurrentColorGroup(QPalette::Normal);
    }
}

namespace {

// Column 0 as the grid draws it: the grid's view options (its focus, font, palette) for every cell.
class ColumnView : public QTableView {
public:
    ColumnView(QTableView* grid, const FixedColumn::Options& gridOptions) : QTableView(grid), gridOptions_(gridOptions) {}

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override { gridOptions_(option); }

private:
    const FixedColumn::Options& gridOptions_;
};

// Paints a cell with the grid's delegate for it. It edits nothing: the grid's delegates stay bound to
// the grid alone, so an editor they close is never closed again by this view.
class GridPainter : public QAbstractItemDelegate {
public:
    GridPainter(const QTableView* grid, QObject* parent) : QAbstractItemDelegate(parent), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        grid_->itemDelegateForIndex(index)->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return grid_->itemDelegateForIndex(index)->sizeHint(option, index);
    }

private:
    const QTableView* grid_;
};

} // namespace

FixedColumn::FixedColumn(QTableView* grid, Options gridOptions) : QObject(grid), grid_(grid), gridOptions_(std::move(gridOptions)) {}

// The view goes first, hearing nothing more from here: it draws with the grid's options, which live here.
FixedColumn::~FixedColumn()
{
    if (!view_) return;
    view_->viewport()->removeEventFilter(this);
    delete view_;
}

bool FixedColumn::fixed() const
{
    const QAbstractItemModel* model = grid_->model();
    if (!model || model->rowCount(grid_->rootIndex()) == 0 || model->columnCount(grid_->rootIndex()) == 0 || grid_->isColumnHidden(0))
        return false;
    return !(model->index(0, 0, grid_->rootIndex()).flags() & Qt::ItemIsEnabled);
}

void FixedColumn::make()
{
    view_ = new ColumnView(grid_, gridOptions_);
    view_->setObjectName(QStringLiteral("fixedColumn"));
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAutoScroll(false);
    view_->setItemDelegate(new GridPainter(grid_, view_));
    view_->setShowGrid(grid_->showGrid());
    view_->setGridStyle(grid_->gridStyle());
    view_->setWordWrap(grid_->wordWrap());
    view_->setTextElideMode(grid_->textElideMode());
    view_->setAlternatingRowColors(grid_->alternatingRowColors());
    view_->setIconSize(grid_->iconSize());
    view_->setVerticalScrollMode(grid_->verticalScrollMode());
    view_->setSelectionBehavior(grid_->selectionBehavior());
    view_->setSelectionMode(grid_->selectionMode());

    QHeaderView* rows = view_->verticalHeader();
    const QHeaderView* gridRows = grid_->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(gridRows->minimumSectionSize());
    rows->setDefaultSectionSize(gridRows->defaultSectionSize());
    QHeaderView* top = view_->horizontalHeader();
    QHeaderView* gridTop = grid_->horizontalHeader();
    if (gridTop->testAttribute(Qt::WA_SetFont)) top->setFont(gridTop->font());
    top->setDefaultAlignment(gridTop->defaultAlignment());
    top->setHighlightSections(gridTop->highlightSections());
    top->setSectionsClickable(gridTop->sectionsClickable());
    top->setMinimumSectionSize(gridTop->minimumSectionSize());
    top->setMaximumSectionSize(gridTop->maximumSectionSize());

    // Every column, so that the header draws column 0 as the first of several, as the grid's does;
    // only column 0 fits in the view.
    view_->setModel(grid_->model());
    view_->setRootIndex(grid_->rootIndex());
    view_->setSelectionModel(grid_->selectionModel());
    for (int r = 0; r < grid_->model()->rowCount(grid_->rootIndex()); ++r)
        if (const int h = grid_->rowHeight(r); h != view_->rowHeight(r)) view_->setRowHeight(r, h);
    connect(gridRows, &QHeaderView::sectionResized, this, [this](int row, int, int height) { view_->setRowHeight(row, height); });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(), &QScrollBar::setValue);
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { view_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value()); });

    // The header cell is the grid's: the grid's header answers a press, click or resize of it.
    for (auto signal : {&QHeaderView::sectionPressed, &QHeaderView::sectionClicked, &QHeaderView::sectionDoubleClicked,
                        &QHeaderView::sectionEntered, &QHeaderView::sectionHandleDoubleClicked}) {
        QObject::disconnect(top, signal, view_, nullptr);
        connect(top, signal, gridTop, [gridTop, signal](int section) { (gridTop->*signal)(section); });
    }
    connect(top, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == 0 && width != grid_->columnWidth(0)) grid_->setColumnWidth(0, width);
    });
    view_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);
}

void FixedColumn::update()
{
    const QHeaderView* top = grid_->horizontalHeader();
    if (top->offset() <= 0 || !fixed()) {
        if (view_) view_->hide();
        return;
    }
    if (!view_) make();
    if (view_->model() != grid_->model()) view_->setModel(grid_->model());
    if (view_->selectionModel() != grid_->selectionModel()) view_->setSelectionModel(grid_->selectionModel());
    // The view's cells lie where the grid's viewport is, its header cell where the grid's header is.
    const QRect port = grid_->viewport()->geometry();
    const int band = top->isHidden() ? 0 : port.top() - top->y();
    view_->horizontalHeader()->setHidden(top->isHidden());
    view_->horizontalHeader()->setFixedHeight(band);
    view_->setColumnWidth(0, grid_->columnWidth(0));
    view_->setGeometry(port.left(), port.top() - band, std::min(grid_->columnWidth(0), port.width()), port.height() + band);
    view_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
    if (view_->isHidden()) {
        view_->show();
        view_->raise();
    }
}

void FixedColumn::uncover(const QModelIndex& index)
{
    if (!index.isValid() || index.column() == 0 || !fixed()) return;
    const QHeaderView* top = grid_->horizontalHeader();
    const int left = top->sectionPosition(index.column());
    if (left - top->offset() < grid_->columnWidth(0)) grid_->horizontalScrollBar()->setValue(left - grid_->columnWidth(0));
}

QModelIndex FixedColumn::at(const QPoint& point) const
{
    if (!view_ || view_->isHidden() || point.x() < 0 || point.x() >= view_->width() || point.y() < 0) return {};
    const int row = grid_->rowAt(point.y());
    return row < 0 ? QModelIndex() : grid_->model()->index(row, 0, grid_->rootIndex());
}

bool FixedColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (view_ && watched == view_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            // The two viewports share their origin: the grid takes the event where it stands.
            QCoreApplication::sendEvent(grid_->viewport(), event);
            return true;
        default:
            break;
        }
    }
    // The grid draws its cells as active while it has the focus.
    if (view_ && watched == grid_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        view_->viewport()->update();
    return QObject::eventFilter(watched, event);
}

} // namespace widgets
