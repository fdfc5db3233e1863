#include "compiler/dmx.h"

#include "compiler/build.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "tables/dmx_default_values.h"
#include "tables/row_reader.h"

namespace compiler {

void Read_ParGen_824(BuildContext& c)
{
    namespace key = tables::pargen::dmx;
    ParameterBlock& s = c.second;
    s.set({{96, Width::U8, 0}, {97, Width::U8, 0}, {98, Width::U8, 0}, {99, Width::U8, 0},
           {468, Width::U16, 0}, {470, Width::U16, 0}, {472, Width::U16, 0}, {480, Width::U32, 0x68800}});
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;

    writeAddresses(s, readAddresses(k));
    s.u16(104, 0);
    s.text(1012, 32, stationName(k));
    // DMX_TYPE 0 is "IN", anything else "OUT"; the channels are the side that carries the DMX data.
    if (k.integer(key::TYPE) != 0) {
        const uint32_t channels = uint32_t(k.integer(key::NB_IN));
        s.u32(116, channels);
        s.u16(478, channels);
        s.u32(120, 1);
    } else {
        const uint32_t channels = uint32_t(k.integer(key::NB_OUT));
        s.u32(120, channels);
        s.u16(476, channels);
        s.u32(116, 1);
    }
}

void Read_DMX_Default_Values(BuildContext& c)
{
    namespace dv = tables::dmx_default_values;
    QByteArray& table = c.tables[Table::DmxTable];
    table = QByteArray(kDmxChannels, '\0');
    const tables::StrictFile file(dv::schema(), c.files, raiseBuildError);
    if (!file.exists()) return;
    int i = 0;
    // Channel by position, whatever the node: one that is no row gives 0; rows past 512 are not the device's.
    for (pugi::xml_node node : file.group(0).children()) {
        if (i == kDmxChannels) break;
        table[i++] = char(tables::attrInt(node.attribute(dv::Default_Value)).value_or(0) & 0xFF);
    }
}

void readDmx(BuildContext& c)
{
    Read_ParGen_824(c);
    Read_DMX_Default_Values(c);
}

} // namespace compiler
