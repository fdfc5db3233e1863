/*
 * Checks how Set_Files turns a product number and a project folder into the paths of that
 * product's files, with the other paths left empty. Where a project is used, a test sets
 * Project_Path first, calls Set_Files, then reads the members of `files`. Two tests walk
 * productTable(), so a product added there is covered at once. One compares the paths with a
 * written-out table, the other with the windows that the product's main layout leads to.
 */
#include "shell/main_layout.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

using state::AppState;

TEST(SetFiles, NoProjectLeavesEveryPathEmpty)
{
    testing_support::ScriptedUi ui;
    AppState s(3004, ui);
    // Project_Path is left unset. Both files checked below belong to every product, so their empty
    // paths come from the missing project and not from the choice of product.
    s.Set_Files();
    EXPECT_TRUE(s.files.FileName_ParGen.isEmpty());
    EXPECT_TRUE(s.files.FileName_SNMP_Trap.isEmpty());
}

TEST(SetFiles, FamilyPathsOnly)
{
    testing_support::ScriptedUi ui;
    AppState s3004(3004, ui);
    s3004.Project_Path = "/p/A";
    s3004.Set_Files();
    EXPECT_EQ(s3004.files.FileName_ParGen, "/p/A/ParGen.xml");
    EXPECT_EQ(s3004.files.FileName_ModbusM_SetAccess, "/p/A/ModbusM_SetAccess.xml");
    EXPECT_EQ(s3004.files.FileName_SNMP_Trap, "/p/A/SNMP_Trap.xml");
    // An empty path is how the set says that a product has no such file; 3004 is not among the
    // products with CAN frame files.
    EXPECT_TRUE(s3004.files.FileName_CAN_Rec_Frames.isEmpty());

    AppState s24(24, ui);
    s24.Project_Path = "/p/B";
    s24.Set_Files();
    EXPECT_EQ(s24.files.FileName_NodeGuard, "/p/B/NodeGuard.xml");
    EXPECT_EQ(s24.files.FileName_ReStart_CANopen, "/p/B/ReStart_CANopen.xml");

    AppState s31(31, ui);
    s31.Project_Path = "/p/C";
    s31.Set_Files();
    // Product 31 has the common files but no Modbus access file, so both outcomes are checked on
    // one state.
    EXPECT_TRUE(s31.files.FileName_ModbusM_SetAccess.isEmpty());
    EXPECT_FALSE(s31.files.FileName_ParGen.isEmpty());
}

// Which products get which project file, as the file-set table lists them.
TEST(SetFiles, EveryPathForItsProductsOnly)
{
    using Files = products::ProjectFiles;
    // The pointer to member lets a single loop read a different path of `files` for each row.
    struct Row {
        QString Files::*path;
        const char* name;
        std::set<int> products;  // empty: every product
    };
    // The expected sets are written out by hand and not taken from the product table, so a change
    // to a product's files must be made here as well or the test fails.
    const Row rows[] = {
        {&Files::FileName_ParGen, "ParGen.xml", {}},
        {&Files::FileName_CAN_Rec_Frames, "CAN_Rec_Frames.xml", {0, 15, 27, 34}},
        {&Files::FileName_CAN_Send_Frames, "CAN_Send_Frames.xml", {0, 15, 27, 34}},
        {&Files::FileName_CAN_Rec_Info, "CAN_Rec_Info.xml", {0, 15, 27, 34}},
        {&Files::FileName_CAN_Send_Info, "CAN_Send_Info.xml", {0, 15, 27, 34}},
        {&Files::FileName_DNETM_Net, "DNETM_Net.xml", {1}},
        {&Files::FileName_DNETM_DefOff, "DNETM_DefOff.xml", {1}},
        {&Files::FileName_ModbusM_SetAccess, "ModbusM_SetAccess.xml", {4, 18, 25, 30, 1018, 2004, 3004}},
        {&Files::FileName_J1939_Rec_Frames, "J1939_Rec_Frames.xml", {6, 14, 32}},
        {&Files::FileName_J1939_Send_Frames, "J1939_Send_Frames.xml", {6, 14, 32}},
        {&Files::FileName_NMEA_Rec_Frames, "NMEA_Rec_Frames.xml", {7, 28}},
        {&Files::FileName_NMEA_Send_Frames, "NMEA_Send_Frames.xml", {7, 28}},
        {&Files::FileName_SDO_Server_CANopen, "SDO_Server_CANopen.xml", {8, 24, 33}},
        {&Files::FileName_SDO_Client_CANopen, "SDO_Client_CANopen.xml", {8, 24, 33}},
        {&Files::FileName_PDO_CANopen, "PDO_CANopen.xml", {8, 24, 33}},
        {&Files::FileName_ReStart_CANopen, "ReStart_CANopen.xml", {8, 24, 33}},
        {&Files::FileName_NodeGuard, "NodeGuard.xml", {8, 24, 33}},
        {&Files::FileName_M_Bus, "M_Bus.xml", {10, 21}},
        {&Files::FileName_ModbusTCPM_SetAccess, "ModbusTCPM_SetAccess.xml", {11, 19}},
        {&Files::FileName_DMX_Default_Values, "DMX_Default_Values.xml", {22, 29}},
        {&Files::FileName_SNMP_Trap, "SNMP_Trap.xml", {}},
    };
    testing_support::ScriptedUi ui;
    for (const products::ProductRow& p : products::productTable()) {
        // Names the product in a failure message, since the check below prints only the file name.
        SCOPED_TRACE(p.index);
        AppState s(p.index, ui);
        s.Project_Path = "/p/A";
        s.Set_Files();
        for (const Row& r : rows) {
            // An empty set stands for every product. For product 24, NodeGuard lists {8, 24, 33},
            // so "/p/A/NodeGuard.xml" is expected, while CAN_Rec_Frames lists {0, 15, 27, 34}, so
            // its path must be empty.
            const bool has = r.products.empty() || r.products.count(p.index);
            // Comparing whole strings catches a missing path, a wrong folder or name, and a path
            // given to a product that should not have it.
            EXPECT_EQ(s.files.*r.path, has ? QString("/p/A/") + r.name : QString()) << r.name;
        }
    }
}

