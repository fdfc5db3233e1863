#pragma once
// The wizard of the main window per product, as data: which step buttons stand where, the caption,
// the rows, the client size, the SNMP gating rule. The window only applies it.
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace state {
class LangStrings;
}

namespace shell {

// Every button of the main window; the step handler dispatches on these.
enum class Step {
    New,
    Open,
    Prm_Gen,
    CreateBin,
    PROFINET_XML,
    PROFIBUS_GSD,
    CAN_Rec_Frame,
    CAN_Send_Frame,
    CAN_Rec_Info,
    CAN_Send_Info,
    DNet_Net,
    DNet_Offset,
    ModM_SetAccess,
    J1939_Rec_Frame,
    J1939_Send_Frame,
    NMEA_Rec_Frame,
    NMEA_Send_Frame,
    SDO_Server_CANopen,
    SDO_Client_CANopen,
    PDO_CANopen,
    NodeGuard_CANopen,
    ReStart_Devices_CANopen,
    CANopen_EDS,
    MBus,
    DMX_Default,
    SNMP_Trap,
    SNMP_MIB,
    ScanDecode,
    Info,
    Opz,
    Close,
};
inline constexpr int kStepCount = int(Step::Close) + 1;

struct StepButton {
    Step step;
    const char* name;       // the control's name, e.g. "Btn_New"
    int textSlot;           // message-table slot of its caption (hint for the icon buttons), -1 for fixed
    const char* fixedText;  // caption when textSlot is -1
    bool needsProject;      // refuses with "Error! Project not Valid" while no project is open
};
std::span<const StepButton> stepButtons();  // indexed by Step
const StepButton& stepButton(Step step);

// Pixel grid of the window (client coordinates).
inline constexpr int kClientWidth = 694;
inline constexpr int kStepLeft = 80;
inline constexpr int kStepRightLeft = 258;
inline constexpr int kStepWidth = 170;
inline constexpr int kStepHeight = 36;
inline constexpr int kMaxRows = 10;
inline constexpr int rowTop(int row) { return 112 + 44 * (row - 1); }
inline constexpr int stepLabelTop(int row) { return 128 + 44 * (row - 1); }

struct Placement {
    Step step;
    int row;
    int left;
    int top() const { return rowTop(row); }
};

// The SNMP steps of some products are switched by ParGen.xml.
enum class SnmpGating {
    None,
    MapType,    // Select_Type reading SNMP_MapType (products 18, 19)
    AlwaysOn,   // Select_Type that always enables (products 30, 1018)
    MapSnmp,    // Select_Map_SNMP reading SNMP_MAP (product 21)
};

struct MainLayout {
    int productIndex = 0;
    int lastRow = 0;                   // N: the row of Update Device
    std::vector<Placement> buttons;    // numbered steps, Btn_ScanDecode apart
    bool scanDecode = false;           // Btn_ScanDecode at 516 / 70
    bool link = true;                  // L_Velmor on row N
    bool oemLink = false;              // the link shows and opens the OEM customer's address
    SnmpGating gating = SnmpGating::None;

    int clientHeight() const { return rowTop(lastRow) + 152; }
    int separatorTop() const { return rowTop(lastRow) + 51; }
    int linkTop() const { return stepLabelTop(lastRow); }
    const Placement* find(Step step) const;
};

inline constexpr int kScanDecodeLeft = 516;
inline constexpr int kScanDecodeTop = 70;
inline constexpr int kLinkLeft = 565;

// The product has its family's wizard row (a row that may be empty).
bool hasWizardRows(int productIndex);
// The layout of a product of the table (throws std::invalid_argument for any other index).
MainLayout mainLayout(int productIndex);
// The window caption; every caption ends with one blank.
QString mainCaption(int productIndex);
// Fixed texts of the step labels 9 and 10 (labels 1 to 8 take slots 1 to 8).
QString stepLabelText(int row, const state::LangStrings& texts);

// The dialogs the program creates after the main window, in creation order.
enum class Form {
    FNew_Project,
    FOpenConf,
    FAbout,
    FParGen,
    FBootTCP,
    F_Rec_Info,
    F_Sen_Info,
    FCAN_Rec_Frames,
    FCAN_Send_Frame,
    FDefOffset,
    FDNet,
    FProfinetFileName,
    FSetAccess,
    FReceiveNMEA,
    FTransmitNMEA,
    FReceiveJ1939,
    FTransmitJ1939,
    FSet_PDO_Access,
    FSet_SDO_Client_Access,
    FSet_SDO_Server_Access,
    FMeter_Bus,
    FNewIDNode,
    FSoftOptions,
    FModbus_TCP_Master_Set_Access,
    FAdvanceFunctions,
    FDMXDefVal,
    FSNMP_Trap_Access,
    FInsertKeyWireless,
    FModbusStartAdd_SD,
    FScanDecode,
    FScanModbusStart,
    FReStart_Devices,
    FNodeGuard,
    FSNMP_Trap_Access_MBus,
};
inline constexpr int kFormCount = int(Form::FSNMP_Trap_Access_MBus) + 1;

// The dialog a step shows modally, for the steps that do only that; none for the others.
std::optional<Form> stepForm(Step step, int productIndex);
// The dialogs whose texts follow a language change, in the order they are relabelled (after the main window).
std::span<const Form> changeLanguageOrder();

// What ParGen.xml holds for the gating key, as the window found it.
struct GatingInput {
    bool fileExists = false;
    bool hasRoot = false;                 // the document's first node is an element
    std::optional<QString> keyText;       // the key's element text; none when absent
};
// The map type Select_Type finds: 1 without a file or a root, 0 without the key, else the key's integer.
int snmpMapType(const GatingInput& input);
// Whether Btn_SNMP_Trap and Btn_SNMP_MIB are enabled.
bool snmpStepsEnabled(SnmpGating gating, const GatingInput& input);

// The scan window's device code (11 for product 10, 20 for 21, else 0) and form type (always wired only).
int Get_XML_Code_Dev(int productIndex);
inline constexpr int Get_Form_Type() { return 0; }

// The page the link label opens: the maker's product page for its own products, the OEM customer's
// address for 3004, none for 1018 and 2004.
QString productWebPage(int productIndex, const QString& makerSite, const QString& oemSite);
// The address as the link label shows it: no scheme, no trailing slash.
QString shownAddress(const QString& site);

} // namespace shell
