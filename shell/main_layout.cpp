/*
 * Works out the main window's wizard for a product index from constant tables: the step buttons
 * and their rows, the caption, the dialog behind a step, the SNMP gating and the web link. A
 * layout starts from the product's row in the products table; the rows for its family, node
 * guarding and Ethernet side are joined, then numbered from 3, with Update Device last. Nothing is
 * kept between calls, so their order does not matter. An index without a layout or caption raises
 * an exception, while the plain lookups answer null, none or 0.
 */
#include "shell/main_layout.h"

#include "common/text.h"
#include "products/converters.h"
#include "products/products.h"
#include "state/lang_strings.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace shell {

namespace {
using S = Step;

// stepButton() indexes this table with the enum value, so the entries must stand in the order of
// Step: Btn_Open is entry 1 because Step::Open is 1.
constexpr StepButton kButtons[] = {
    {S::New, "Btn_New", 17, nullptr, false},
    {S::Open, "Btn_Open", 18, nullptr, false},
    {S::Prm_Gen, "Btn_Prm_Gen", 19, nullptr, true},
    {S::CreateBin, "Btn_CreateBin", 20, nullptr, true},
    {S::PROFINET_XML, "Btn_PROFINET_XML", 21, nullptr, true},
    {S::PROFIBUS_GSD, "Btn_PROFIBUS_GSD", 37, nullptr, true},
    {S::CAN_Rec_Frame, "Btn_CAN_Rec_Frame", 22, nullptr, true},
    {S::CAN_Send_Frame, "Btn_CAN_Send_Frame", 23, nullptr, true},
    {S::CAN_Rec_Info, "Btn_CAN_Rec_Info", 24, nullptr, true},
    {S::CAN_Send_Info, "Btn_CAN_Send_Info", 25, nullptr, true},
    {S::DNet_Net, "Btn_DNet_Net", 26, nullptr, true},
    {S::DNet_Offset, "Btn_DNet_Offset", 27, nullptr, true},
    {S::ModM_SetAccess, "Btn_ModM_SetAccess", 28, nullptr, true},
    {S::J1939_Rec_Frame, "Btn_J1939_Rec_Frame", 29, nullptr, true},
    {S::J1939_Send_Frame, "Btn_J1939_Send_Frame", 30, nullptr, true},
    {S::NMEA_Rec_Frame, "Btn_NMEA_Rec_Frame", 31, nullptr, true},
    {S::NMEA_Send_Frame, "Btn_NMEA_Send_Frame", 32, nullptr, true},
    {S::SDO_Server_CANopen, "Btn_SDO_Server_CANopen", 33, nullptr, true},
    {S::SDO_Client_CANopen, "Btn_SDO_Client_CANopen", 34, nullptr, true},
    {S::PDO_CANopen, "Btn_PDO_CANopen", 35, nullptr, true},
    {S::NodeGuard_CANopen, "Btn_NodeGuard_CANopen", -1, "Set Node Guarding", true},
    {S::ReStart_Devices_CANopen, "Btn_ReStart_Devices_CANopen", -1, "ReStart Devices", true},
    {S::CANopen_EDS, "Btn_CANopen_EDS", 899, nullptr, true},
    {S::MBus, "Btn_MBus", 36, nullptr, true},
    {S::DMX_Default, "Btn_DMX_Default", 940, nullptr, true},
    {S::SNMP_Trap, "Btn_SNMP_Trap", 961, nullptr, true},
    {S::SNMP_MIB, "Btn_SNMP_MIB", 962, nullptr, true},
    {S::ScanDecode, "Btn_ScanDecode", 972, nullptr, true},
    {S::Info, "Btn_Info", 12, nullptr, false},
    {S::Opz, "Btn_Opz", 13, nullptr, false},
    {S::Close, "Btn_Close", 14, nullptr, false},
};
// Catches a missing or extra entry only. Two swapped entries would still compile and give each
// step the other's name and caption.
static_assert(std::size(kButtons) == size_t(kStepCount));

// One wizard row before it has a number: a button in the left column and, if set, one in the
// right.
struct RowSpec {
    Step left;
    std::optional<Step> right = std::nullopt;
};

using F = products::Family;
using PS = products::ProductSet;
constexpr products::EthernetSide PN = products::EthernetSide::Profinet;
constexpr products::EthernetSide SNMP = products::EthernetSide::SnmpAgent;

// Rows from 3 up to the one before Update Device; rows 1 and 2 are New + Open and Set Communication.
// A product's rows are its family's, the node guarding rows where it guards nodes, its Ethernet side's,
// then the family's `afterSide`; `lastRight` stands at the right of the last of them, or alone where
// there is none. Every family has its row, empty where it has no steps of its own.
struct FamilySteps {
    products::Family family;
    std::initializer_list<RowSpec> rows;
    std::optional<Step> lastRight = std::nullopt;
    std::initializer_list<RowSpec> afterSide = {};
};
const FamilySteps kFamilySteps[] = {
    {F::CAN, {{S::CAN_Rec_Frame, S::CAN_Rec_Info}, {S::CAN_Send_Frame, S::CAN_Send_Info}}},
    {F::DeviceNetMaster, {{S::DNet_Net, S::DNet_Offset}}},
    {F::ModbusMaster, {{S::ModM_SetAccess}}},
    {F::ModbusTcpMaster, {{S::ModM_SetAccess}}},
    {F::J1939, {{S::J1939_Rec_Frame}, {S::J1939_Send_Frame}}},
    {F::Nmea2000, {{S::NMEA_Rec_Frame}, {S::NMEA_Send_Frame}}},
    {F::MBus, {{S::MBus}}},
    {F::DMX, {{S::DMX_Default}}},
    {F::DeviceNetSlave, {}},
    {F::ProfibusSlave, {}, S::PROFIBUS_GSD},
    {F::ModbusSlave, {}},
    {F::CANopen, {{S::SDO_Server_CANopen}, {S::SDO_Client_CANopen}, {S::PDO_CANopen}}, S::CANopen_EDS},
    {F::Serial, {}},
    {F::ModbusTcpSlave, {}},
    {F::EtherNetIP, {}},
    {F::SnmpAgent, {{S::SNMP_Trap}}, std::nullopt, {{S::SNMP_MIB}}},  // the agent's steps around the PROFINET side's
    {F::Ethernet, {}},
};
// These rows depend on the single product and not on its family, so familyRows() adds them itself.
constexpr RowSpec kGuardingRows[] = {{S::NodeGuard_CANopen}, {S::ReStart_Devices_CANopen}};
constexpr RowSpec kProfinetRows[] = {{S::PROFINET_XML}};
constexpr RowSpec kSnmpAgentRows[] = {{S::SNMP_Trap}, {S::SNMP_MIB}};

// Null when the family has no entry: hasWizardRows() then answers false, while familyRows() goes
// on with the guarding and side rows alone.
const FamilySteps* familySteps(products::Family family)
{
    const auto it = std::ranges::find(kFamilySteps, family, &FamilySteps::family);
    return it == std::end(kFamilySteps) ? nullptr : &*it;
}

// The order of the insertions is the order on screen. A PROFINET CANopen product with node
// guarding and a GSDML writer gets six rows: SDO server, SDO client, PDO, node guarding, restart,
// and PROFINET_XML with CANopen_EDS at its right.
std::vector<RowSpec> familyRows(const products::ProductRow& row)
{
    std::vector<RowSpec> rows;
    // An open-only edition's tables come with its customer's project.
    const FamilySteps* family = row.openOnly ? nullptr : familySteps(row.family);
    if (family) rows.assign(family->rows.begin(), family->rows.end());
    if (row.nodeGuarding) rows.insert(rows.end(), std::begin(kGuardingRows), std::end(kGuardingRows));
    // The side is tested first, so a PROFINET product without a GSDML writer gets no side row at
    // all; the SNMP tables are asked about only for the other products.
    if (row.side == PN) {
        if (products::hasGsdmlWriter(row.index)) rows.insert(rows.end(), std::begin(kProfinetRows), std::end(kProfinetRows));
    } else if (products::hasSnmpTables(row.index)) {
        rows.insert(rows.end(), std::begin(kSnmpAgentRows), std::end(kSnmpAgentRows));
    }
    // Open-only editions leave here: they can have guarding and side rows, but neither afterSide
    // nor lastRight.
    if (!family) return rows;
    rows.insert(rows.end(), family->afterSide.begin(), family->afterSide.end());
    // This overwrites the right half of the last row, so that half must be free. It is for the
    // families that set lastRight: their own rows and the guarding and side rows have a left
    // button only.
    if (family->lastRight) {
        if (rows.empty())
            rows.push_back({*family->lastRight});
        else
            rows.back().right = family->lastRight;
    }
    return rows;
}

// Select_Type runs for the SNMP agents among the Modbus masters, Select_Map_SNMP for the M-Bus agent.
SnmpGating gatingOf(const products::ProductRow& row)
{
    // PROFINET products are out before the family counts, so a Modbus master is gated only on
    // another Ethernet side.
    if (row.side == PN) return SnmpGating::None;
    if (row.family == F::MBus) return SnmpGating::MapSnmp;
    if (row.family != F::ModbusMaster && row.family != F::ModbusTcpMaster) return SnmpGating::None;
    return row.snmpMapType == products::SnmpMapType::Fixed ? SnmpGating::AlwaysOn : SnmpGating::MapType;
}

// tailFor() takes the first entry whose set contains the product, so where sets overlap the
// earlier one wins.
struct Tail {
    products::ProductSet products;
    const char* tail;
};
// The maker's captions (the OEM editions have their own): "Velmor - Mekanor " + SW_Code + " - " + tail.
const Tail kTails[] = {
    {PS::of(F::CAN, PN), "PROFINET / CAN "},
    {PS::of(F::DeviceNetMaster), "PROFINET / DeviceNet m "},
    {PS::of(F::DeviceNetSlave), "PROFINET / DeviceNet s "},
    {PS::of(F::ProfibusSlave, PN), "PROFINET / PROFIBUS s "},
    {PS::of(F::ModbusMaster, PN), "PROFINET / Modbus m "},
    {PS::of(F::ModbusSlave, PN), "PROFINET / Modbus s "},
    {PS::of(F::J1939, PN), "PROFINET / J1939 "},
    {PS::of(F::Nmea2000, PN), "PROFINET / NMEA 2000 "},
    {PS::of(F::CANopen, PN), "PROFINET / CANopen "},
    {PS::of(F::Serial, PN), "PROFINET / Serial "},
    {PS::of(F::MBus, PN), "PROFINET / M-Bus "},
    {PS::of(F::ModbusTcpMaster, PN), "PROFINET / Modbus TCP Master "},
    {PS::of(F::ModbusTcpSlave, PN), "PROFINET / Modbus TCP Slave "},
    {PS::of(F::EtherNetIP, PN), "PROFINET / EtherNet/IP "},
    {PS::of(F::ModbusTcpSlave, SNMP), "Modbus TCP Slave / SNMP "},
    {PS::of(F::ModbusTcpMaster, SNMP), "Modbus TCP Master / SNMP "},
    {PS::of(F::SnmpAgent), "PROFINET Slave / SNMP "},
    {PS::of(F::MBus, SNMP), "M-Bus Master / SNMP Agent "},
    {PS::of(F::DMX, PN), "DMX / PROFINET "},
    {PS::of(F::ProfibusSlave, SNMP), "PROFIBUS slave / SNMP Agent "},
    {PS::of(F::Ethernet), "Ethernet / PROFINET "},
    {PS::of(F::J1939, SNMP), "J1939 / SNMP Agent "},
    {PS::of(F::CANopen, SNMP), "CANopen / SNMP Agent "},
    {PS::of(F::EtherNetIP, SNMP), "SNMP Agent / EtherNet/IP Slave "},
    // Agents of one family and side whose captions differ.
    {{15}, "CAN / SNMP "},
    {{34}, "CAN / SNMP Agent "},
    {{16}, "Modbus Slave / SNMP "},
    {{37}, "Modbus Slave / SNMP Agent "},
    {{18}, "Modbus Master / SNMP "},
    {{30}, "Modbus Master / SNMP Agent "},
};

// The OEM editions' captions: the customer's name (`oemName`), " - ", then this; each edition words its own.
struct OemCaption {
    int product;
    const char* afterName;
};
const OemCaption kOemCaptions[] = {
    {1018, "Mekanor QVX-DLT Desktop - Modbus Master / SNMP "},
    {2004, "Mekanor DX-QM27VT-220817 - PROFINET / Modbus m "},
    {3004, "SWQLT417 - PROFINET Converter "},
};

// Pairs a step with the dialog it opens. Steps missing from the table, such as New, CreateBin and
// SNMP_MIB, make stepForm() return none.
struct StepForm {
    Step step;
    Form form;
};
constexpr StepForm kStepForms[] = {
    {S::Prm_Gen, Form::FParGen},
    {S::CAN_Rec_Frame, Form::FCAN_Rec_Frames},
    {S::CAN_Send_Frame, Form::FCAN_Send_Frame},
    {S::CAN_Rec_Info, Form::F_Rec_Info},
    {S::CAN_Send_Info, Form::F_Sen_Info},
    {S::SNMP_Trap, Form::FSNMP_Trap_Access},
    {S::DNet_Net, Form::FDNet},
    {S::DNet_Offset, Form::FDefOffset},
    {S::ModM_SetAccess, Form::FSetAccess},
    {S::J1939_Rec_Frame, Form::FReceiveJ1939},
    {S::J1939_Send_Frame, Form::FTransmitJ1939},
    {S::NMEA_Rec_Frame, Form::FReceiveNMEA},
    {S::NMEA_Send_Frame, Form::FTransmitNMEA},
    {S::SDO_Server_CANopen, Form::FSet_SDO_Server_Access},
    {S::SDO_Client_CANopen, Form::FSet_SDO_Client_Access},
    {S::PDO_CANopen, Form::FSet_PDO_Access},
    {S::ReStart_Devices_CANopen, Form::FReStart_Devices},
    {S::NodeGuard_CANopen, Form::FNodeGuard},
    {S::MBus, Form::FMeter_Bus},
    {S::DMX_Default, Form::FDMXDefVal},
    {S::Info, Form::FAbout},
    {S::Opz, Form::FSoftOptions},
};

// Holds 27 of the 34 forms; FAbout, FDMXDefVal and FScanDecode are among those left out. A new
// dialog is not relabelled until it is added here and the count below is raised.
constexpr Form kChangeLanguageOrder[] = {
    Form::FProfinetFileName, Form::FBootTCP, Form::FNew_Project, Form::FOpenConf, Form::FParGen,
    Form::FSoftOptions, Form::FReceiveNMEA, Form::FTransmitNMEA, Form::FSetAccess, Form::FCAN_Rec_Frames,
    Form::FCAN_Send_Frame, Form::F_Rec_Info, Form::F_Sen_Info, Form::FSet_PDO_Access,
    Form::FSet_SDO_Client_Access, Form::FSet_SDO_Server_Access, Form::FReStart_Devices, Form::FNodeGuard,
    Form::FDefOffset, Form::FDNet, Form::FReceiveJ1939, Form::FTransmitJ1939, Form::FMeter_Bus,
    Form::FNewIDNode, Form::FAdvanceFunctions, Form::FModbus_TCP_Master_Set_Access, Form::FSNMP_Trap_Access,
};
static_assert(std::size(kChangeLanguageOrder) == 27);

struct DeviceCode {
    products::ProductSet products;
    int code;
};
// The scan window's rules for the M-Bus master of each Ethernet side.
const DeviceCode kScanDeviceCodes[] = {{PS::of(F::MBus, PN), 11}, {PS::of(F::MBus, SNMP), 20}};


const Tail* tailFor(int productIndex)
{
    for (const Tail& t : kTails)
        if (t.products.contains(productIndex)) return &t;
    return nullptr;
}

// Never returns, so callers can use the pointer they have just tested without a further check.
[[noreturn]] void unknownProduct(int productIndex)
{
    throw std::invalid_argument("no wizard layout for product index " + std::to_string(productIndex));
}
} // namespace

