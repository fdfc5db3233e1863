#pragma once
// The PGN tables of the J1939 and NMEA 2000 products: one receive and one send file per family, each
// one grid of 62 rows with a byte budget. The editor's part (columns, checks) on the files' schemas in
// tables/pgn_frames.h, which the image compiler and the GSDML writer share.
#include "editors/table_editor.h"
#include "tables/pgn_frames.h"

namespace editors::pgn {

enum J1939ReceiveColumn {
    JR_N = 0, JR_DP, JR_PGN, JR_SA, JR_TP, JR_TP_Start, JR_TP_NByte, JR_Delete, JR_OnRequest, JR_OnReq_Time, JR_Mnemonic,
};
enum J1939SendColumn {
    JS_N = 0, JS_Priority, JS_DP, JS_PGN, JS_SA, JS_TP_NByte, JS_On_Request, JS_On_Data_Change, JS_On_Timer,
    JS_SendTimer, JS_Mnemonic,
};
enum NmeaReceiveColumn {
    NR_N = 0, NR_PGN, NR_SA, NR_TP, NR_FP, NR_TP_Start, NR_TP_NByte, NR_Delete, NR_Mnemonic,
};
enum NmeaSendColumn {
    NS_N = 0, NS_Priority, NS_PGN, NS_SA, NS_FP, NS_TP_NByte, NS_On_Request, NS_On_Data_Change, NS_On_Timer,
    NS_SendTimer, NS_Mnemonic,
};

inline constexpr int kJ1939Budget = 1438;
inline constexpr int kNmeaBudget = 512;
// Names of the byte budgets in CheckEnv.
inline constexpr const char* kNumByteIn = "NUM_BYTE_IN";
inline constexpr const char* kNumByteOut = "NUM_BYTE_OUT";

const FileSpec& j1939ReceiveFile();
const FileSpec& j1939SendFile();
const FileSpec& nmeaReceiveFile();
const FileSpec& nmeaSendFile();

enum class PgnTable { J1939Receive, J1939Send, NmeaReceive, NmeaSend };

class PgnEditor : public TableEditor {
public:
    PgnEditor(PgnTable table, state::AppState& state);

    // The byte budget of the table, set at each show.
    int budget() const { return env.var(budgetName_); }

protected:
    void beforeLoad() override;
    void afterLoad(const pugi::xml_document& file) override;

private:
    PgnTable kind_;
    const char* budgetName_;
    int budget_;
};

} // namespace editors::pgn
