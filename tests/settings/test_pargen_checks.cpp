/*
 * Drives the settings checks with a table of edits to new projects and compares the first failure
 * reported, if there is one, with the expected one. A case starts from the values a product gets
 * when no settings file exists, lays its own control texts over them, and passes them to the
 * checks through two callbacks and two poll counts. No window and no project files are needed, so
 * visibility is simulated by a list of hidden names. Two further tests cover the hex character
 * check and the way a failure's number and value become a message.
 */
#include "settings/pargen_checks.h"

#include <gtest/gtest.h>

namespace {

using settings::CheckFailure;

// Rows fill this as an aggregate, so the order of the members is part of the table's syntax. The
// last three have defaults and are mostly left out. A row ending in "ok, 4" sets the CAN count,
// one ending in "ok, 0, 3" sets the Modbus count, and hidden names need both counts written out
// before them.
struct Case {
    const char* name;
    int product;
    std::vector<std::pair<std::string, QString>> set;  // over the product's new-project values
    // An empty value means that the product's checks must all pass.
    std::optional<CheckFailure> expected;
    int canPolls = 0;
    int modbusPolls = 0;
    // Controls listed here are reported as not visible, while their texts can still be read.
    std::vector<std::string> hidden = {};
};

// Builds the inputs for one case and returns what the checks report. Both callbacks capture by
// reference, which holds because checkSettings is called while v and c are still alive; in must
// not outlive this function.
std::optional<CheckFailure> run(const Case& c)
{
    // The path names no file, so loadControls gives the new-project values rather than those for
    // keys missing from an existing file. The two sets differ for some keys.
    settings::ControlValues v = settings::loadControls(c.product, tables::ParGenFile::load("/nonexistent/x.xml"));
    // Applied in order, so a later entry for the same control replaces an earlier one. A name that
    // is not yet in the map is added without complaint, so a misspelt control leaves the real one
    // at its default.
    for (const auto& [k, text] : c.set) v[k] = text;
    settings::CheckInputs in;
    // A control that the product does not have reads as empty text. The lookup uses find because
    // operator[] would add an entry on reading.
    in.read = [&](const std::string& name) {
        const auto it = v.find(name);
        return it == v.end() ? QString() : it->second;
    };
    // Anything not listed counts as visible, so a case has to name a control before the checks see
    // it as hidden.
    in.visible = [&](const std::string& name) {
        return std::find(c.hidden.begin(), c.hidden.end(), name) == c.hidden.end();
    };
    // The counts are given directly instead of being read from poll files, which lets a case
    // choose the number that an address limit depends on.
    in.Num_CAN_Polls = c.canPolls;
    in.Num_Modbus_Polls = c.modbusPolls;
    return settings::checkSettings(c.product, in);
}

// Shortens the expected failures in the table. The first number selects the message text and the
// optional second is the limit shown in it, so F(712, 232) expects message 712 with 232 as its
// bound. Without a second argument the failure must carry no value at all.
CheckFailure F(int text, std::optional<int> value = std::nullopt)
{
    return {text, value};
}

// Converts to an empty expected value in a Case, so passing rows read as plainly as failing ones.
const std::nullopt_t ok = std::nullopt;

// Version "3", "Auth Priv", "AES", with the Hex box checked.
const std::vector<std::pair<std::string, QString>> kAuthPriv = {
    {"CB_PROFI_SNMP_Version", "2"},  {"CB_PROFI_SNMP_Secure_Lev", "2"}, {"CB_PROFI_SNMP_Priv_Mode", "1"},
    {"E_PROFI_SNMP_Auth_Pass", "12345678"}, {"CB_PROFI_SNMP_Priv_Pass_Hex", "1"},
};

// Returns a copy of the shared SNMP settings with the case's own entries after them. That order
// lets a case override the base: the "hex unchecked" row appends "0" for the Hex box, and run
// writes it over the earlier "1".
std::vector<std::pair<std::string, QString>> authPriv(std::vector<std::pair<std::string, QString>> more)
{
    auto all = kAuthPriv;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Many rows sit in pairs on either side of a limit, and some limits are derived. With 100 OUT
// bytes and 4 CAN polls, address 96 passes and 97 fails with 100 - 4 = 96. The diagnostic limit is
// OUT - 8 for products 0 and 1, so 5 bytes give -3 and 240 give 232, but OUT - 1 for product 4,
// where 100 give 99. The table must stay below kAuthPriv, which authPriv reads while these rows
// are being initialised; objects in one file are initialised in order of definition.
const Case kCases[] = {
    {"new projects pass", 3004, {}, ok},
    {"new 0 passes", 0, {}, ok},
    {"new 20 passes", 20, {}, ok},
    {"20 above its limit", 20, {{"E_NB_IN_PROFINET", "1024"}}, F(922)},
    {"new 20 within limits", 20, {{"E_NB_IN_PROFINET", "1023"}, {"E_NB_OUT_PROFINET", "1023"}}, ok},
    {"new 23 passes", 23, {}, ok},
    // Stage 1
    {"empty octet", 3004, {{"E_IP2", ""}}, F(153)},
    {"mask octet", 4, {{"E_SM4", "256"}}, F(159)},
    {"gateway off accepts anything", 3004, {{"E_GAT3", "300"}}, ok},
    {"gateway on", 3004, {{"CB_EN_GAT", "1"}, {"E_GAT3", "300"}}, F(162)},
    {"gateway on, SNMP agent", 16, {{"CB_EN_GAT", "1"}, {"E_GAT3", "300"}}, F(875)},
    {"index 20 is no agent", 20, {{"E_IP1", "-1"}}, F(152)},
    {"index 20 box octet", 20, {{"E_NB_IN_PROFINET", "1"}, {"E_NB_OUT_PROFINET", "1"}, {"E_SNMP_IP1", "256"}}, F(924)},
    {"first failure wins", 3004, {{"E_IP3", "x"}, {"E_IP1", "x"}}, F(152)},
    // Stage 2
    {"version 1 ports equal", 16, {{"CB_PROFI_SNMP_Version", "0"}, {"E_PROFI_SNMP_Port_Trap", "161"}}, F(1869)},
    {"port 0", 16, {{"E_PROFI_SNMP_Port", "0"}}, F(1867)},
    {"trap 10000", 17, {{"E_PROFI_SNMP_Port_Trap", "10000"}}, F(1868)},
    {"auth short", 18, {{"CB_PROFI_SNMP_Version", "2"}, {"CB_PROFI_SNMP_Secure_Lev", "1"}, {"E_PROFI_SNMP_Auth_Pass", "1234567   "}}, F(1836)},
    {"auth no priv ignores privacy", 18, {{"CB_PROFI_SNMP_Version", "2"}, {"CB_PROFI_SNMP_Secure_Lev", "1"}, {"E_PROFI_SNMP_Auth_Pass", "12345678"}, {"E_PROFI_SNMP_Priv_Pass", "12345678901234567890"}}, ok},
    {"hex empty", 30, authPriv({}), ok},
    {"hex odd", 30, authPriv({{"E_PROFI_SNMP_Priv_Pass", "abc"}}), F(1801)},
    {"hex bad digit", 30, authPriv({{"E_PROFI_SNMP_Priv_Pass", "abcg"}}), F(1802)},
    {"hex good", 30, authPriv({{"E_PROFI_SNMP_Priv_Pass", "00aaFF"}}), ok},
    {"hex hidden, 16 pass", 30, authPriv({{"E_PROFI_SNMP_Priv_Pass", "abcdefghijklmnop"}}), ok, 0, 0, {"CB_PROFI_SNMP_Priv_Pass_Hex"}},
    {"hex hidden, 17 fail", 30, authPriv({{"E_PROFI_SNMP_Priv_Pass", "abcdefghijklmnopq"}}), F(1803), 0, 0, {"CB_PROFI_SNMP_Priv_Pass_Hex"}},
    {"hex unchecked, 17 fail", 30, authPriv({{"CB_PROFI_SNMP_Priv_Pass_Hex", "0"}, {"E_PROFI_SNMP_Priv_Pass", "abcdefghijklmnopq"}}), F(1803)},
    {"index 23 checks hidden ports", 23, {{"E_PROFI_SNMP_Port", "5000"}}, F(1867)},
    // Stage 3
    {"tunnel 34964", 0, {{"E_PORT", "34964"}}, F(164)},
    {"tunnel 10001", 0, {{"E_PORT", "10001"}}, F(164)},
    {"tunnel 0", 0, {{"E_PORT", "0"}}, F(164)},
    {"index 1 port 2000", 1, {{"E_PORT", "2000"}}, F(165)},
    {"index 3004 any port", 3004, {{"E_PORT", ""}}, ok},
    {"index 2004 hidden port", 2004, {{"E_PORT", "34962"}}, F(164)},
    {"index 15 port", 15, {{"E_PORT", "5000"}}, F(877)},
    // 4.1 CAN
    {"CAN diag bound", 0, {{"E_NB_OUT_PROFINET", "5"}, {"CB_PROFINET_En_Diagnostic", "1"}}, F(712, -3)},
    {"CAN polls pass", 0, {{"E_NB_OUT_PROFINET", "100"}, {"CB_PROFINET_En_Modbus_Poll", "1"}, {"E_PROFINET_ModPolls_Address", "96"}}, ok, 4},
    {"CAN polls fail", 0, {{"E_NB_OUT_PROFINET", "100"}, {"CB_PROFINET_En_Modbus_Poll", "1"}, {"E_PROFINET_ModPolls_Address", "97"}}, F(1839, 96), 4},
    {"CAN IN", 27, {{"E_NB_IN_PROFINET", "1440"}}, F(166)},
    // 4.2 - 4.4
    {"DeviceNet master ID", 1, {{"E_ID_DNET_Master", "64"}}, F(168)},
    {"DeviceNet master diag", 1, {{"E_NB_OUT_PROFINET", "240"}, {"CB_PROFINET_En_Diagnostic", "1"}, {"E_PROFINET_Diagnostic_Address", "233"}}, F(712, 232)},
    {"DeviceNet slave OUT", 2, {{"E_NB_OUT_DNET_Slave", "456"}}, F(171)},
    {"PROFIBUS ID", 3, {{"E_ID_DEV_PROFI_Slave", "0"}}, F(172)},
    {"PROFIBUS IN", 23, {{"E_B_IN_PROFI_Slave", "245"}}, F(173)},
    // 4.5 Modbus master
    {"RS232 230400", 4, {{"CB_Baud_Modbus_Master", "8"}}, ok},
    {"RS232 500000", 4, {{"CB_Baud_Modbus_Master", "9"}}, F(967)},
    {"RS485 625000", 18, {{"CB_Serial_Modbus_Master", "1"}, {"CB_Baud_Modbus_Master", "10"}}, ok},
    {"time-out", 25, {{"E_TO_Modbus_Master", "100001"}}, F(175)},
    {"idle", 30, {{"E_CD_Modbus_Master", "10001"}}, F(176)},
    {"two stop none", 4, {{"CB_Stop_Modbus_Master", "1"}}, ok},
    {"two stop even", 4, {{"CB_Stop_Modbus_Master", "1"}, {"CB_Par_Modbus_Master", "2"}}, F(960)},
    {"two stop even on 18", 18, {{"CB_Stop_Modbus_Master", "1"}, {"CB_Par_Modbus_Master", "2"}}, ok},
    {"Modbus diag bound", 4, {{"E_NB_OUT_PROFINET", "100"}, {"CB_PROFINET_En_Diagnostic", "1"}, {"E_PROFINET_Diagnostic_Address", "100"}}, F(712, 99)},
    {"Modbus polls pass", 4, {{"E_NB_IN_PROFINET", "100"}, {"CB_PROFINET_En_Modbus_Poll", "1"}, {"E_PROFINET_ModPolls_Address", "97"}}, ok, 0, 3},
    {"Modbus polls fail", 4, {{"E_NB_IN_PROFINET", "100"}, {"CB_PROFINET_En_Modbus_Poll", "1"}, {"E_PROFINET_ModPolls_Address", "98"}}, F(958, 97), 0, 3},
    {"3004 has no Modbus block", 3004, {{"E_TO_Modbus_Master", "-5"}}, ok},
    // 4.6 - 4.8
    {"Modbus slave stop parity", 5, {{"CB_Stop_Modbus_Slave", "1"}, {"CB_Par_Modbus_Slave", "1"}}, F(1830)},
    {"Modbus slave ID", 26, {{"E_ID_Modbus_Slave", "248"}}, F(177)},
    {"J1939 cancel value", 32, {{"CB_J1939_En_Not_Std_Cancel_Data", "1"}, {"E_J1939_En_Not_Std_Cancel_Data", "256"}}, F(999)},
    {"J1939 ID", 6, {{"E_J1939_DeviceID", "256"}}, F(998)},
    {"NMEA time-out", 7, {{"E_TO_NMEA2000", "100001"}}, F(179)},
    // 4.9 CANopen
    {"status byte OUT-2", 8, {{"E_NB_OUT_PROFINET", "50"}, {"CB_PROFINET_En_Status_Byte", "1"}, {"E_PROFINET_En_Status_Byte", "48"}}, ok},
    {"status byte OUT-1", 8, {{"E_NB_OUT_PROFINET", "50"}, {"CB_PROFINET_En_Status_Byte", "1"}, {"E_PROFINET_En_Status_Byte", "49"}}, F(1854, 48)},
    {"node not present only with diag", 8, {{"E_PROFINET_Node_Not_Present", "300"}}, ok},
    {"node not present", 8, {{"CB_PROFINET_En_Diagnostic", "1"}, {"E_PROFINET_Node_Not_Present", "300"}}, F(1859)},
    {"TSDO IN 9", 24, {{"E_NB_IN_PROFINET", "9"}, {"CB_CANopen_En_TSDO", "1"}}, F(993)},
    {"TSDO address 10", 24, {{"E_NB_IN_PROFINET", "20"}, {"CB_CANopen_En_TSDO", "1"}, {"E_CANopen_TSDO_Add_In", "10"}}, ok},
    {"TSDO address 11", 33, {{"E_NB_IN_PROFINET", "20"}, {"CB_CANopen_En_TSDO", "1"}, {"E_CANopen_TSDO_Add_In", "11"}}, F(994, 10)},
    {"heartbeat", 33, {{"E_CANopen_HeartBeatTime", "9"}}, F(1832)},
    {"ID baud", 8, {{"E_NB_IN_PROFINET", "10"}, {"CB_CANopen_ID_BAUD_Profinet", "1"}, {"E_CANopen_ID_BAUD_Profinet", "9"}}, F(1848, 8)},
    {"ID baud not on 33", 33, {{"CB_CANopen_ID_BAUD_Profinet", "1"}, {"E_CANopen_ID_BAUD_Profinet", "x"}}, ok},
    // 4.10 Serial
    {"serial 230400 RS232", 9, {{"CB_Baud_Serial", "8"}}, F(1862)},
    {"serial 7 bits none", 36, {{"CB_Ser_DataBits", "1"}}, F(1834)},
    {"serial 7 bits odd", 36, {{"CB_Ser_DataBits", "1"}, {"CB_Parity_Serial", "1"}}, ok},
    {"serial OUT", 9, {{"E_NB_OUT_PROFINET", "501"}}, F(184)},
    // 4.11 - 4.18
    {"M-Bus IN not checked", 10, {{"E_NB_IN_PROFINET", ""}}, ok},
    {"M-Bus OUT", 10, {{"E_NB_OUT_PROFINET", "1440"}}, F(167)},
    {"M-Bus 21 no byte count", 21, {{"E_NB_OUT_PROFINET", "0"}}, ok},
    {"M-Bus delay", 21, {{"E_CD_Mbus", "864001"}}, F(185)},
    {"TCP master gateway", 11, {{"CB_En_GAT_Modbus_TCP_Master", "1"}, {"E_GAT4_Modbus_TCP_Master", "256"}}, F(730)},
    {"TCP slave port main", 12, {{"E_Port_Modbus_TCP_Slave", "34964"}}, F(653)},
    {"TCP slave port 10000", 17, {{"E_Port_Modbus_TCP_Slave", "10000"}}, F(653)},
    {"TCP slave port 65535", 17, {{"E_Port_Modbus_TCP_Slave", "65535"}}, ok},
    {"TCP slave mask", 12, {{"E_SM1_Modbus_TCP_Slave", "x"}}, F(735)},
    {"EtherNet/IP IN", 13, {{"E_NB_IN_PROFINET", "497"}}, F(885)},
    {"EtherNet/IP bytes 35", 35, {{"E_EIP_Byte_IN", "501"}}, F(1842)},
    {"EtherNet/IP octet", 35, {{"E_EIP_IP4", "256"}}, F(890)},
    {"index 20 ports equal", 20, {{"E_NB_IN_PROFINET", "1"}, {"E_NB_OUT_PROFINET", "1"}, {"E_SNMP_Port_Trap", "161"}}, F(1872)},
    {"index 20 port", 20, {{"E_NB_IN_PROFINET", "1"}, {"E_NB_OUT_PROFINET", "1"}, {"E_SNMP_Port", "5000"}}, F(1870)},
    {"index 20 IN", 20, {{"E_NB_IN_PROFINET", "1024"}}, F(922)},
    {"DMX 0", 22, {{"E_DMX_Num_Channel", "0"}}, F(939)},
    {"DMX 513", 29, {{"E_DMX_Num_Channel", "513"}}, F(939)},
    {"Ethernet port 0", 31, {{"E_Ethernet_TCP_Port", "0"}, {"E_Ethernet_UDP_Port", "0"}}, ok},
    {"Ethernet TCP 36963", 31, {{"E_Ethernet_TCP_Port", "36963"}}, F(1823)},
    {"Ethernet UDP 49155", 31, {{"E_Ethernet_UDP_Port", "49155"}}, F(1824)},
};

// Equality covers the message number and the value, so a right message with a wrong limit still
// fails. The checks stop at the first fault in their own order, not in the order of the edits:
// "first failure wins" sets E_IP3 before E_IP1 and still expects 152, the number for the first
// octet.
TEST(ParGenChecks, FirstFailingField)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the remaining cases run after a mismatch, and the trace above names the row
        // that failed.
        EXPECT_EQ(run(c), c.expected);
    }
}

