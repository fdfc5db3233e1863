#pragma once
// What the serial and the TCP Modbus poll editors share: the type tests and the checks that depend on
// them.
#include "editors/table_editor.h"
#include "editors/table_model.h"
#include "editors/table_spec.h"
#include "products/products.h"
#include "tables/pargen_keys.h"

#include <QStringList>
#include <span>

namespace editors::modbus {

struct ByteBudgets {
    int NByte_IN;   // read table
    int NByte_OUT;  // write table
};

// Products whose budgets come from their ParGen.xml (the read table fills the converter's outputs).
struct BudgetRow {
    products::ProductSet products;
    tables::pargen::Key readKey;   // ParGen.xml key of the read table's budget
    tables::pargen::Key writeKey;  // and of the write table's
};
inline constexpr int kFixedBudget = 1024;
// The first row holding the product gives its budgets; any other product has kFixedBudget for each.
ByteBudgets budgetsFrom(std::span<const BudgetRow> rows, int productIndex, const tables::ParGenReading& parGen);

// Names of the limits in CheckEnv.
inline constexpr const char* kNByteIn = "NByte_IN";
inline constexpr const char* kNByteOut = "NByte_OUT";
inline constexpr const char* kSelectTypeMap = "Select_Type_Map";

bool readBitType(const QString& type);   // "Coil Status" or "Input Status", trimmed, any case
bool writeBitType(const QString& type);  // "Coil Status"
using TypeTest = bool (*)(const QString&);

// Rows whose type is (want) or is not (!want) a bit type.
RowPredicate bitType(int typeColumn, TypeTest test, bool want);

// The last byte a poll uses must lie within the budget named `budget`: registers take two bytes
// each, bits fill bytes from the start bit on.
CheckSpec lastByteFits(int slot, int typeColumn, int npColumn, int posColumn, int bitColumn, TypeTest test,
                       const char* budget);

// Format SNMP chosen, for the products with a per-poll format while the map variable `mapVar` is 0.
CheckSpec formatChosen(int column, int slot, bool (*hasFormat)(int productIndex), const char* mapVar);

// Message slots of one poll table's checks from the Slave ID on, in field order.
struct PollSlots {
    int slave, type, address, npoint, pollTime, maxError, position, bit, lastByte, format;
};
struct PollLimits {
    int32_t slaveLo, slaveHi;
    int32_t bitPoints, regPoints;  // the most points of a bit poll and of a register poll
    int32_t pollTimeLo;
};
// The checks of a poll from the Slave ID to the Format SNMP, in field order. Type, Address, NPoint and
// PollTime follow the Slave ID column, Position, Start Bit, Swap, Swap Word and Format SNMP the Max
// Error column, in every poll table.
std::vector<CheckSpec> pollChecks(int slaveColumn, int maxErrorColumn, const PollSlots& slots, const PollLimits& limits,
                                  TypeTest bits, const char* budget, bool (*hasFormat)(int productIndex),
                                  const char* mapVar);

// 1 when the SNMP map is used without a per-poll format (the Format SNMP columns hidden and not
// checked), else 0; `hasFormat` tells the products whose polls carry a format.
int selectTypeMap(bool (*hasFormat)(int productIndex), int productIndex, const tables::ParGenReading& parGen);

// What both poll editors are: a read and a write table, their byte budgets and map type in `env`,
// and the window width their shown columns give.
class PollEditor : public TableEditor {
public:
    using TableEditor::TableEditor;

    int NByte_IN() const { return env.var(kNByteIn); }
    int NByte_OUT() const { return env.var(kNByteOut); }
    int Select_Type_Map() const { return env.var(kSelectTypeMap); }
    int clientWidth() const { return clientWidth_; }

    // The Format SNMP columns shown or hidden by product and map type; the window width with them.
    virtual void Hide_Columns() = 0;

protected:
    // The budgets into `env` and the Position lists (made anew only when a budget changed).
    void setBudgets(const ByteBudgets& b, int readPositionColumn, int writePositionColumn);

    int clientWidth_ = 0;
};

} // namespace editors::modbus
