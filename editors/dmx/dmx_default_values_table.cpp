/*
 * Describes the grid of DMX channel defaults as one shared object, built on the first call.
 */
#include "editors/dmx/dmx_default_values_table.h"

#include "editors/columns.h"

namespace editors::dmx {

namespace {
namespace dv = tables::dmx_default_values;
using namespace editors::columns;

TableSpec channels()
{
    TableSpec t;
    ColumnSpec value = text(dv::Default_Value, 946);
    value.initial = QStringLiteral("0");
    t.columns = {rowNumber(945), value, text(dv::Mnemonic, 947)};
    t.keyColumn = -1;
    t.extraRowsIgnored = true;
    t.errorRowSlot = 948;
    // The bounds are those of one byte, and the initial "0" set above already lies within them.
    t.checks = {range(D_Default_Value, 949, 0, 255)};
    return t;
}
} // namespace

const FileSpec& dmxDefaultValuesFile()
{
    static const FileSpec desc{.schema = &dv::schema(), .tables = {channels()}};
    return desc;
}

} // namespace editors::dmx
