#pragma once
// The Modbus master poll tables (ModbusM_SetAccess.xml): read and write polls with their byte budgets.
// The editor's part (columns, checks) on the file's schema in tables/set_access.h, which every other
// reader of the file shares.
#include "editors/modbus/poll_checks.h"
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

ByteBudgets byteBudgets(int productIndex, const tables::ParGenReading& parGen);

class SetAccessEditor : public PollEditor {
public:
    explicit SetAccessEditor(state::AppState& state);

    void Hide_Columns() override;

protected:
    void beforeLoad() override;
};

} // namespace editors::modbus
