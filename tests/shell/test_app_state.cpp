/*
 * Checks the product table and the project file paths that depend on it, by comparing both with
 * lists written out by hand. One group walks the rows of the table and compares their texts and
 * their Ethernet side. Another builds an AppState for a product, sets Project_Path and calls
 * Set_Files, which fills the members of files with full paths or leaves them empty. The order
 * matters, because Set_Files builds the paths from the folder set before the call. The last test
 * adds the main layout: it turns a product's buttons into windows and looks up the file those
 * windows edit.
 */
#include "shell/app_state.h"
#include "shell/main_layout.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

using shell::AppState;

// Spot checks on the lookup functions; the next test compares the texts row by row.
TEST(ProductTable, HasEveryProductOnce)
{
    // The indices 0 to 37 give 38 rows, and 1018, 2004 and 3004 bring the count to 41.
    EXPECT_EQ(shell::productTable().size(), 41u);
    EXPECT_STREQ(shell::product(3004).SW_Code, "SWQLT417");
    EXPECT_STREQ(shell::product(25).Device_Code, "GX489-K911");
    // 38 is the first index after the unbroken run 0 to 37. findProduct answers an unknown index
    // with a null pointer, so a caller has to test the result before using it.
    EXPECT_EQ(shell::findProduct(38), nullptr);
    EXPECT_TRUE(shell::isSnmpAgent(1018));
    // Product 20 has SNMP in its description and still does not count as an agent, so the side
    // cannot be worked out from the text.
    EXPECT_FALSE(shell::isSnmpAgent(20));
}