std::span<const StepButton> stepButtons()
{
    return kButtons;
}

const StepButton& stepButton(Step step)
{
    return kButtons[size_t(step)];
}

// Null when the product's wizard lacks the step. ScanDecode is never found here, because
// mainLayout() reports it through the scanDecode flag instead.
const Placement* MainLayout::find(Step step) const
{
    for (const Placement& p : buttons)
        if (p.step == step) return &p;
    return nullptr;
}

// Looks at the family alone, so an open-only edition also answers true although its family's rows
// are left out of its layout.
bool hasWizardRows(int productIndex)
{
    const products::ProductRow* item = products::findProduct(productIndex);
    return item && familySteps(item->family);
}

// Rows 1 and 2 are fixed, the product's own follow from 3, and Update Device takes the next free
// one. With six rows of its own a product fills 3 to 8, so CreateBin lands on row 9 and the client
// height is 112 + 44 * 8 + 152 = 616.
MainLayout mainLayout(int productIndex)
{
    const products::ProductRow* item = products::findProduct(productIndex);
    if (!item) unknownProduct(productIndex);
    const std::vector<RowSpec> rows = familyRows(*item);
    MainLayout l;
    l.productIndex = productIndex;
    // An open-only edition cannot start a new project, so Open moves into the left column.
    if (item->openOnly) {
        l.buttons.push_back({S::Open, 1, kStepLeft});
    } else {
        l.buttons.push_back({S::New, 1, kStepLeft});
        l.buttons.push_back({S::Open, 1, kStepRightLeft});
    }
    l.buttons.push_back({S::Prm_Gen, 2, kStepLeft});
    int row = 3;
    for (const RowSpec& r : rows) {
        l.buttons.push_back({r.left, row, kStepLeft});
        if (r.right) l.buttons.push_back({*r.right, row, kStepRightLeft});
        ++row;
    }
    // After the loop row is one past the last product row, or still 3 when there was none.
    l.buttons.push_back({S::CreateBin, row, kStepLeft});
    l.lastRow = row;
    l.scanDecode = item->family == F::MBus;
    // Of the OEM editions only one with a site of its own links, to that site.
    l.link = item->edition == products::Edition::Maker || item->oemSite;
    l.oemLink = item->oemSite;
    l.gating = gatingOf(*item);
    return l;
}

