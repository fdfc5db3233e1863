#include "editors/modbus/poll_checks.h"

#include "common/text.h"

#include <algorithm>

namespace editors::modbus {

bool readBitType(const QString& type)
{
    const QString k = common::choiceKey(type);
    return k == QLatin1String("COIL STATUS") || k == QLatin1String("INPUT STATUS");
}

bool writeBitType(const QString& type) { return common::choiceKey(type) == QLatin1String("COIL STATUS"); }

RowPredicate bitType(int typeColumn, TypeTest test, bool want)
{
    return [=](const RowRef& r, const CheckEnv&) { return test(r.text(typeColumn)) == want; };
}

CheckSpec lastByteFits(int slot, int typeColumn, int npColumn, int posColumn, int bitColumn, TypeTest test,
                       const char* budget)
{
    RowPredicate fits = [=](const RowRef& r, const CheckEnv& env) {
        const int64_t position = r.number(posColumn);
        const int64_t npoint = r.number(npColumn);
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

QStringList startBits() { return {"0", "1", "2", "3", "4", "5", "6", "7"}; }

QStringList positions(int count)
{
    count = std::min(count, kMaxPositionItems);
    QStringList items;
    items.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) items.append(QString::number(i));
    return items;
}

} // namespace editors::modbus