// Every row as the product table lists it; nullptr where the code is empty or left open.
TEST(ProductTable, EveryColumnOfEveryRow)
{
    // Expected columns of one product. The strings are plain pointers so that a column can be
    // nullptr, which the comparison below treats as an empty text.
    struct Row {
        int index;
        const char *code, *desc, *version, *device, *document;
    };
    // A product added to the table needs a row here too, or the size check after the list fails.
    // The rows are looked up by index, so their order is free.
    const Row rows[] = {
        {0, "GS48811", "PROFINET / CAN - Converter", "1.115", "GX48811", "GM48811"},  // CAN
        {1, "GS48814", "PROFINET / DeviceNet Master - Converter", "1.103", "GX48814", "GM48814"},  // DeviceNet master
        {2, "GS48815", "PROFINET / DeviceNet Slave - Converter", "1.104", "GX48815", "GM48815"},  // DeviceNet slave
        {3, "GS48809", "PROFINET / PROFIBUS Slave - Converter", "1.205", "GX48809", "GM48809"},  // PROFIBUS slave
        {4, "GS48805", "PROFINET / Modbus Master - Converter", "1.817", "GX48805", "GM48805"},  // Modbus master
        {5, "GS48806", "PROFINET / Modbus Slave - Converter", "1.207", "GX48806", "GM48806"},  // Modbus slave
        {6, "GS48817", "PROFINET / J1939 - Converter", "1.209", "GX48817", "GM48817"},  // J1939
        {7, "GS48802", "PROFINET / NMEA 2000 - Converter", "1.004", "GX48802", "GM48802"},  // NMEA 2000
        {8, "GS48812", "PROFINET / CANopen - Converter", "1.512", "GX48812", "GM48812"},  // CANopen
        {9, "GS48803", "PROFINET / Serial - Converter", "1.102", "GX48803", "GM48803"},  // Serial
        {10, "GS48226", "PROFINET / M-Bus - Converter", "1.310", "GX48226", "GM48226"},  // M-Bus
        {11, "GS48818", "PROFINET / Modbus TCP Master - Converter", "1.205", "GX48818", "GM48818"},  // Modbus TCP master
        {12, "GS48821", "PROFINET / Modbus TCP Slave - Converter", "1.301", "GX48821", "GM48821"},  // Modbus TCP slave
        {13, "GS48848", "PROFINET / EtherNet/IP - Converter", "1.101", "GX48848", "GM48848"},  // EtherNet/IP
        {14, "GS48347", "PROFINET / J1939 - Converter", "1.100", "GX48347", "GM48347"},  // J1939
        {15, "GS48244", "CAN / SNMP - Converter", "1.202", "GX48244", "GM48244"},  // CAN / SNMP
        {16, "GS48267", "Modbus Slave / SNMP - Converter", "1.103", "GX48267", "GM48267"},  // Modbus slave / SNMP
        {17, "GS48269", "Modbus TCP Slave / SNMP - Converter", "1.200", "GX48269", "GM48269"},  // Modbus TCP slave / SNMP
        {18, "GS48265", "Modbus Master / SNMP - Converter", "1.701", "GX48265", "GM48265"},  // Modbus master / SNMP
        {19, "GS48268", "Modbus TCP Master / SNMP - Converter", "1.506", "GX48268", "GM48268"},  // Modbus TCP master / SNMP
        {20, "GS48822", "PROFINET Slave / SNMP - Converter", "1.200", "GX48822", "GM48822"},  // PROFINET slave / SNMP
        {21, "GS48264", "M-Bus Master / SNMP Agent - Converter", "1.202", "GX48264", "GM48264"},  // M-Bus / SNMP
        {22, "GS48824", "DMX / PROFINET - Converter", "1.002", "GX48824", "GM48824"},  // DMX
        {23, "GS48271", "PROFIBUS slave / SNMP Agent - Converter", "1.000", "GX48271", "GM48271"},  // PROFIBUS slave / SNMP
        {24, "GS48334", "PROFINET / CANopen - Converter", "1.000", "GX48334", "GM48334"},  // CANopen
        {25, "GS489-K911", "PROFINET / Modbus Master - Converter", "1.003", "GX489-K911", "GM489-K911"},  // Modbus master
        {26, "GS489-K912", "PROFINET / Modbus Slave - Converter", "1.000", "GX489-K912", "GM489-K912"},  // Modbus slave
        {27, "GS48323", "PROFINET / CAN - Converter", "1.000", "GX48323", "GM48323"},  // CAN
        {28, "GS48353", "PROFINET / NMEA 2000 - Converter", "1.002", "GX48353", "GM48353"},  // NMEA 2000
        {29, "GS489-K939", "DMX / PROFINET - Converter", "1.000", "GX489-K939", "GM489-K939"},  // DMX
        {30, "GS489-K914", "Modbus Master / SNMP Agent - Converter", "1.002", "GX489-K914", "GM489-K914"},  // Modbus master / SNMP
        {31, "GS48846", "Ethernet / PROFINET - Converter", "1.005", "GX48846", "GM48846"},  // Ethernet
        {32, "GS48263", "J1939 / SNMP Agent - Converter", "1.001", "GX48263", "GM48263"},  // J1939 / SNMP
        {33, "GS48246", "CANopen / SNMP Agent - Converter", "1.002", "GX48246", "GM48246"},  // CANopen / SNMP
        {34, "GS48327", "CAN / SNMP Agent - Converter", "1.000", "GX48327", "GM48327"},  // CAN / SNMP
        {35, "GS48251", "SNMP Agent / EtherNet/IP Slave - Converter", "1.000", "GX48251", nullptr},  // EtherNet/IP / SNMP
        {36, "GS489-K933", "PROFINET / Serial - Converter", "1.000", "GX489-K933", "GM489-K933"},  // Serial
        {37, "GS489-K915", "Modbus Slave / SNMP Agent - Converter", "1.000", "GX489-K915", "GM489-K915"},  // Modbus slave / SNMP
        {1018, "QVX-DLT Desktop", "Modbus Master / SNMP - Converter", "1.701", nullptr, nullptr},  // Modbus master / SNMP (OEM)
        {2004, "DX-QM27VT-220817", "PROFINET / Modbus Master - Converter", "1.817", nullptr, nullptr},  // Modbus master (OEM)
        {3004, "SWQLT417", "Solvanta PROFINET Converter", "1.001", nullptr, nullptr},  // Modbus master (OEM)
    };
    // The loop below visits the rows of this list and would not notice a product that is missing
    // from it. Equal sizes close that gap. It is an ASSERT because row by row results mean little
    // once the lists differ in length.
    ASSERT_EQ(std::size(rows), shell::productTable().size());
    // Turns nullptr into an empty text, so a code that is null on one side and "" on the other
    // compares equal.
    const auto text = [](const char* s) { return QString::fromLatin1(s ? s : ""); };
    for (const Row& r : rows) {
        // Adds the product index to the failure messages of this turn, since the expectations
        // themselves do not name the row.
        SCOPED_TRACE(r.index);
        const shell::ProductRow& p = shell::product(r.index);
        EXPECT_EQ(text(p.SW_Code), text(r.code));
        EXPECT_EQ(text(p.SW_Desc), text(r.desc));
        EXPECT_EQ(text(p.SW_Version), text(r.version));
        EXPECT_EQ(text(p.Device_Code), text(r.device));
        // The document code of product 35 is left open in the list, so its nullptr is not
        // compared. For the other rows nullptr is a real demand: 1018, 2004 and 3004 must have an
        // empty device and document code.
        if (r.index != 35) {
            EXPECT_EQ(text(p.Document_Code), text(r.document));
        }
        // The side stored in the row and the answer of isSnmpAgent must agree, for agents and for
        // the others alike.
        EXPECT_EQ(p.side == shell::EthernetSide::SnmpAgent, shell::isSnmpAgent(r.index));
    }
    // The check in the loop would still pass if the row and the function were wrong in the same
    // way. This list fixes which products are agents.
    for (int agent : {15, 16, 17, 18, 19, 21, 23, 30, 32, 33, 34, 35, 37, 1018}) EXPECT_TRUE(shell::isSnmpAgent(agent));
    int agents = 0;
    // The comparison is evaluated first and adds 1 or 0. The 14 matches the length of the list
    // above, so together they show that no product outside the list is an agent.
    for (const shell::ProductRow& p : shell::productTable()) agents += p.side == shell::EthernetSide::SnmpAgent;
    EXPECT_EQ(agents, 14);
}

