/*
 * Builds the schema of the DMX default values once, on first call, and returns a reference to it.
 * The row count follows a pargen key, with 512 as both default and maximum.
 */
#include "tables/dmx_default_values.h"

#include "tables/pargen_keys.h"

namespace tables::dmx_default_values {

const Schema& schema()
{
    static const Schema s{
        .root = "DMX_Default_Values",
        .path = &products::ProjectFiles::FileName_DMX_Default_Values,
        .groups = {{
            .element = nullptr,
            .rowElement = "Row",
            .attributes = {{.name = Default_Value, .absent = QStringLiteral("0")}, {.name = Mnemonic, .absent = QString()}},
            .rows = {.parGenKey = pargen::dmx::NB_IN.name, .parGenDefault = kChannels, .parGenMax = kChannels},
        }},
    };
    return s;
}

} // namespace tables::dmx_default_values
