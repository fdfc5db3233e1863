#include "tables/snmp_trap.h"

namespace tables::snmp_trap {

namespace {
const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");
const QString kEmpty;

Attribute text(const char* name) { return {.name = name, .absent = kEmpty}; }

Group readGroup()
{
    return {
        .element = "SNMP_Trap_Read",
        .attributes = {{.name = Enable, .absent = kYes}, text(Community_Name), text(Type),
                       {.name = On_Change, .absent = kNo}, {.name = On_Command, .absent = kNo},
                       {.name = On_Timer, .absent = kNo}, text(Time), text(Position), text(Bit), text(NumBits),
                       text(Description), text(IP_Address), {.name = Conversion, .absent = QStringLiteral("None")},
                       text(Mnemonic)},
        .rows = {.fixed = kRows},
    };
}

Group writeGroup()
{
    return {
        .element = "SNMP_Trap_Write",
        .attributes = {{.name = Enable, .absent = kYes}, text(Community_Name), text(Type), text(Position),
                       text(Bit), text(NumBits), text(Description),
                       {.name = Conversion, .absent = QStringLiteral("None")}, text(Mnemonic)},
        .rows = {.fixed = kRows},
        // The M-Bus agent's entries are read only.
        .rowsFor = shell::ProductSet([](int p) { return !(shell::inFamily(p, shell::Family::MBus) && shell::isSnmpAgent(p)); }),
    };
}
} // namespace

bool hasWriteRows(int productIndex)
{
    return schema().groups[kWrite].rowsFor.contains(productIndex);
}

const Schema& schema()
{
    using PS = shell::ProductSet;
    static const Schema s{
        .root = "SNMP_Trap",
        .path = &shell::ProjectFiles::FileName_SNMP_Trap,
        .groups = {readGroup(), writeGroup()},
        .versions = {{PS{15, 21}, "1.202"}, {PS{16}, "1.103"}, {PS{17, 20}, "1.200"}, {PS{18, 1018}, "1.701"},
                     {PS{19}, "1.506"}, {PS{30, 33}, "1.002"}, {PS{32}, "1.001"}, {PS{34, 35}, "1.000"},
                     {PS::all(), "1.202"}},
    };
    return s;
}

} // namespace tables::snmp_trap