// Without Project_Path the paths must stay empty, not turn into a bare "/ParGen.xml" at the root
// of the file system.
TEST(SetFiles, NoProjectLeavesEveryPathEmpty)
{
    testing_support::ScriptedUi ui;
    AppState s(3004, ui);
    s.Set_Files();
    // Both files belong to every product once a project is set, so an empty path here comes from
    // the missing project and not from the product's family.
    EXPECT_TRUE(s.files.FileName_ParGen.isEmpty());
    EXPECT_TRUE(s.files.FileName_SNMP_Trap.isEmpty());
}

// Written-out samples of three families; the table test that follows covers the remaining
// combinations.
TEST(SetFiles, FamilyPathsOnly)
{
    testing_support::ScriptedUi ui;
    AppState s3004(3004, ui);
    s3004.Project_Path = "/p/A";
    s3004.Set_Files();
    EXPECT_EQ(s3004.files.FileName_ParGen, "/p/A/ParGen.xml");
    EXPECT_EQ(s3004.files.FileName_ModbusM_SetAccess, "/p/A/ModbusM_SetAccess.xml");
    EXPECT_EQ(s3004.files.FileName_SNMP_Trap, "/p/A/SNMP_Trap.xml");
    // The folder is set, but product 3004 has no CAN frames. A file outside the family stays
    // empty, so an empty path also means that the product does not use the file.
    EXPECT_TRUE(s3004.files.FileName_CAN_Rec_Frames.isEmpty());

    // A second product on the same ScriptedUi with a folder of its own, which shows that the paths
    // follow the state they belong to.
    AppState s24(24, ui);
    s24.Project_Path = "/p/B";
    s24.Set_Files();
    EXPECT_EQ(s24.files.FileName_NodeGuard, "/p/B/NodeGuard.xml");
    EXPECT_EQ(s24.files.FileName_ReStart_CANopen, "/p/B/ReStart_CANopen.xml");

    AppState s31(31, ui);
    s31.Project_Path = "/p/C";
    s31.Set_Files();
    // Product 31 is in none of the family lists and gets just the files common to every product,
    // such as ParGen.xml.
    EXPECT_TRUE(s31.files.FileName_ModbusM_SetAccess.isEmpty());
    EXPECT_FALSE(s31.files.FileName_ParGen.isEmpty());
}

