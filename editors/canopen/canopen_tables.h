#pragma once
// The CANopen editors: SDO server, SDO client and PDO tables with their byte budgets, the restart
// list and the node-guarding list. Columns and checks on the schemas of tables/canopen.h.
#include "editors/table_editor.h"
#include "tables/canopen.h"

namespace editors::canopen {

// Grid columns of the SDO server tables (both alike).
enum ServerColumn { SV_N = 0, SV_Index, SV_SubIndex, SV_NByte, SV_B1, SV_B2, SV_B3, SV_B4, SV_Mnemonic };
// SDO client read table; the write table has On Change after Poll Time.
enum ClientColumn { CL_N = 0, CL_Device_ID, CL_Index, CL_SubIndex, CL_NByte, CL_Poll_Time };
inline constexpr int kClientReadB1 = 6;
inline constexpr int kClientWriteOnChange = 6;
inline constexpr int kClientWriteB1 = 7;
// PDO tables: addresses B1..B8 from column 4; then TimeOut (receive) or Send Time, On Change, Sync,
// NumSync (transmit).
enum PdoColumn { PD_N = 0, PD_COB_ID, PD_ADD_ID, PD_Dimension, PD_B1 };
inline constexpr int kPdoAfterAddresses = PD_B1 + 8;  // TimeOut / Send_Time
enum RestartColumn { RS_ID = 0, RS_Enable, RS_Mnemonic };
enum GuardColumn { NG_N = 0, NG_NodeID, NG_GuardTime, NG_LifeTimeFactor, NG_Mnemonic };

inline constexpr int kFirstTable = 0;   // SDO read, receive PDO
inline constexpr int kSecondTable = 1;  // SDO write, transmit PDO

// Names of the budgets in CheckEnv: of the first and of the second table.
inline constexpr const char* kNByteIn = "NByte_IN";
inline constexpr const char* kNByteOut = "NByte_OUT";

const FileSpec& sdoServerFile();
const FileSpec& sdoClientFile();
const FileSpec& pdoFile();
const FileSpec& restartFile();
const FileSpec& nodeGuardFile();

// An SDO or PDO editor: the budgets of its two tables come from PROFINET_NB_IN and PROFINET_NB_OUT
// (1440 by default); the client and PDO files take them crosswise.
class BudgetEditor : public TableEditor {
public:
    enum class Budgets { Straight, Crosswise };
    BudgetEditor(const FileSpec& desc, Budgets budgets, state::AppState& state);

    int PROFINET_NByte_IN() const { return env.var(kNByteIn); }
    int PROFINET_NByte_OUT() const { return env.var(kNByteOut); }

protected:
    void beforeLoad() override;

private:
    Budgets budgets_;
};

std::unique_ptr<BudgetEditor> sdoServerEditor(state::AppState& state);
std::unique_ptr<BudgetEditor> sdoClientEditor(state::AppState& state);
std::unique_ptr<BudgetEditor> pdoEditor(state::AppState& state);

// The restart list: 127 fixed rows, every one saved.
class RestartEditor : public TableEditor {
public:
    explicit RestartEditor(state::AppState& state) : TableEditor(restartFile(), state) {}
    // Ticks (true) or clears every row's Enable ReStart; mnemonics stay.
    void selectAll(bool on);
};

} // namespace editors::canopen
