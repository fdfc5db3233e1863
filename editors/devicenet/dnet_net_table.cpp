/*
 * Describes the DeviceNet slave grid and ties it to its XML schema, in one object built on the
 * first call and shared afterwards.
 */
#include "editors/devicenet/dnet_net_table.h"

#include "editors/columns.h"

namespace editors::devicenet {

namespace {
namespace net = tables::dnetm_net;
using namespace editors::columns;

TableSpec netTable()
{
    TableSpec t;
    // The order must follow NetColumn, because the key column and the range checks pick columns by
    // its values.
    t.columns = {
        rowNumber(552),
        text(net::ID, 553),
        text(net::NB_IN, 554),
        text(net::NB_OUT, 555),
        check(net::Reset_DeviceNet, 955),
        check(net::Reset_PROFINET, 956),
        text(net::Mnemonic, 556),
    };
    t.keyColumn = N_ID;
    t.errorRowSlot = 557;
    t.deleteAskSlot = 561;
    t.checks = {
        range(N_ID, 558, 0, 63),
        range(N_NB_IN, 559, 0, 65535),
        range(N_NB_OUT, 560, 0, 65535),
    };
    return t;
}
} // namespace

const FileSpec& dnetNetFile()
{
    static const FileSpec desc{.schema = &net::schema(), .tables = {netTable()}};
    return desc;
}

} // namespace editors::devicenet