// The file set is keyed by file: every window a product's wizard opens, and its scan, must find the
// file it edits, so a family whose steps need a file has it in the set.
TEST(FamilyRows, EveryStepFindsItsProjectFile)
{
    using Files = products::ProjectFiles;
    using shell::Form;
    // Ties a window to the path it edits; `name` serves only the failure message.
    struct Edit {
        Form form;
        QString Files::*path;
        const char* name;
    };
    // Only windows listed here are checked. A new window that edits a project file needs a row, or
    // the loop below passes over it without a word.
    const Edit edits[] = {
        {Form::FParGen, &Files::FileName_ParGen, "ParGen"},
        {Form::FCAN_Rec_Frames, &Files::FileName_CAN_Rec_Frames, "CAN_Rec_Frames"},
        {Form::FCAN_Send_Frame, &Files::FileName_CAN_Send_Frames, "CAN_Send_Frames"},
        {Form::F_Rec_Info, &Files::FileName_CAN_Rec_Info, "CAN_Rec_Info"},
        {Form::F_Sen_Info, &Files::FileName_CAN_Send_Info, "CAN_Send_Info"},
        {Form::FDNet, &Files::FileName_DNETM_Net, "DNETM_Net"},
        {Form::FDefOffset, &Files::FileName_DNETM_DefOff, "DNETM_DefOff"},
        {Form::FSetAccess, &Files::FileName_ModbusM_SetAccess, "ModbusM_SetAccess"},
        {Form::FModbus_TCP_Master_Set_Access, &Files::FileName_ModbusTCPM_SetAccess, "ModbusTCPM_SetAccess"},
        {Form::FReceiveJ1939, &Files::FileName_J1939_Rec_Frames, "J1939_Rec_Frames"},
        {Form::FTransmitJ1939, &Files::FileName_J1939_Send_Frames, "J1939_Send_Frames"},
        {Form::FReceiveNMEA, &Files::FileName_NMEA_Rec_Frames, "NMEA_Rec_Frames"},
        {Form::FTransmitNMEA, &Files::FileName_NMEA_Send_Frames, "NMEA_Send_Frames"},
        {Form::FSet_SDO_Server_Access, &Files::FileName_SDO_Server_CANopen, "SDO_Server_CANopen"},
        {Form::FSet_SDO_Client_Access, &Files::FileName_SDO_Client_CANopen, "SDO_Client_CANopen"},
        {Form::FSet_PDO_Access, &Files::FileName_PDO_CANopen, "PDO_CANopen"},
        {Form::FReStart_Devices, &Files::FileName_ReStart_CANopen, "ReStart_CANopen"},
        {Form::FNodeGuard, &Files::FileName_NodeGuard, "NodeGuard"},
        {Form::FMeter_Bus, &Files::FileName_M_Bus, "M_Bus"},
        {Form::FDMXDefVal, &Files::FileName_DMX_Default_Values, "DMX_Default_Values"},
        {Form::FSNMP_Trap_Access, &Files::FileName_SNMP_Trap, "SNMP_Trap"},
    };
    testing_support::ScriptedUi ui;
    for (const products::ProductRow& row : products::productTable()) {
        SCOPED_TRACE("product " + std::to_string(row.index));
        AppState s(row.index, ui);
        s.Project_Path = "/p/A";
        s.Set_Files();
        // The layout comes from the same product number as the state, so the buttons and the file
        // set are two independent views of one product.
        const shell::MainLayout layout = shell::mainLayout(row.index);
        // Gathers the windows this product can open. A window reached by two buttons may appear
        // twice, which does no harm because the list is only searched.
        std::vector<Form> forms;
        // The same step can lead to different windows by product, hence the index; a step without
        // a window gives no value and is left out.
        for (const shell::Placement& b : layout.buttons)
            if (const std::optional<Form> form = shell::stepForm(b.step, row.index)) forms.push_back(*form);
        if (layout.scanDecode) forms.push_back(Form::FMeter_Bus);  // the scan writes the M-Bus editor's file
        for (const Edit& e : edits) {
            // A window this product never opens puts no demand on its file set.
            if (std::ranges::find(forms, e.form) == forms.end()) continue;
            // Only presence matters here, as the exact path is compared in
            // EveryPathForItsProductsOnly. If a product's layout leads to FNodeGuard, for
            // instance, FileName_NodeGuard must not be empty.
            EXPECT_FALSE((s.files.*e.path).isEmpty()) << e.name;
        }
    }
}

} // namespace
