#include "apps/configurator/windows.h"

#include "advance/ui/tf_advance_functions.h"
#include "common/text.h"
#include "compiler/ui/boot_tcp.h"
#include "compiler/ui/update_device.h"
#include "descriptions/eds_writer.h"
#include "descriptions/snmp_mib.h"
#include "descriptions/ui/profibus_gsd.h"
#include "descriptions/ui/profinet_file_name.h"
#include "editors/ui/can/tf_info.h"
#include "editors/ui/can/tfcan_frames.h"
#include "editors/ui/canopen/canopen_windows.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "mbus/ui/tf_scan_decode.h"
#include "products/products.h"
#include "settings/ui/tfpargen.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/soft_options.h"

namespace configurator {

using shell::Form;
using shell::Step;

namespace {
// The window registered for `form`, made now when it was not yet.
template <class Window>
Window& windowOf(shell::TFMekanoreFirmWare& main, Form form)
{
    return *static_cast<Window*>(main.form(form));
}

// A window made when its step first needs it, relabelled by its Set_Lang.
template <class Make>
void addForm(shell::TFMekanoreFirmWare& main, Form form, Make make)
{
    main.setForm(form, [make] {
        auto* window = make();
        return shell::FormWindow{window, [window] { window->Set_Lang(); }};
    });
}

template <class Window>
void addForm(shell::TFMekanoreFirmWare& main, Form form)
{
    addForm(main, form, [&main] { return new Window(main.state(), &main); });
}
} // namespace

void createWindows(shell::TFMekanoreFirmWare& main) { createWindows(main, advance::Ports{}); }

void createWindows(shell::TFMekanoreFirmWare& main, const advance::Ports& advancePorts)
{
    state::AppState& state = main.state();
    shell::createShellDialogs(main);

    // Options relabels every window after a pick and opens the advanced functions; its version check
    // also serves the main window's timer.
    addForm(main, Form::FSoftOptions, [&main] {
        auto* options = new shell::TFSoftOptions(main.state(), [&main] { main.Change_Language(); }, &main);
        options->setAdvanceFunctions(main.form(Form::FAdvanceFunctions));
        return options;
    });
    main.setUpdateCheck([&main](std::function<void(bool)> done) {
        windowOf<shell::TFSoftOptions>(main, Form::FSoftOptions).Check_Version(std::move(done));
    });
    addForm(main, Form::FAdvanceFunctions, [&main, advancePorts] {
        return new advance::TFAdvanceFunctions(main.state(), advancePorts, &main);
    });

    // Set Communication shows it; the main window re-runs its SNMP rule afterwards.
    addForm<settings::TFParGen>(main, Form::FParGen);

    addForm<compiler::TFBootTCP>(main, Form::FBootTCP);
    main.setStepAction(Step::CreateBin, [&main] {
        compiler::Update_Device(main.state(), windowOf<compiler::TFBootTCP>(main, Form::FBootTCP));
    });

    addForm<descriptions::TFProfinetFileName>(main, Form::FProfinetFileName);
    main.setStepAction(Step::PROFINET_XML, [&main] {
        descriptions::PROFINET_XML(main.state(), windowOf<descriptions::TFProfinetFileName>(main, Form::FProfinetFileName));
    });

    addForm<editors::modbus::TFSetAccess>(main, Form::FSetAccess);

    // J1939 and NMEA 2000: the receive and send PGN tables.
    addForm<editors::pgn::TFReceiveJ1939>(main, Form::FReceiveJ1939);
    addForm<editors::pgn::TFTransmitJ1939>(main, Form::FTransmitJ1939);
    addForm<editors::pgn::TFReceiveNMEA>(main, Form::FReceiveNMEA);
    addForm<editors::pgn::TFTransmitNMEA>(main, Form::FTransmitNMEA);
    // CAN family: frame tables and byte maps.
    addForm<editors::can::TFCAN_Rec_Frames>(main, Form::FCAN_Rec_Frames);
    addForm<editors::can::TFCAN_Send_Frame>(main, Form::FCAN_Send_Frame);
    addForm<editors::can::TF_Rec_Info>(main, Form::F_Rec_Info);
    addForm<editors::can::TF_Sen_Info>(main, Form::F_Sen_Info);
    // M-Bus: the network window, which makes the node address dialog it opens.
    addForm(main, Form::FMeter_Bus, [&main] {
        auto* meterBus = new editors::mbus::TFMeter_Bus(main.state(), &main);
        main.setForm(Form::FNewIDNode, meterBus->FNewIDNode, [meterBus] { meterBus->FNewIDNode->Set_Lang(); });
        return meterBus;
    });
    // Scan & Decode: the scan window takes its texts once, when it is made.
    main.setForm(Form::FScanDecode, [&main] { return shell::FormWindow{new mbus::TFScanDecode(main.state(), {}, &main), {}}; });
    main.setScanWindow([&main](int code, const QString& file, int formType) {
        windowOf<mbus::TFScanDecode>(main, Form::FScanDecode).showScan(code, file, formType);
    });
    // CANopen: SDO server, SDO client, PDO, restart and node guarding windows.
    if (products::inFamily(state.ProductIndex, products::Family::CANopen)) {
        addForm<editors::canopen::TFSet_SDO_Server_Access>(main, Form::FSet_SDO_Server_Access);
        addForm<editors::canopen::TFSet_SDO_Client_Access>(main, Form::FSet_SDO_Client_Access);
        addForm<editors::canopen::TFSet_PDO_Access>(main, Form::FSet_PDO_Access);
        addForm<editors::canopen::TFReStart_Devices>(main, Form::FReStart_Devices);
        addForm<editors::canopen::TFNodeGuard>(main, Form::FNodeGuard);
        main.setStepAction(Step::CANopen_EDS, [&state] { descriptions::Build_EDS_File(state); });
    }
    // DeviceNet master
    addForm<editors::devicenet::TFDNet>(main, Form::FDNet);
    addForm<editors::devicenet::TFDefOffset>(main, Form::FDefOffset);

    // PROFIBUS slaves
    main.setStepAction(Step::PROFIBUS_GSD, [&state] { descriptions::Create_GSD_File(state); });
    // Modbus TCP master polls and DMX channel defaults; the DMX window keeps the language it was made in.
    addForm<editors::modbus::TFModbus_TCP_Master_Set_Access>(main, Form::FModbus_TCP_Master_Set_Access);
    main.setForm(Form::FDMXDefVal, [&main] { return shell::FormWindow{new editors::dmx::TFDMXDefVal(main.state(), &main), {}}; });
    // SNMP agents: the object editor, for every agent product whatever its family.
    addForm<editors::snmp::TFSNMP_Trap_Access>(main, Form::FSNMP_Trap_Access);
    main.setStepAction(Step::SNMP_MIB, [&state] { descriptions::Create_MIB_File(state); });
}

int startProductIndex(const QByteArray& override, int buildDefault, QString* problem)
{
    if (override.isEmpty()) return buildDefault;
    const std::optional<int32_t> index = common::parseInt(QString::fromLatin1(override));
    if (index && products::findProduct(*index)) return *index;
    if (problem) *problem = QStringLiteral("PRODUCT_INDEX=%1 is not a product; starting product %2")
                                .arg(QString::fromLatin1(override), QString::number(buildDefault));
    return buildDefault;
}

} // namespace configurator
