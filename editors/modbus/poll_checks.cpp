/*
 * Builds the row checks, byte budgets and map type that the serial and TCP Modbus poll editors
 * have in common. The checks are closures that read their limits from CheckEnv by name when they
 * run, so one table description serves different products and settings. That works only if the
 * editor has put the budgets and the map type into env beforehand, through setBudgets and its
 * Hide_Columns.
 */
#include "editors/modbus/poll_checks.h"

#include "common/text.h"
#include "editors/columns.h"
#include "editors/snmp/snmp_trap_table.h"
#include "products/products.h"
#include "tables/pargen_file.h"

#include <algorithm>

namespace editors::modbus {

bool readBitType(const QString& type)
{
    const QString k = common::choiceKey(type);
    return k == QLatin1String("COIL STATUS") || k == QLatin1String("INPUT STATUS");
}

bool writeBitType(const QString& type) { return common::choiceKey(type) == QLatin1String("COIL STATUS"); }

// A blank or unknown type is not a bit type, so such a row falls under the register rules.
RowPredicate bitType(int typeColumn, TypeTest test, bool want)
{
    return [=](const RowRef& r, const CheckEnv&) { return test(r.text(typeColumn)) == want; };
}

// The closure keeps the pointer `budget`, not a copy of the name, so the name must outlive the
// check; the constants in the header do.
CheckSpec lastByteFits(int slot, int typeColumn, int npColumn, int posColumn, int bitColumn, TypeTest test,
                       const char* budget)
{
    RowPredicate fits = [=](const RowRef& r, const CheckEnv& env) {
        const int64_t position = r.number(posColumn);
        const int64_t npoint = r.number(npColumn);
        // Bytes count from 0. Twelve bits from position 10 and start bit 5 end in byte 10 + (12 +
        // 5 - 1) / 8 = 12; three registers from position 10 end in byte 10 + 6 - 1 = 15, which
        // needs a budget of at least 16. A blank start bit counts as 0.
        const int64_t last = test(r.text(typeColumn))
                                 ? position + (npoint + common::strToIntDef(r.text(bitColumn), 0) - 1) / 8
                                 : position + 2 * npoint - 1;
        return last < env.var(budget);
    };
    return {.kind = CheckKind::Custom, .column = posColumn, .slot = slot, .passes = fits};
}

CheckSpec formatChosen(int column, int slot, bool (*hasFormat)(int productIndex), const char* mapVar)
{
    RowPredicate when = [=](const RowRef&, const CheckEnv& env) {
        return hasFormat(env.productIndex) && env.var(mapVar) == 0;
    };
    return {.kind = CheckKind::NotBlank, .column = column, .slot = slot, .when = when};
}

std::vector<CheckSpec> pollChecks(int slaveColumn, int maxErrorColumn, const PollSlots& s, const PollLimits& l,
                                  TypeTest bits, const char* budget, bool (*hasFormat)(int productIndex),
                                  const char* mapVar)
{
    using namespace editors::columns;
    // Two anchor columns are needed because a write table has its OnChange column between PollTime
    // and Max Error, while a read table has none.
    const int type = slaveColumn + 1, address = slaveColumn + 2, npoint = slaveColumn + 3, pollTime = slaveColumn + 4;
    const int position = maxErrorColumn + 1, bit = maxErrorColumn + 2, format = maxErrorColumn + 5;
    // The two NPoint checks have opposite conditions, so exactly one applies to a row. Position
    // may go up to the budget minus one: 0 to 1023 for a budget of 1024.
    return {
        range(slaveColumn, s.slave, l.slaveLo, l.slaveHi),
        notEmpty(type, s.type),
        range(address, s.address, 0, 65535),
        rangeWithBound(npoint, s.npoint, 1, {.constant = l.bitPoints}, bitType(type, bits, true)),
        rangeWithBound(npoint, s.npoint, 1, {.constant = l.regPoints}, bitType(type, bits, false)),
        range(pollTime, s.pollTime, l.pollTimeLo, 100000000),
        range(maxErrorColumn, s.maxError, 0, 100000000),
        rangeWithBound(position, s.position, 0, {.constant = -1, .var = budget}),
        notEmpty(bit, s.bit, bitType(type, bits, true)),
        lastByteFits(s.lastByte, type, npoint, position, bit, bits, budget),
        formatChosen(format, s.format, hasFormat, mapVar),
    };
}

ByteBudgets budgetsFrom(std::span<const BudgetRow> rows, int productIndex, const tables::ParGenReading& parGen)
{
    for (const BudgetRow& row : rows) {
        if (!row.products.contains(productIndex)) continue;
        return {parGen.file().integer(row.readKey), parGen.file().integer(row.writeKey)};
    }
    return {kFixedBudget, kFixedBudget};
}

// A result of 0 covers two cases, a product without formats and a per-poll format in use, so
// callers must ask hasFormat as well to tell them apart. The ParGen setting is read only for
// products where the map type can be chosen.
int selectTypeMap(bool (*hasFormat)(int productIndex), int productIndex, const tables::ParGenReading& parGen)
{
    if (!hasFormat(productIndex)) return 0;
    if (products::snmpMapType(productIndex) != products::SnmpMapType::Chosen) return 1;
    return snmp::snmpMapTypeOf(parGen);
}

void PollEditor::setBudgets(const ByteBudgets& b, int readPositionColumn, int writePositionColumn)
{
    env.vars[kNByteIn] = b.NByte_IN;
    env.vars[kNByteOut] = b.NByte_OUT;
    // The list is compared with the budget clamped to kMaxPositionItems, as a larger budget would
    // otherwise differ from a capped list on each call. The checks still use the full budget held
    // in env.
    const auto refresh = [this](int t, int column, int budget) {
        if (table(t).items(column).size() != std::clamp(budget, 0, columns::kMaxPositionItems))
            table(t).setItems(column, columns::positions(budget));
    };
    refresh(0, readPositionColumn, b.NByte_IN);  // the read table is the first, the write table the second
    refresh(1, writePositionColumn, b.NByte_OUT);
}

} // namespace editors::modbus
