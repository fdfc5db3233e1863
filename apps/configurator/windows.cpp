#include "apps/configurator/windows.h"

#include "common/text.h"
#include "compiler/ui/boot_tcp.h"
#include "compiler/ui/update_device.h"
#include "descriptions/snmp_mib.h"
#include "descriptions/ui/profinet_file_name.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "settings/ui/tfpargen.h"
#include "shell/products.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"

namespace configurator {

using shell::Form;
using shell::Step;

void createWindows(shell::TFMekanoreFirmWare& main)
{
    shell::AppState& state = main.state();
    shell::createShellDialogs(main);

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
