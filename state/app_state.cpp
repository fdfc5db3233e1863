/*
 * Turns the executable's folder and the open project's path into the paths the windows work with,
 * and settles a project before it is read. A table pairs path members of ProjectFiles with a file
 * name and the set of products that use it, so Set_Files needs no branch per product family. The
 * derived paths are plain copies: they follow a new folder or Project_Path only when setExeFolder
 * or Set_Files is called again.
 */
#include "state/app_state.h"

#include <QDir>

namespace state {

namespace {
using Path = QString products::ProjectFiles::*;
using F = products::Family;
using PS = products::ProductSet;

struct FileEntry {
    // A pointer to member, so that one loop can fill a different field of the same ProjectFiles
    // object for each table row.
    Path path;
    const char* fileName;
    products::ProductSet products;
};

// In the order the paths are set: ParGen first, SNMP_Trap last.
const FileEntry kFileSet[] = {
    {&products::ProjectFiles::FileName_ParGen, "ParGen.xml", PS::all()},
    {&products::ProjectFiles::FileName_CAN_Rec_Frames, "CAN_Rec_Frames.xml", PS::of(F::CAN)},
    {&products::ProjectFiles::FileName_CAN_Send_Frames, "CAN_Send_Frames.xml", PS::of(F::CAN)},
    {&products::ProjectFiles::FileName_CAN_Rec_Info, "CAN_Rec_Info.xml", PS::of(F::CAN)},
    {&products::ProjectFiles::FileName_CAN_Send_Info, "CAN_Send_Info.xml", PS::of(F::CAN)},
    {&products::ProjectFiles::FileName_DNETM_Net, "DNETM_Net.xml", PS::of(F::DeviceNetMaster)},
    {&products::ProjectFiles::FileName_DNETM_DefOff, "DNETM_DefOff.xml", PS::of(F::DeviceNetMaster)},
    {&products::ProjectFiles::FileName_ModbusM_SetAccess, "ModbusM_SetAccess.xml", PS::of(F::ModbusMaster)},
    {&products::ProjectFiles::FileName_J1939_Rec_Frames, "J1939_Rec_Frames.xml", PS::of(F::J1939)},
    {&products::ProjectFiles::FileName_J1939_Send_Frames, "J1939_Send_Frames.xml", PS::of(F::J1939)},
    {&products::ProjectFiles::FileName_NMEA_Rec_Frames, "NMEA_Rec_Frames.xml", PS::of(F::Nmea2000)},
    {&products::ProjectFiles::FileName_NMEA_Send_Frames, "NMEA_Send_Frames.xml", PS::of(F::Nmea2000)},
    {&products::ProjectFiles::FileName_SDO_Server_CANopen, "SDO_Server_CANopen.xml", PS::of(F::CANopen)},
    {&products::ProjectFiles::FileName_SDO_Client_CANopen, "SDO_Client_CANopen.xml", PS::of(F::CANopen)},
    {&products::ProjectFiles::FileName_PDO_CANopen, "PDO_CANopen.xml", PS::of(F::CANopen)},
    {&products::ProjectFiles::FileName_ReStart_CANopen, "ReStart_CANopen.xml", PS::of(F::CANopen)},
    {&products::ProjectFiles::FileName_NodeGuard, "NodeGuard.xml", PS::of(F::CANopen)},
    {&products::ProjectFiles::FileName_M_Bus, "M_Bus.xml", PS::of(F::MBus)},
    {&products::ProjectFiles::FileName_ModbusTCPM_SetAccess, "ModbusTCPM_SetAccess.xml", PS::of(F::ModbusTcpMaster)},
    {&products::ProjectFiles::FileName_DMX_Default_Values, "DMX_Default_Values.xml", PS::of(F::DMX)},
    {&products::ProjectFiles::FileName_SNMP_Trap, "SNMP_Trap.xml", PS::all()},
};

} // namespace

// The initialisers of SW_Code and SW_Desc read product, which works because members are
// initialised in declaration order and product is declared before them.
AppState::AppState(int productIndex, platform::Ui& ui_)
    : ProductIndex(productIndex), product(products::product(productIndex)), ui(ui_),
      SW_Code(QString::fromUtf8(product.SW_Code)), SW_Desc(QString::fromUtf8(product.SW_Desc))
{
}

void AppState::setExeFolder(const QString& folder)
{
    // cleanPath drops a trailing slash, so "/opt/app/" gives "/opt/app/PROJECTS" without a doubled
    // separator.
    Exe_Folder = QDir::cleanPath(folder);
    Projects_Folder = Exe_Folder + QStringLiteral("/PROJECTS");
    Master_Folder = Exe_Folder + QStringLiteral("/MASTER");
    Language_Folder = Exe_Folder + QStringLiteral("/LANGUAGE");
}

void AppState::Set_Files()
{
    // Starting from a fresh object leaves nothing of the previous project behind, and a file the
    // product does not use keeps an empty path.
    files = products::ProjectFiles{};
    // With no project open every path stays empty rather than naming a file at the file-system root.
    if (Project_Path.isEmpty()) return;
    // With Project_Path "/p/A", a product in the CAN set gets "/p/A/CAN_Rec_Frames.xml" in
    // FileName_CAN_Rec_Frames.
    for (const FileEntry& e : kFileSet)
        if (e.products.contains(ProductIndex)) files.*e.path = Project_Path + u'/' + QString::fromLatin1(e.fileName);
}

products::ProjectRead AppState::settled()
{
    products::ProjectRead read = products::settleProject(Project_Path);
    if (read.why) ui.error(*read.why);
    return read;
}

} // namespace state
