/*
 * Holds the program's state for one product: its index and table data, the program folders and the
 * paths of the open project's files. The constructor fixes the product, setExeFolder() derives the
 * folders, and Set_Files() turns Project_Path into file paths. Set_Files() must run again after
 * Project_Path changes, since the paths are stored rather than computed on demand.
 */
#include "shell/app_state.h"

#include <QDir>

namespace shell {

namespace {
using Path = QString ProjectFiles::*;

struct FileEntry {
    // Pointer to the ProjectFiles member that receives the path, so one loop can fill them all.
    Path path;
    const char* fileName;
    std::initializer_list<int> products;  // empty: every product
};

// In the order the paths are set: ParGen first, SNMP_Trap last.
const FileEntry kFileSet[] = {
    {&ProjectFiles::FileName_ParGen, "ParGen.xml", {}},
    {&ProjectFiles::FileName_CAN_Rec_Frames, "CAN_Rec_Frames.xml", {0, 15, 27, 34}},
    {&ProjectFiles::FileName_CAN_Send_Frames, "CAN_Send_Frames.xml", {0, 15, 27, 34}},
    {&ProjectFiles::FileName_CAN_Rec_Info, "CAN_Rec_Info.xml", {0, 15, 27, 34}},
    {&ProjectFiles::FileName_CAN_Send_Info, "CAN_Send_Info.xml", {0, 15, 27, 34}},
    {&ProjectFiles::FileName_DNETM_Net, "DNETM_Net.xml", {1}},
    {&ProjectFiles::FileName_DNETM_DefOff, "DNETM_DefOff.xml", {1}},
    {&ProjectFiles::FileName_ModbusM_SetAccess, "ModbusM_SetAccess.xml", {4, 18, 25, 30, 1018, 2004, 3004}},
    {&ProjectFiles::FileName_J1939_Rec_Frames, "J1939_Rec_Frames.xml", {6, 14, 32}},
    {&ProjectFiles::FileName_J1939_Send_Frames, "J1939_Send_Frames.xml", {6, 14, 32}},
    {&ProjectFiles::FileName_NMEA_Rec_Frames, "NMEA_Rec_Frames.xml", {7, 28}},
    {&ProjectFiles::FileName_NMEA_Send_Frames, "NMEA_Send_Frames.xml", {7, 28}},
    {&ProjectFiles::FileName_SDO_Server_CANopen, "SDO_Server_CANopen.xml", {8, 24, 33}},
    {&ProjectFiles::FileName_SDO_Client_CANopen, "SDO_Client_CANopen.xml", {8, 24, 33}},
    {&ProjectFiles::FileName_PDO_CANopen, "PDO_CANopen.xml", {8, 24, 33}},
    {&ProjectFiles::FileName_ReStart_CANopen, "ReStart_CANopen.xml", {8, 24, 33}},
    {&ProjectFiles::FileName_NodeGuard, "NodeGuard.xml", {8, 24, 33}},
    {&ProjectFiles::FileName_M_Bus, "M_Bus.xml", {10, 21}},
    {&ProjectFiles::FileName_ModbusTCPM_SetAccess, "ModbusTCPM_SetAccess.xml", {11, 19}},
    {&ProjectFiles::FileName_DMX_Default_Values, "DMX_Default_Values.xml", {22, 29}},
    {&ProjectFiles::FileName_SNMP_Trap, "SNMP_Trap.xml", {}},
};

// An empty list means no restriction, not "no product".
bool listed(std::initializer_list<int> products, int productIndex)
{
    if (products.size() == 0) return true;
    for (int p : products)
        if (p == productIndex) return true;
    return false;
}
} // namespace

// SW_Code and SW_Desc are read from the member product, so the class must declare product ahead of
// them.
AppState::AppState(int productIndex, platform::Ui& ui_)
    : ProductIndex(productIndex), product(shell::product(productIndex)), ui(ui_),
      SW_Code(QString::fromUtf8(product.SW_Code)), SW_Desc(QString::fromUtf8(product.SW_Desc))
{
}

void AppState::setExeFolder(const QString& folder)
{
    // cleanPath turns "/opt/x/" into "/opt/x", so the names joined below follow a single slash.
    Exe_Folder = QDir::cleanPath(folder);
    Projects_Folder = Exe_Folder + QStringLiteral("/PROJECTS");
    Master_Folder = Exe_Folder + QStringLiteral("/MASTER");
    Language_Folder = Exe_Folder + QStringLiteral("/LANGUAGE");
}

void AppState::Set_Files()
{
    // Start from empty paths, so nothing of a previously opened project survives.
    files = ProjectFiles{};
    // With no project open every path stays empty rather than naming a file at the file-system root.
    if (Project_Path.isEmpty()) return;
    // Files the product does not use keep an empty path. Product 1 gets four: ParGen, the two
    // DNETM files and SNMP_Trap.
    for (const FileEntry& e : kFileSet)
        if (listed(e.products, ProductIndex)) files.*e.path = Project_Path + u'/' + QString::fromLatin1(e.fileName);
}

} // namespace shell