// OEM wording is looked up first, so it wins even if a family set also holds the index. A product
// found in neither table throws, so a new product needs a caption entry as well as a layout.
QString mainCaption(int productIndex)
{
    for (const OemCaption& c : kOemCaptions)
        if (c.product == productIndex) return QString::fromUtf8(products::product(productIndex).oemName) + QStringLiteral(" - ") + QString::fromUtf8(c.afterName);
    const Tail* t = tailFor(productIndex);
    if (!t) unknownProduct(productIndex);
    return QStringLiteral("Velmor - Mekanor ") + QString::fromUtf8(products::product(productIndex).SW_Code) + QStringLiteral(" - ") +
           QString::fromUtf8(t->tail);
}

QString stepLabelText(int row, const state::LangStrings& texts)
{
    // Labels 9 and 10 have no slot of their own and stay untranslated.
    return row <= 8 ? texts[row] : QStringLiteral("Step %1").arg(row);
}

// The exception must come before the table, whose ModM_SetAccess entry would otherwise give the
// Modbus TCP masters FSetAccess.
std::optional<Form> stepForm(Step step, int productIndex)
{
    // The Modbus TCP masters open their own Set Access window.
    if (step == S::ModM_SetAccess && products::inFamily(productIndex, F::ModbusTcpMaster))
        return Form::FModbus_TCP_Master_Set_Access;
    for (const StepForm& f : kStepForms)
        if (f.step == step) return f.form;
    return std::nullopt;
}

