/*
 * Builds the one schema of the SNMP object file and answers from it whether a product has write
 * rows. The group builders run once, inside the first schema() call.
 */
#include "tables/snmp_trap.h"

namespace tables::snmp_trap {

namespace {
const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");
const QString kEmpty;

// An empty `absent` still fills the optional, so required() is false and a gap reads as empty
// text.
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
    // The attributes of read rows alone are left out, so Position is column 3 here against 7 in
    // the read group.
    return {
        .element = "SNMP_Trap_Write",
        .attributes = {{.name = Enable, .absent = kYes}, text(Community_Name), text(Type), text(Position),
                       text(Bit), text(NumBits), text(Description),
                       {.name = Conversion, .absent = QStringLiteral("None")}, text(Mnemonic)},
        .rows = {.fixed = kRows},
        // The M-Bus agent's entries are read only.
        .rowsFor = products::ProductSet([](int p) { return !(products::inFamily(p, products::Family::MBus) && products::isSnmpAgent(p)); }),
    };
}
} // namespace

bool hasWriteRows(int productIndex)
{
    // The rule itself stands in the group's `rowsFor`; asking it here keeps one source for both.
    return schema().groups[kWrite].rowsFor.contains(productIndex);
}

const Schema& schema()
{
    using PS = products::ProductSet;
    // `|` joins product 37 to the products without SNMP tables; a product in neither set gets the
    // fallback of Schema::version.
    static const Schema s{
        .root = "SNMP_Trap",
        .path = &products::ProjectFiles::FileName_SNMP_Trap,
        .groups = {readGroup(), writeGroup()},
        // A file of a product with SNMP tables carries its software version; every other file, and 37's, 1.202.
        .versions = {{PS([](int p) { return !products::hasSnmpTables(p); }) | PS{37},
                      "1.202"}},
    };
    return s;
}

} // namespace tables::snmp_trap
