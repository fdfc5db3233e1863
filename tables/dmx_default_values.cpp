#include "tables/dmx_default_values.h"

namespace tables::dmx_default_values {

const Schema& schema()
{
    static const Schema s{
        .root = "DMX_Default_Values",
        .path = &shell::ProjectFiles::FileName_DMX_Default_Values,
        .groups = {{
            .element = nullptr,
            .rowElement = "Row",
            .attributes = {{.name = Default_Value, .absent = QStringLiteral("0")}, {.name = Mnemonic, .absent = QString()}},
            .rows = {.parGenKey = "PROFINET_NB_IN", .parGenDefault = kChannels, .parGenMax = kChannels},
        }},
    };
    return s;
}

} // namespace tables::dmx_default_values
