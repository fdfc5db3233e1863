#include "widgets/fixed_cells.h"

#include <QWidget>

namespace shell {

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

} // namespace shell
