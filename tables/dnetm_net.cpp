#include "tables/dnetm_net.h"

namespace tables::dnetm_net {

const Schema& schema()
{
    // Files written before the reset columns existed load with both resets off.
    const QString no = QStringLiteral("N");
    static const Schema s{
        .root = "DNET_Net",
        .path = &products::ProjectFiles::FileName_DNETM_Net,
        .groups = {{
            .attributes = {{.name = ID}, {.name = NB_IN}, {.name = NB_OUT}, {.name = Reset_DeviceNet, .absent = no},
                           {.name = Reset_PROFINET, .absent = no}, {.name = Mnemonic}},
            .rows = {.fixed = kMaxSlaves},
        }},
    };
    return s;
}

} // namespace tables::dnetm_net
