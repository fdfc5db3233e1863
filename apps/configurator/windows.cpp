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
#include "descriptions/ui/profinet_file_name.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/modbus/tf_set_access.h"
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

    // Options relabels every window after a pick; its version check also serves the main window's timer.
    auto* options = new shell::TFSoftOptions(state, [&main] { main.Change_Language(); }, &main);
    main.setForm(Form::FSoftOptions, options, [options] { options->Set_Lang(); });
    main.setUpdateCheck([options](std::function<void(bool)> done) { options->Check_Version(std::move(done)); });
    auto* advance = new shell::advance::TFAdvanceFunctions(state, {}, &main);
    main.setForm(Form::FAdvanceFunctions, advance, [advance] { advance->Set_Lang(); });
    options->setAdvanceFunctions(advance);

    // Set Communication shows it; the main window re-runs its SNMP rule afterwards.
    auto* parGen = new settings::TFParGen(state, &main);
    main.setForm(Form::FParGen, parGen, [parGen] { parGen->Set_Lang(); });

    auto* bootTcp = new compiler::TFBootTCP(state, &main);
    main.setForm(Form::FBootTCP, bootTcp, [bootTcp] { bootTcp->Set_Lang(); });
    main.setStepAction(Step::CreateBin, [&state, bootTcp] { compiler::Update_Device(state, *bootTcp); });

    auto* fileName = new descriptions::TFProfinetFileName(state, &main);
    main.setForm(Form::FProfinetFileName, fileName, [fileName] { fileName->Set_Lang(); });
    main.setStepAction(Step::PROFINET_XML, [&state, fileName] { descriptions::PROFINET_XML(state, *fileName); });

    auto* setAccess = new editors::modbus::TFSetAccess(state, &main);
    main.setForm(Form::FSetAccess, setAccess, [setAccess] { setAccess->Set_Lang(); });

    // J1939 and NMEA 2000: the receive and send PGN tables.
    auto* receiveJ1939 = new editors::pgn::TFReceiveJ1939(state, &main);
    main.setForm(Form::FReceiveJ1939, receiveJ1939, [receiveJ1939] { receiveJ1939->Set_Lang(); });
    auto* transmitJ1939 = new editors::pgn::TFTransmitJ1939(state, &main);
    main.setForm(Form::FTransmitJ1939, transmitJ1939, [transmitJ1939] { transmitJ1939->Set_Lang(); });
    auto* receiveNmea = new editors::pgn::TFReceiveNMEA(state, &main);
    main.setForm(Form::FReceiveNMEA, receiveNmea, [receiveNmea] { receiveNmea->Set_Lang(); });
    auto* transmitNmea = new editors::pgn::TFTransmitNMEA(state, &main);
    main.setForm(Form::FTransmitNMEA, transmitNmea, [transmitNmea] { transmitNmea->Set_Lang(); });
    // CAN family: frame tables and byte maps.
    auto* recFrames = new editors::can::TFCAN_Rec_Frames(state, &main);
    main.setForm(Form::FCAN_Rec_Frames, recFrames, [recFrames] { recFrames->Set_Lang(); });
    auto* sendFrames = new editors::can::TFCAN_Send_Frame(state, &main);
    main.setForm(Form::FCAN_Send_Frame, sendFrames, [sendFrames] { sendFrames->Set_Lang(); });
    auto* recInfo = new editors::can::TF_Rec_Info(state, &main);
    main.setForm(Form::F_Rec_Info, recInfo, [recInfo] { recInfo->Set_Lang(); });
    auto* sendInfo = new editors::can::TF_Sen_Info(state, &main);
    main.setForm(Form::F_Sen_Info, sendInfo, [sendInfo] { sendInfo->Set_Lang(); });
    // M-Bus: the network window and the node address dialog it opens.
    auto* meterBus = new editors::mbus::TFMeter_Bus(state, &main);
    main.setForm(Form::FMeter_Bus, meterBus, [meterBus] { meterBus->Set_Lang(); });
    main.setForm(Form::FNewIDNode, meterBus->FNewIDNode, [meterBus] { meterBus->FNewIDNode->Set_Lang(); });
    // Scan & Decode: the scan window takes its texts once, when it is made.
    auto* scan = new mbus::TFScanDecode(state, {}, &main);
    main.setScanWindow([scan](int code, const QString& file, int formType) { scan->showScan(code, file, formType); });
    // CANopen: SDO server, SDO client, PDO, restart and node guarding windows.
    if (shell::inFamily(state.ProductIndex, shell::Family::CANopen)) {
        auto* sdoServer = new editors::canopen::TFSet_SDO_Server_Access(state, &main);
        main.setForm(Form::FSet_SDO_Server_Access, sdoServer, [sdoServer] { sdoServer->Set_Lang(); });
        auto* sdoClient = new editors::canopen::TFSet_SDO_Client_Access(state, &main);
        main.setForm(Form::FSet_SDO_Client_Access, sdoClient, [sdoClient] { sdoClient->Set_Lang(); });
        auto* pdo = new editors::canopen::TFSet_PDO_Access(state, &main);
        main.setForm(Form::FSet_PDO_Access, pdo, [pdo] { pdo->Set_Lang(); });
        auto* restart = new editors::canopen::TFReStart_Devices(state, &main);
        main.setForm(Form::FReStart_Devices, restart, [restart] { restart->Set_Lang(); });
        auto* nodeGuard = new editors::canopen::TFNodeGuard(state, &main);
        main.setForm(Form::FNodeGuard, nodeGuard, [nodeGuard] { nodeGuard->Set_Lang(); });
        main.setStepAction(Step::CANopen_EDS, [&state] { descriptions::Build_EDS_File(state); });
    }
    // DeviceNet master
    auto* dnet = new editors::devicenet::TFDNet(state, &main);
    main.setForm(Form::FDNet, dnet, [dnet] { dnet->Set_Lang(); });
    auto* defOffset = new editors::devicenet::TFDefOffset(state, &main);
    main.setForm(Form::FDefOffset, defOffset, [defOffset] { defOffset->Set_Lang(); });

    // PROFIBUS slaves
    main.setStepAction(Step::PROFIBUS_GSD, [&state] { descriptions::Create_GSD_File(state); });
    // Modbus TCP master polls and DMX channel defaults; the DMX window keeps the language it was made in.
    auto* tcpSetAccess = new editors::modbus::TFModbus_TCP_Master_Set_Access(state, &main);
    main.setForm(Form::FModbus_TCP_Master_Set_Access, tcpSetAccess, [tcpSetAccess] { tcpSetAccess->Set_Lang(); });
    auto* dmxDefVal = new editors::dmx::TFDMXDefVal(state, &main);
    main.setForm(Form::FDMXDefVal, dmxDefVal, [] {});
    // SNMP agents: the object editor, for every agent product whatever its family.
    auto* snmpTrap = new editors::snmp::TFSNMP_Trap_Access(state, &main);
    main.setForm(Form::FSNMP_Trap_Access, snmpTrap, [snmpTrap] { snmpTrap->Set_Lang(); });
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
