#pragma once
// The Modbus master poll tables (ModbusM_SetAccess.xml): read and write polls with their byte budgets.
// The editor's part (columns, checks) on the file's schema in tables/set_access.h, which every other
// reader of the file shares.
#include "editors/table_editor.h"
#include "tables/set_access.h"

namespace editors::modbus {

// Grid columns of the read table ("Modbus_Read").
enum ReadColumn {
    R_N = 0, R_Enable, R_Slave_ID, R_Type, R_Address, R_NPoint, R_PollTime, R_MaxError, R_Position, R_Bit,
    R_Swap, R_Swap_Word, R_Format_SNMP, R_Mnemonic,
};
// Grid columns of the write table ("Modbus_Write").
enum WriteColumn {
    W_N = 0, W_Enable, W_Slave_ID, W_Type, W_Address, W_NPoint, W_PollTime, W_OnChange, W_MaxError, W_Position,
    W_Bit, W_Swap, W_Swap_Word, W_Format_SNMP, W_Force_F16, W_Mnemonic,
};
inline constexpr int kReadTable = tables::set_access::kRead;
inline constexpr int kWriteTable = tables::set_access::kWrite;

const FileSpec& setAccessFile();

// The products whose polls carry an SNMP data format (the column is in their file).
bool hasSnmpFormat(int productIndex);

struct ByteBudgets {
    int NByte_IN;   // read table
    int NByte_OUT;  // write table
};
ByteBudgets byteBudgets(int productIndex, const QString& parGenPath);

// Names of the limits in CheckEnv.
inline constexpr const char* kNByteIn = "NByte_IN";
inline constexpr const char* kNByteOut = "NByte_OUT";
inline constexpr const char* kSelectTypeMap = "Select_Type_Map";

class SetAccessEditor : public TableEditor {
public:
    explicit SetAccessEditor(shell::AppState& state);

    int NByte_IN() const { return env.var(kNByteIn); }
    int NByte_OUT() const { return env.var(kNByteOut); }
    int Select_Type_Map() const { return env.var(kSelectTypeMap); }
    int clientWidth() const { return clientWidth_; }

    // The Format SNMP columns shown or hidden by product and map type; the window width with them.
    void Hide_Columns();

protected:
    void beforeLoad() override;

private:
    int clientWidth_ = 0;
};

} // namespace editors::modbus
