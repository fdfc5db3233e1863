// The Modbus TCP master poll window and the DMX defaults window offscreen: captions, layout, OK.
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"

#include "tests/editors/editor_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;

// One read row with the format column filled and an empty write table, in the exact form a save
// produces, because the saved file is compared with this text.
const QByteArray kOnePoll =
    "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>"
    "<row IP_Address=\"192.168.1.20\" Port=\"502\" Slave_ID=\"1\" Type=\"Input Register\" Address=\"0\" "
    "NPoint=\"2\" PollTime=\"100\" MaxError=\"3\" Position=\"4\" Bit=\"\" Swap=\"N\" Swap_Word=\"Y\" "
    "Format_SNMP=\"Int 8 bytes\" Mnemonic=\"t\"/>"
    "</Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.506-->";

TEST(TFModbusTcpMasterSetAccess, ShowLoadsAndOkKeepsTheFile)
{
    Project p(19);
    // Product 19 with map type 0 is the case where the format column is visible.
    p.write(p.state.files.FileName_ParGen, "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>");
    p.write(p.state.files.FileName_ModbusTCPM_SetAccess, kOnePoll);
    TFModbus_TCP_Master_Set_Access w(p.state);
    EXPECT_EQ(w.windowTitle(), "Set Modbus TCP Master Access");
    EXPECT_EQ(w.PageControl1->tabText(1), "Modbus Write");
    EXPECT_EQ(w.Btn_CopyRow, nullptr);
    EXPECT_EQ(w.Btn_Export_CSV, nullptr);
    w.FormShow();
    EXPECT_FALSE(w.ACG_Modbus_Read->isColumnHidden(TR_Format_SNMP));
    EXPECT_EQ(w.width(), 1120);
    EXPECT_EQ(w.editor().table(kTcpReadTable).cell(1, TR_IP_Address), "192.168.1.20");
    w.Btn_OKClick();
    // On failure the texts of all boxes shown are printed, so the log tells which check refused
    // the row.
    EXPECT_TRUE(p.ui.shown.empty()) << p.ui.texts().join("|").toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Project::read(p.state.files.FileName_ModbusTCPM_SetAccess), kOnePoll);
}

// Product 11 hides the format column in both grids and its window is 110 narrower, 1010 against
// 1120. No parameter file is written here, and NByte_IN() still gives 512.
TEST(TFModbusTcpMasterSetAccess, ProductWithoutFormatHidesIt)
{
    Project p(11);
    TFModbus_TCP_Master_Set_Access w(p.state);
    w.FormShow();
    EXPECT_TRUE(w.ACG_Modbus_Read->isColumnHidden(TR_Format_SNMP));
    EXPECT_TRUE(w.ACG_Modbus_Write->isColumnHidden(TW_Format_SNMP));
    EXPECT_EQ(w.width(), 1010);
    EXPECT_EQ(w.editor().NByte_IN(), 512);
}

TEST(TFDMXDefVal, OkSavesEveryChannel)
{
    Project p(29);
    // The number of channels comes from this parameter: with 2, the save writes two rows.
    p.write(p.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>2</PROFINET_NB_IN></Par_Gen>");
    dmx::TFDMXDefVal w(p.state);
    EXPECT_EQ(w.windowTitle(), "DMX Default Value");
    // The rows stand for a fixed set of channels, so there are no insert or delete buttons and
    // both pointers are null.
    EXPECT_EQ(w.Btn_DelRow, nullptr);
    EXPECT_EQ(w.Btn_InsRow, nullptr);
    EXPECT_EQ(w.width(), 475);
    w.FormShow();
    w.Btn_OKClick();
    EXPECT_TRUE(p.ui.shown.empty()) << p.ui.texts().join("|").toStdString();
    // No defaults file exists beforehand, yet untouched channels are saved too, each as value 0
    // with an empty mnemonic.
    EXPECT_EQ(Project::read(p.state.files.FileName_DMX_Default_Values),
              QByteArray("<DMX_Default_Values><Row Default_Value=\"0\" Mnemonic=\"\"/>"
                         "<Row Default_Value=\"0\" Mnemonic=\"\"/></DMX_Default_Values><!--SW_VERSION = 1.000-->"));
}

} // namespace
