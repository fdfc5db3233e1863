#include "shell/app_state.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace {

using shell::AppState;

TEST(ProductTable, HasEveryProductOnce)
{
    EXPECT_EQ(shell::productTable().size(), 41u);
    EXPECT_STREQ(shell::product(3004).SW_Code, "SWQLT417");
    EXPECT_STREQ(shell::product(25).Device_Code, "GX489-K911");
    EXPECT_EQ(shell::findProduct(38), nullptr);
    EXPECT_TRUE(shell::isSnmpAgent(1018));
    EXPECT_FALSE(shell::isSnmpAgent(20));
}

TEST(SetFiles, NoProjectLeavesEveryPathEmpty)
{
    testing_support::ScriptedUi ui;
    AppState s(3004, ui);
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
    EXPECT_TRUE(s3004.files.FileName_CAN_Rec_Frames.isEmpty());

    AppState s24(24, ui);
    s24.Project_Path = "/p/B";
    s24.Set_Files();
    EXPECT_EQ(s24.files.FileName_NodeGuard, "/p/B/NodeGuard.xml");
    EXPECT_EQ(s24.files.FileName_ReStart_CANopen, "/p/B/ReStart_CANopen.xml");

    AppState s31(31, ui);
    s31.Project_Path = "/p/C";
    s31.Set_Files();
    EXPECT_TRUE(s31.files.FileName_ModbusM_SetAccess.isEmpty());
    EXPECT_FALSE(s31.files.FileName_ParGen.isEmpty());
}

} // namespace
