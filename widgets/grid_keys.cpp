/*
 * Judges a key by its text's first character, then by its modifiers.
 */
#include "widgets/grid_keys.h"

namespace widgets {

bool typesIntoCell(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control) return false;
    // Shift is not tested, so Shift+A still types.
    return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace widgets