// Which products get which project file, as the file-set table lists them.
TEST(SetFiles, EveryPathForItsProductsOnly)
{
    using Files = shell::ProjectFiles;
    // One project file: where its path is kept, its name on disk and the products that have it.
    struct Row {
        // A pointer to member lets one loop read whichever path the row names.
        QString Files::*path;
        const char* name;
        std::set<int> products;  // empty: every product
    };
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
    // Crosses the whole product table with the 21 files, 41 times 21 or 861 comparisons, so a path
    // given to a product outside its list fails as surely as a missing one.
    for (const shell::ProductRow& p : shell::productTable()) {
        SCOPED_TRACE(p.index);
        AppState s(p.index, ui);
        s.Project_Path = "/p/A";
        s.Set_Files();
        for (const Row& r : rows) {
            // An empty set stands for every product. Product 24 with M_Bus.xml, for example, is
            // not in {10, 21}, so has is false and the expected path is empty.
            const bool has = r.products.empty() || r.products.count(p.index);
            // The dot in r.path binds tighter than the member access through the pointer, so the
            // pointer is read from the row before it is applied to files.
            EXPECT_EQ(s.files.*r.path, has ? QString("/p/A/") + r.name : QString()) << r.name;
        }
    }
}

// The file set is keyed by file: every window a product's wizard opens, and its scan, must find the
// file it edits, so a family whose steps need a file has it in the set.
TEST(FamilyRows, EveryStepFindsItsProjectFile)
{
    using Files = shell::ProjectFiles;
    using shell::Form;
    // Ties a window to the path of the file it edits; the name is there for the failure message.
    struct Edit {
        Form form;
        QString Files::*path;
        const char* name;
    };
    // A window that edits a project file needs an entry here to be covered. One that is not listed
    // passes unchecked.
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
    for (const shell::ProductRow& row : shell::productTable()) {
        SCOPED_TRACE("product " + std::to_string(row.index));
        AppState s(row.index, ui);
        s.Project_Path = "/p/A";
        s.Set_Files();
        const shell::MainLayout layout = shell::mainLayout(row.index);
        std::vector<Form> forms;
        // stepForm depends on the product as well as on the step, and gives nothing for a step
        // that opens no window of its own. Such steps are left out.
        for (const shell::Placement& b : layout.buttons)
            if (const std::optional<Form> form = shell::stepForm(b.step, row.index)) forms.push_back(*form);
        if (layout.scanDecode) forms.push_back(Form::FMeter_Bus);  // the scan writes the M-Bus editor's file
        for (const Edit& e : edits) {
            // The check runs in one direction. A window without its file is an error, a file
            // without its window is not: product 24 has a NodeGuard.xml path but no button for
            // node guarding.
            if (std::ranges::find(forms, e.form) == forms.end()) continue;
            // The parentheses are needed, because otherwise isEmpty would be applied to e.path
            // before the member is selected.
            EXPECT_FALSE((s.files.*e.path).isEmpty()) << e.name;
        }
    }
}

} // namespace
