#pragma once
// The Modbus TCP master poll tables (ModbusTCPM_SetAccess.xml): read and write polls, each naming its
// server by IP address and port; no Enable column, every row up to the first blank address is a poll.
#include "editors/modbus/poll_checks.h"
#include "tables/tcp_set_access.h"

namespace editors::modbus {

enum TcpReadColumn {
    TR_N = 0, TR_IP_Address, TR_Port, TR_Slave_ID, TR_Type, TR_Address, TR_NPoint, TR_PollTime, TR_MaxError,
    TR_Position, TR_Bit, TR_Swap, TR_Swap_Word, TR_Format_SNMP, TR_Mnemonic,
};
enum TcpWriteColumn {
    TW_N = 0, TW_IP_Address, TW_Port, TW_Slave_ID, TW_Type, TW_Address, TW_NPoint, TW_PollTime, TW_OnChange,
    TW_MaxError, TW_Position, TW_Bit, TW_Swap, TW_Swap_Word, TW_Format_SNMP, TW_Force_F16, TW_Mnemonic,
};
inline constexpr int kTcpReadTable = tables::tcp_set_access::kRead;
inline constexpr int kTcpWriteTable = tables::tcp_set_access::kWrite;

const FileSpec& tcpSetAccessFile();

// True when the text is not a dotted IPv4 address: empty, fewer than four parts, or a part (the
// fourth being the whole rest) that is no number within 0..255.
bool Check_IP_Address(const QString& IP_Address);

bool hasTcpSnmpFormat(int productIndex);

class TcpSetAccessEditor : public PollEditor {
public:
    explicit TcpSetAccessEditor(state::AppState& state);

    void Hide_Columns() override;

protected:
    void beforeLoad() override;
};

} // namespace editors::modbus
