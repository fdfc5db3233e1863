#pragma once
// The SNMP objects of the agent products (SNMP_Trap.xml): read objects (also sent as traps) and write
// objects, each mapped onto a byte and bit range of the converter's data image. Column 0 is the
// object number the MIB gives the row.
#include "editors/table_editor.h"
#include "tables/snmp_trap.h"

namespace editors::snmp {

enum ReadColumn {
    R_N = 0, R_Enable, R_Community_Name, R_Type, R_On_Change, R_On_Command, R_On_Timer, R_Time, R_Position,
    R_Bit, R_NumBits, R_Description, R_IP_Address, R_Conversion, R_Mnemonic,
};
enum WriteColumn {
    W_N = 0, W_Enable, W_Community_Name, W_Type, W_Position, W_Bit, W_NumBits, W_Description, W_Conversion,
    W_Mnemonic,
};
inline constexpr int kReadTable = tables::snmp_trap::kRead;
inline constexpr int kWriteTable = tables::snmp_trap::kWrite;

const FileSpec& snmpTrapFile();

// The SNMP map type of ParGen.xml for the products that let the user choose it: 1 without the file
// or when it cannot be read, 0 without the key or when it is not a number.
int snmpMapTypeOf(const tables::ParGenReading& parGen);

// Columns and tabs of a product (with its map type).
struct SnmpLayout {
    bool onCommand;   // read "On CMD"
    bool conversion;  // "Conversion" of both grids, checked only when shown
    bool writeTab;
};
SnmpLayout snmpLayout(int productIndex, int mapType);

inline constexpr const char* kShowConversion = "Show_Conversion";

class SnmpTrapEditor : public TableEditor {
public:
    explicit SnmpTrapEditor(state::AppState& state);

    void Hide_Columns();
    const SnmpLayout& layout() const { return layout_; }
    // Numbers the enabled rows of a table in column 0 (the object numbers).
    void Index_Row_Build(int t);

protected:
    void beforeLoad() override;
    std::optional<QString> checkAll() const override;

private:
    SnmpLayout layout_{};
};

} // namespace editors::snmp
