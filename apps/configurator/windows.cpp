#include "apps/configurator/windows.h"

#include "common/text.h"
#include "compiler/ui/boot_tcp.h"
#include "compiler/ui/update_device.h"
#include "descriptions/eds_writer.h"
#include "descriptions/snmp_mib.h"
#include "descriptions/ui/profinet_file_name.h"
#include "editors/ui/can/tf_info.h"
#include "editors/ui/can/tfcan_frames.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "editors/ui/canopen/canopen_windows.h"
#include "descriptions/ui/profibus_gsd.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "mbus/ui/tf_scan_decode.h"
#include "settings/ui/tfpargen.h"
#include "shell/advance/ui/tf_advance_functions.h"
#include "shell/products.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/soft_options.h"

namespace configurator {

using shell::Form;
using shell::Step;

void createWindows(shell::TFMekanoreFirmWare& main)
{
    shell::AppState& state = main.state();
    shell::createShellDialogs(main);
    // A window the main window shows, relabelled by its Set_Lang.
    const auto addForm = [&main](Form form, auto* window) {
        main.setForm(form, window, [window] { window->Set_Lang(); });
        return window;
    };

    // Options relabels every window after a pick; its version check also serves the main window's timer.
    auto* options =
        addForm(Form::FSoftOptions, new shell::TFSoftOptions(state, [&main] { main.Change_Language(); }, &main));
    main.setUpdateCheck([options](std::function<void(bool)> done) { options->Check_Version(std::move(done)); });
    auto* advance = addForm(Form::FAdvanceFunctions, new shell::advance::TFAdvanceFunctions(state, {}, &main));
    options->setAdvanceFunctions(advance);

    // Set Communication shows it; the main window re-runs its SNMP rule afterwards.
    addForm(Form::FParGen, new settings::TFParGen(state, &main));

    auto* bootTcp = addForm(Form::FBootTCP, new compiler::TFBootTCP(state, &main));
    main.setStepAction(Step::CreateBin, [&state, bootTcp] { compiler::Update_Device(state, *bootTcp); });

    auto* fileName = addForm(Form::FProfinetFileName, new descriptions::TFProfinetFileName(state, &main));
    main.setStepAction(Step::PROFINET_XML, [&state, fileName] { descriptions::PROFINET_XML(state, *fileName); });

    addForm(Form::FSetAccess, new editors::modbus::TFSetAccess(state, &main));

    // J1939 and NMEA 2000: the receive and send PGN tables.
    addForm(Form::FReceiveJ1939, new editors::pgn::TFReceiveJ1939(state, &main));
    addForm(Form::FTransmitJ1939, new editors::pgn::TFTransmitJ1939(state, &main));
    addForm(Form::FReceiveNMEA, new editors::pgn::TFReceiveNMEA(state, &main));
    addForm(Form::FTransmitNMEA, new editors::pgn::TFTransmitNMEA(state, &main));
    // CAN family: frame tables and byte maps.
    addForm(Form::FCAN_Rec_Frames, new editors::can::TFCAN_Rec_Frames(state, &main));
    addForm(Form::FCAN_Send_Frame, new editors::can::TFCAN_Send_Frame(state, &main));
    addForm(Form::F_Rec_Info, new editors::can::TF_Rec_Info(state, &main));
    addForm(Form::F_Sen_Info, new editors::can::TF_Sen_Info(state, &main));
    // M-Bus: the network window and the node address dialog it opens.
    auto* meterBus = addForm(Form::FMeter_Bus, new editors::mbus::TFMeter_Bus(state, &main));
    main.setForm(Form::FNewIDNode, meterBus->FNewIDNode, [meterBus] { meterBus->FNewIDNode->Set_Lang(); });
    // Scan & Decode: the scan window takes its texts once, when it is made.
    auto* scan = new mbus::TFScanDecode(state, {}, &main);
    main.setScanWindow([scan](int code, const QString& file, int formType) { scan->showScan(code, file, formType); });
    // CANopen: SDO server, SDO client, PDO, restart and node guarding windows.
    if (shell::inFamily(state.ProductIndex, shell::Family::CANopen)) {
        addForm(Form::FSet_SDO_Server_Access, new editors::canopen::TFSet_SDO_Server_Access(state, &main));
        addForm(Form::FSet_SDO_Client_Access, new editors::canopen::TFSet_SDO_Client_Access(state, &main));
        addForm(Form::FSet_PDO_Access, new editors::canopen::TFSet_PDO_Access(state, &main));
        addForm(Form::FReStart_Devices, new editors::canopen::TFReStart_Devices(state, &main));
        addForm(Form::FNodeGuard, new editors::canopen::TFNodeGuard(state, &main));
        main.setStepAction(Step::CANopen_EDS, [&state] { descriptions::Build_EDS_File(state); });
    }
    // DeviceNet master
    addForm(Form::FDNet, new editors::devicenet::TFDNet(state, &main));
    addForm(Form::FDefOffset, new editors::devicenet::TFDefOffset(state, &main));

    // PROFIBUS slaves
    main.setStepAction(Step::PROFIBUS_GSD, [&state] { descriptions::Create_GSD_File(state); });
    // Modbus TCP master polls and DMX channel defaults; the DMX window keeps the language it was made in.
    addForm(Form::FModbus_TCP_Master_Set_Access, new editors::modbus::TFModbus_TCP_Master_Set_Access(state, &main));
    auto* dmxDefVal = new editors::dmx::TFDMXDefVal(state, &main);
    main.setForm(Form::FDMXDefVal, dmxDefVal, [] {});
    // SNMP agents: the object editor, for every agent product whatever its family.
    addForm(Form::FSNMP_Trap_Access, new editors::snmp::TFSNMP_Trap_Access(state, &main));
    main.setStepAction(Step::SNMP_MIB, [&state] { descriptions::Create_MIB_File(state); });
}

int startProductIndex(const QByteArray& override, int buildDefault, QString* problem)
{
    if (override.isEmpty()) return buildDefault;
    const std::optional<int32_t> index = common::parseInt(QString::fromLatin1(override));
    if (index && shell::findProduct(*index)) return *index;
    if (problem) *problem = QStringLiteral("PRODUCT_INDEX=%1 is not a product; starting product %2")
                                .arg(QString::fromLatin1(override)).arg(buildDefault);
    return buildDefault;
}

} // namespace configurator