std::span<const Form> changeLanguageOrder()
{
    return kChangeLanguageOrder;
}

// 0 stands for a product without a code of its own.
int Get_XML_Code_Dev(int productIndex)
{
    for (const DeviceCode& d : kScanDeviceCodes)
        if (d.products.contains(productIndex)) return d.code;
    return 0;
}

int snmpMapType(const GatingInput& in)
{
    // Without a file, or with a document that has no root, the map type stays 1.
    if (!in.fileExists || !in.hasRoot) return 1;
    // A document without the key gives 0, unlike a missing file, which gives 1. The SNMP steps are
    // therefore enabled before the file exists and disabled when the file lacks the key.
    return in.keyText ? common::strToIntDef(*in.keyText, 0) : 0;
}

bool snmpStepsEnabled(SnmpGating gating, const GatingInput& in)
{
    switch (gating) {
    case SnmpGating::MapType:
        return snmpMapType(in) == 1;
    case SnmpGating::MapSnmp:
        // No key text means disabled here, even when the file itself is missing; this differs from
        // MapType, where a missing file enables the steps.
        return in.keyText && products::SNMP_Map_Code(*in.keyText) == 1;
    // None and AlwaysOn both end here, so the input is not looked at.
    default:
        return true;
    }
}

// Empty when the product has no link. An index without a layout throws through mainLayout().
QString productWebPage(int productIndex, const QString& makerSite, const QString& oemSite)
{
    const MainLayout l = mainLayout(productIndex);
    if (!l.link) return {};
    if (l.oemLink) return oemSite;
    // The slash matters to resolved(), which replaces whatever follows the last slash: a base path
    // "/a" would give "/HOME/default.asp", "/a/" gives "/a/HOME/default.asp".
    QUrl url(makerSite.endsWith(u'/') ? makerSite : makerSite + u'/');
    url = url.resolved(QUrl(QStringLiteral("HOME/default.asp")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("frompg"), QString::fromUtf8(products::product(productIndex).SW_Code));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString shownAddress(const QString& site)
{
    QString s = site;
    const qsizetype scheme = s.indexOf(QStringLiteral("://"));
    // Skips the three characters of "://" along with the scheme; a site without a scheme is kept
    // whole.
    if (scheme >= 0) s = s.mid(scheme + 3);
    while (s.endsWith(u'/')) s.chop(1);
    return s;
}

} // namespace shell