// This function judges characters only. "0g" has an even length, so its refusal comes from the g
// alone; an odd length is a separate failure, 1801 in the table against 1802 for a bad digit.
TEST(ParGenChecks, HexCharacters)
{
    EXPECT_TRUE(settings::check_Hex_Privacy_Pass(""));
    EXPECT_TRUE(settings::check_Hex_Privacy_Pass("09afAF"));
    EXPECT_FALSE(settings::check_Hex_Privacy_Pass("0g"));
}

// The limit reaches the message in one of two ways, depending on the text. Text 712 has no
// placeholder, so 232 is appended and the blank at its end matters; text 1848 has %d, which is
// replaced by 8.
TEST(ParGenChecks, MessageText)
{
    // Only the two texts used are set, so the result does not depend on a language file.
    state::LangStrings texts;
    texts.set(712, "Error PROFINET!! Diagnosis Address must be between 0 and ");
    texts.set(1848, "Error CANopen!! Address of ID Device and Baudrate must be between 0 and %d");
    EXPECT_EQ(settings::failureMessage(F(712, 232), texts), "Error PROFINET!! Diagnosis Address must be between 0 and 232");
    EXPECT_EQ(settings::failureMessage(F(1848, 8), texts),
              "Error CANopen!! Address of ID Device and Baudrate must be between 0 and 8");
}

} // namespace
