/*
 * Drives the TFParGen settings window through its named controls and checks the ParGen.xml it
 * reads and writes, its messages, its layout and its change tracking. A test builds a Window,
 * which is a temporary project with a product number, puts any input files in place, and only then
 * calls open(), because that is when the project is loaded. Edits go in through the controls,
 * Btn_OK_Click validates and saves, and the result is read back as raw bytes by file() or as a key
 * list by written(). Messages are collected in ui instead of waiting for a user, so an empty
 * ui.shown means that nothing was reported. Round trips use a second Window whose Project_Path is
 * pointed at the first one's directory, followed by Set_Files, before it is opened.
 */
#include "settings/ui/tfpargen.h"

#include "common/file.h"
#include "common/xml.h"
#include "compiler/build.h"
#include "products/products.h"
#include "tests/settings/new_project_cases.h"
#include "tests/support/temp_project.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace testing_support;
using platform::Answer;

// Joins a temporary project with the window under test. The window does not exist until open() has
// run, so the control lookups below may only be used after it, while files and state can be
// prepared before it.
class Window : public TempProject {
public:
    explicit Window(int product) : TempProject(product) {}
    // Each call builds a fresh window on the same state. FormShow is called directly, so the
    // project is loaded without going through show(); tests that need real focus or visibility
    // show the window themselves.
    void open()
    {
        w = std::make_unique<settings::TFParGen>(state);
        w->FormShow();
    }
    // Read from the state at each call, so it follows a test that changes FileName_ParGen or moves
    // the project with Set_Files.
    QString path() const { return state.files.FileName_ParGen; }
    QByteArray file() const
    {
        QFile f(path());
        // A file that cannot be opened gives a marker instead of an empty array, so "nothing was
        // written" can be told from "an empty file was written".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The assertion returns from this helper only. A failed write marks the test as failed, but
    // the test's next lines still run.
    void write(const QString& p, const QByteArray& body) { ASSERT_TRUE(common::writeFileAtomic(p, body)); }
    QLineEdit* edit(const char* n) const { return w->as<QLineEdit>(n); }
    QComboBox* combo(const char* n) const { return w->as<QComboBox>(n); }
    // Also serves as a type test: the bad input test depends on getting null here when the name
    // belongs to a list and not to a check box.
    QCheckBox* check(const char* n) const { return w->as<QCheckBox>(n); }
    QRadioButton* radio(const char* n) const { return w->as<QRadioButton>(n); }
    QWidget* at(const char* n) const { return w->control(n); }
    int bottom(const char* n) const { return at(n)->y() + at(n)->height(); }
    // The keys of the file written, "K=v;..." in order, with the comment after the root.
    QString written() const
    {
        // Parses the file on disk, so what is compared is what a later load would see. Failures
        // come back as bracketed marker texts that no key list equals, which makes the failing
        // comparison show the cause.
        pugi::xml_document doc;
        if (!common::loadXmlFile(path(), doc)) return "<unreadable>";
        QStringList parts;
        const pugi::xml_node root = common::documentRoot(doc);
        if (!root || QString::fromUtf8(root.name()) != u"Par_Gen") return "<no root>";
        for (pugi::xml_node k = root.first_child(); k; k = k.next_sibling())
            parts << QString::fromUtf8(k.name()) + u'=' + QString::fromUtf8(k.text().get());
        // The version comment stands after the closing root tag, so it is a sibling of the root
        // and not one of its children. It is added in angle brackets, as in "<SW_VERSION =
        // 1.001>".
        for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
            parts << QStringLiteral("<%1>").arg(QString::fromUtf8(n.value()));
        // Tests search the result for ";KEY=value;". The leading separator keeps a key from
        // matching the tail of a longer name, and the closing one keeps "50" from matching "503";
        // such a search cannot find the first key, which has no separator before it.
        return parts.join(u';');
    }

    // As a member of the derived class it is destroyed before the TempProject base, so the window
    // goes before the state it was built on.
    std::unique_ptr<settings::TFParGen> w;
};

// ---- new projects and round trips -----------------------------------------------------------

TEST(TFParGen, New3004ProjectOkWithoutEdits)
{
    Window t(3004);
    t.open();
    t.w->Btn_OK_Click();
    EXPECT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
    EXPECT_EQ(t.w->result(), QDialog::Accepted);
    // The raw bytes are checked as well as the parsed keys, because they pin the format: no XML
    // declaration, no white space between the root and its first key, and nothing after the
    // version comment.
    const QByteArray bytes = t.file();
    EXPECT_TRUE(bytes.startsWith("<Par_Gen><PROFINET_IP1>192</PROFINET_IP1>"));
    EXPECT_TRUE(bytes.endsWith("<MODBUS_MASTER_ENABLE_MODE>0</MODBUS_MASTER_ENABLE_MODE></Par_Gen>"
                               "<!--SW_VERSION = 1.001-->"));
    // Relies on the first entry of the case table being the one for product 3004.
    EXPECT_EQ(t.written(), newProjectCases()[0].keys + ";<SW_VERSION = 1.001>");
    // Thirty separators join 31 parts: 30 keys and the version comment.
    EXPECT_EQ(t.written().count(u';'), 30);
}

TEST(TFParGen, NewProjectOfEveryFamilyOkWithoutEdits)
{
    for (const NewProjectCase& c : newProjectCases()) {
        SCOPED_TRACE(c.product);
        // A new project for each case, so no family finds a file saved by the one before it.
        Window t(c.product);
        t.open();
        t.w->Btn_OK_Click();
        EXPECT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
        EXPECT_EQ(t.written(), c.keys + ";<SW_VERSION = " + c.version + ">");
    }
}

// Valid values of every kind of control that differ from the defaults.
void editSome(Window& t)
{
    t.edit("E_IP1")->setText("10");
    t.check("CB_EN_GAT")->setChecked(true);
    // The blanks around the name are deliberate: if loading trimmed them, the file written by the
    // second window would differ from the first.
    t.edit("E_Profinet_Name_Station")->setText(" station ");
}

TEST(TFParGen, LoadedFileWrittenBackUnchanged)
{
    for (int product : {0, 8, 10, 16, 18, 20, 21, 22, 31, 3004}) {
        SCOPED_TRACE(product);
        Window t(product);
        t.open();
        editSome(t);
        if (product == 20) {
            // 1023 is the largest input count accepted for this product; the bad input table has
            // 1024 refused.
            t.edit("E_NB_IN_PROFINET")->setText("1023");
            t.edit("E_NB_OUT_PROFINET")->setText("100");
            t.combo("CB_SNMP_Version")->setCurrentIndex(1);
        }
        if (product == 18 || product == 16) {
            // Level index 2 is the one that uses both pass phrases, so the two texts set next
            // belong to a valid combination.
            t.combo("CB_PROFI_SNMP_Secure_Lev")->setCurrentIndex(2);
            t.edit("E_PROFI_SNMP_Auth_Pass")->setText("auth pass phrase");
            t.edit("E_PROFI_SNMP_Priv_Pass")->setText("priv phrase");
            t.combo("CB_PROFI_SNMP_Auth_Mode")->setCurrentIndex(1);
        }
        t.w->Btn_OK_Click();
        ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
        // Copied now because the second window saves over the same file.
        const QByteArray first = t.file();
        // A second window of the same project loads that file; OK without edits writes it again.
        Window again(product);
        // The second Window has a temporary directory of its own. Project_Path and then Set_Files
        // must be set before open(), or it would load its own new project and the comparison would
        // prove nothing about loading.
        again.state.Project_Path = t.dir.path();
        again.state.Set_Files();
        again.open();
        // Filling the controls from the file must not count as an edit, otherwise Cancel would ask
        // about changes the user never made.
        EXPECT_FALSE(again.w->Is_Change);
        again.w->Btn_OK_Click();
        EXPECT_TRUE(again.ui.shown.empty()) << again.ui.texts().join('|').toStdString();
        EXPECT_EQ(again.file(), first);
    }
}

// An agent's contact and location as typed: written on OK, shown again by a window that reads the file
// anew (a restart), and built into the main block as 16-byte texts at 456 and 472.
TEST(TFParGen, AgentContactAndLocationReachTheImage)
{
    const struct {
        int product;
        const char* bank;  // the bank file that opens with the main block
    } cases[] = {{32, "bank1.bin"}, {33, "bank1.bin"}, {35, "bank.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        Window t(c.product);
        t.open();
        t.edit("E_SNMP_PROFINET_Contact")->setText("ops team");
        t.edit("E_SNMP_PROFINET_Location")->setText("hall 3");
        t.w->Btn_OK_Click();
        ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
        // The separators make this one match require that the two keys are neighbours, in this
        // order, with their values unchanged.
        EXPECT_TRUE(t.written().contains(";SNMP_Contact=ops team;SNMP_Location=hall 3;")) << t.written().toStdString();

        Window again(c.product);
        again.state.Project_Path = t.dir.path();
        again.state.Set_Files();
        again.open();
        EXPECT_EQ(again.edit("E_SNMP_PROFINET_Contact")->text(), "ops team");
        EXPECT_EQ(again.edit("E_SNMP_PROFINET_Location")->text(), "hall 3");

        // Built from the second project's state, so the bytes depend on what was saved and read
        // again and not on the controls that were typed into.
        const compiler::Banks banks = compiler::Build_Banks(again.state);
        const compiler::BankFile* bank = banks.find(QString::fromLatin1(c.bank));
        ASSERT_TRUE(bank);
        // One byte a character, zero-filled: "ops team" and eight zeros at 456, "hall 3" and ten at 472.
        EXPECT_EQ(bank->bytes.mid(456, 16), QByteArray("ops team\0\0\0\0\0\0\0\0", 16));
        EXPECT_EQ(bank->bytes.mid(472, 16), QByteArray("hall 3\0\0\0\0\0\0\0\0\0\0", 16));
    }
}

TEST(TFParGen, HandWrittenFileKeepsItsTexts)
{
    Window t(12);
    // Values in spellings the window itself would not choose: a leading zero, a "$" number, a key
    // of another product family and a foreign version comment.
    t.write(t.path(), "<Par_Gen><PROFINET_IP1>010</PROFINET_IP1><PROFINET_NAME_STA>a b</PROFINET_NAME_STA>"
                      "<MODBUS_TCP_Slave_NB_IN>$20</MODBUS_TCP_Slave_NB_IN><Modbus_TCP_Slave_Port>503</Modbus_TCP_Slave_Port>"
                      "<Modbus_TCP_Slave_READ_INPUT_REG>0</Modbus_TCP_Slave_READ_INPUT_REG><CAN_BAUDRATE>3</CAN_BAUDRATE>"
                      "</Par_Gen><!--SW_VERSION = 9-->");
    t.open();
    t.w->Btn_OK_Click();
    ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
    const QString w = t.written();
    // Texts are kept as they were written: "010" is not turned into "10", nor "$20" into a decimal
    // number.
    EXPECT_TRUE(w.startsWith("PROFINET_IP1=010;"));
    EXPECT_TRUE(w.contains(";PROFINET_NAME_STA=a b;"));
    EXPECT_TRUE(w.contains(";MODBUS_TCP_Slave_NB_IN=$20;"));
    EXPECT_TRUE(w.contains(";Modbus_TCP_Slave_Port=503;"));
    EXPECT_TRUE(w.contains(";Modbus_TCP_Slave_READ_INPUT_REG=0"));
    // Only the keys of the product are written, so the CAN key found in the file of product 12 is
    // dropped by saving.
    EXPECT_FALSE(w.contains("CAN_BAUDRATE"));
    // The version comment is written anew for the product; the 9 from the loaded file does not
    // survive.
    EXPECT_TRUE(w.endsWith(";<SW_VERSION = 1.301>"));
}

// ---- loading ----------------------------------------------------------------------------------

TEST(TFParGen, NewProjectShowsDefaults)
{
    Window t(3004);
    t.open();
    EXPECT_EQ(t.edit("E_IP4")->text(), "5");
    EXPECT_EQ(t.edit("E_PORT")->text(), "2000");
    EXPECT_FALSE(t.check("CB_EN_GAT")->isChecked());
    EXPECT_EQ(t.combo("CB_Baud_Modbus_Master")->currentText(), "115200");
    // The defaults depend on the product, so each group of fields is checked in a window of a
    // product that uses it.
    Window s(20);
    s.open();
    EXPECT_EQ(s.edit("E_SNMP_IP4")->text(), "11");
    EXPECT_EQ(s.edit("E_SNMP_Name_Of_Station")->text(), "snmpname1");
    EXPECT_EQ(s.combo("CB_SNMP_Version")->currentIndex(), 2);
    Window e(13);
    e.open();
    EXPECT_EQ(e.edit("E_EIP_IP4")->text(), "10");
    EXPECT_EQ(e.edit("E_EIP_PORT")->text(), "44818");
    // 44818 is the registered EtherNet/IP port. It is shown for information in a field that cannot
    // be edited.
    EXPECT_FALSE(e.edit("E_EIP_PORT")->isEnabled());
}

TEST(TFParGen, PollCounts)
{
    Window m(4);
    // Twenty reads and five writes give 4 polls. That fits groups of eight rounded up, whether
    // each direction is taken alone (3 + 1) or all 25 together.
    m.write(m.state.files.FileName_ModbusM_SetAccess,
            "<ModbusM><Modbus_Read>" + QByteArray("<R/>").repeated(20) + "</Modbus_Read><Modbus_Write>" +
                QByteArray("<W/>").repeated(5) + "</Modbus_Write></ModbusM>");
    m.open();
    EXPECT_EQ(m.w->Num_Modbus_Polls, 4);
    Window c(0);
    // Eight received frames and one sent frame give 2 polls, since a single frame over a full
    // group needs another one. The root names here are arbitrary: counting depends on the
    // Receive_Frames and Send_Frames elements.
    c.write(c.state.files.FileName_CAN_Rec_Frames, "<R><Receive_Frames>" + QByteArray("<F/>").repeated(8) + "</Receive_Frames></R>");
    c.write(c.state.files.FileName_CAN_Send_Frames, "<S><Send_Frames><F/></Send_Frames></S>");
    c.open();
    EXPECT_EQ(c.w->Num_CAN_Polls, 2);
    // A project with no access file counts as zero polls.
    Window none(4);
    none.open();
    EXPECT_EQ(none.w->Num_Modbus_Polls, 0);
}

TEST(TFParGen, MalformedFileIsReportedAndNeverOverwritten)
{
    Window t(3004);
    // The root element is never closed, so the file as a whole is not well-formed although its
    // first key could be read.
    const QByteArray broken = "<Par_Gen><PROFINET_IP1>10</PROFINET_IP1>";
    t.write(t.path(), broken);
    // Built by hand instead of with open(), because a value has to be in the field before FormShow
    // runs. If the failed load still applied defaults or the half-read address, the 77 would be
    // gone.
    t.w = std::make_unique<settings::TFParGen>(t.state);
    t.edit("E_IP1")->setText("77");
    t.w->FormShow();
    ASSERT_EQ(t.ui.errors().size(), 1);
    EXPECT_TRUE(t.ui.errors()[0].contains("ParGen.xml")) << t.ui.errors()[0].toStdString();
    EXPECT_EQ(t.edit("E_IP1")->text(), "77");  // no defaults applied
    // After a failed load the controls do not represent the project, so OK reports an error again
    // and writes nothing. Saving here would replace the user's damaged but perhaps repairable
    // file.
    t.w->Btn_OK_Click();
    EXPECT_EQ(t.ui.errors().size(), 2);
    EXPECT_EQ(t.file(), broken);
    t.w->Btn_Cancel_Click();
    EXPECT_EQ(t.w->result(), QDialog::Rejected);
    EXPECT_EQ(t.file(), broken);
}

TEST(TFParGen, MalformedPollFileStopsLoading)
{
    Window t(4);
    // The damaged file is one the window only reads for its poll count, yet it blocks saving just
    // like a damaged ParGen.xml: no ParGen.xml appears after OK.
    t.write(t.state.files.FileName_ModbusM_SetAccess, "<ModbusM>");
    t.open();
    EXPECT_EQ(t.ui.errors().size(), 1);
    t.w->Btn_OK_Click();
    EXPECT_EQ(t.file(), "<none>");
}

// ---- validation -------------------------------------------------------------------------------

struct BadInput {
    // One refused input: the product whose window is opened, the edits that make it invalid, and
    // the message expected. The message is the entry "text" of the language table, followed by
    // "value" when the limit is worked out at run time.
    int product;
    // Applied in the order given. For a check box, "#1" ticks it and another "#" text clears it.
    std::vector<std::pair<const char*, QString>> edits;  // edit fields, or lists as "#index"
    int text;
    std::optional<int> value;
    const char* english;  // the built-in wording of that text
};

// Many rows use the first value outside a range, such as 64 for 0 to 63 or 513 for 1 to 512. Two
// rows have limits that follow a byte count: 240 output bytes leave 232 as the highest diagnosis
// address (240 - 8), and 10 input bytes leave 8 as the highest CANopen address (10 - 2). The trap
// port row sets only one field, since 161 is already the value of the other port.
const BadInput kBadInputs[] = {
    {3004, {{"E_IP2", ""}}, 153, {}, "Error PROFINET!! IP Address 2 must be between 0 and 255"},
    {16, {{"CB_EN_GAT", "#1"}, {"E_GAT3", "300"}}, 875, {}, "Error SNMP!! GATEWAY IP 3 must be between 0 and 255"},
    {0, {{"E_PORT", "34964"}}, 164, {},
     "Error PROFINET!! Tunneling PORT must be different to 0 or 34962 or 34963 or 34964 or 10000 or 10001 or 5000"},
    {0, {{"E_NB_OUT_PROFINET", "240"}, {"CB_PROFINET_En_Diagnostic", "#1"}, {"E_PROFINET_Diagnostic_Address", "233"}},
     712, 232, "Error PROFINET!! Diagnosis Address must be between 0 and 232"},
    {1, {{"E_ID_DNET_Master", "64"}}, 168, {}, "Error DeviceNet Master!! ID Device must be between 0 and 63"},
    {2, {{"E_NB_IN_DNET_Slave", "456"}}, 170, {}, "Error DeviceNet Slave!! Number Byte IN must be between 0 and 455"},
    {3, {{"E_ID_DEV_PROFI_Slave", "126"}}, 172, {}, "Error PROFIBUS Slave!! ID Device must be between 1 and 125"},
    {4, {{"CB_Baud_Modbus_Master", "#9"}}, 967, {}, "Error Modbus Master!! Baudrate is not supported on RS232"},
    {5, {{"E_ID_Modbus_Slave", "0"}}, 177, {}, "Error Modbus Slave!! ID Device must be between 1 and 247"},
    {6, {{"E_TO_J1939", "100001"}}, 178, {}, "Error J1939!! TimeOut must be between 0 and 100000s"},
    {7, {{"E_TO_NMEA2000", "-1"}}, 179, {}, "Error NMEA 2000!! TimeOut must be between 0 and 100000s"},
    {8, {{"E_ID_CANopen", "128"}}, 180, {}, "Error CANopen!! Device ID must be between 1 and 127"},
    {8, {{"E_NB_IN_PROFINET", "10"}, {"CB_CANopen_ID_BAUD_Profinet", "#1"}, {"E_CANopen_ID_BAUD_Profinet", "9"}}, 1848, 8,
     "Error CANopen!! Address of ID Device and Baudrate must be between 0 and 8"},
    {9, {{"CB_Baud_Serial", "#8"}}, 1862, {}, "Error Serial!! Baudrate 460800 and 921600 cannot be selected with RS232"},
    {10, {{"E_NSE_MBus", "256"}}, 186, {},
     "Error M-Bus!! Node State value when slave device is not present must be between 0 and 255"},
    {11, {{"E_CD_Modbus_TCP_Master", "10001"}}, 652, {}, "Error Modbus TCP Master!! Cyclic Delay must be between 0 and 10000ms"},
    {12, {{"E_Port_Modbus_TCP_Slave", "10000"}}, 653, {},
     "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000 and "},
    {13, {{"E_EIP_SM1", "x"}}, 891, {}, "Error EtherNet/IP!! SUBNET Mask 1 must be between 0 and 255"},
    {18, {{"E_PROFI_SNMP_Port_Trap", "161"}}, 1869, {}, "Error SNMP!! Port and Port Trap must be different"},
    {20, {{"E_NB_IN_PROFINET", "1024"}}, 922, {}, "Error PROFINET!! Number Byte IN must be between 1 and 1023"},
    {22, {{"E_DMX_Num_Channel", "513"}}, 939, {}, "Error DMX!! Number Channel must be between 1 and 512"},
    {31, {{"E_Ethernet_TCP_Port", "36963"}}, 1823, {},
     "Error Ethernet!! TCP PORT must be between 0 and 65535 and different from 5000, 36962, 36963, 36964, 49154 and 49155"},
};

TEST(TFParGen, BadInputShowsItsMessageAndSavesNothing)
{
    // The wording is compared with the literals only when the build carries built-in texts.
    // Otherwise the language table alone supplies the expected message.
    const bool english = !state::LangStrings::builtIn(152).isEmpty();
    for (const BadInput& c : kBadInputs) {
        SCOPED_TRACE(std::string(c.english));
        Window t(c.product);
        // A valid file with a recognisable name, so that a refused OK can be shown to leave it
        // byte for byte as it was.
        const QByteArray before = "<Par_Gen><PROFINET_NAME_STA>kept</PROFINET_NAME_STA></Par_Gen>";
        t.write(t.path(), before);
        t.open();
        for (const auto& [name, v] : c.edits) {
            if (v.startsWith('#')) {
                // A name that is no check box gives null here and is taken as a list, with the
                // number after "#" as its index.
                if (auto* k = t.check(name)) k->setChecked(v == "#1");
                else t.combo(name)->setCurrentIndex(v.mid(1).toInt());
            } else {
                t.edit(name)->setText(v);
            }
        }
        t.w->Btn_OK_Click();
        const QString expected = t.state.Lang_Strings[c.text] + (c.value ? QString::number(*c.value) : QString());
        // Comparing the whole list also requires that there is just one message: validation stops
        // at the first fault. For text 1848 the row's full wording is used instead of joining the
        // table text and the number.
        EXPECT_EQ(t.ui.errors(), QStringList{c.text == 1848 && english ? QString::fromLatin1(c.english) : expected});
        if (english) {
            EXPECT_EQ(t.ui.errors().value(0), QString::fromLatin1(c.english));
        }
        EXPECT_EQ(t.file(), before);
        EXPECT_NE(t.w->result(), QDialog::Accepted);
    }
}

TEST(TFParGen, FailedSaveKeepsWindowOpen)
{
    Window t(3004);
    // The directory does not exist, so the file can be neither read nor created. Loading treats
    // the absent file as a new project without a message, which is why the single error counted
    // below belongs to the save.
    t.state.files.FileName_ParGen = t.dir.filePath("missing/ParGen.xml");
    t.open();
    t.w->Btn_OK_Click();
    EXPECT_EQ(t.ui.errors().size(), 1);
    EXPECT_NE(t.w->result(), QDialog::Accepted);
}

// ---- SNMPv3 pass phrases ----------------------------------------------------------------------

QStringList g_logged;
// Qt's message handler is a plain function without a context argument, so the lines have to be
// collected in a global list.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged << text;
}

TEST(TFParGen, PassPhrasesMaskedKeptAndNeverLogged)
{
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    Window t(18);
    // The blanks around the first phrase are part of it and must survive both loading and saving.
    // Both phrases contain "secret", so one search of the log covers them.
    t.write(t.path(), "<Par_Gen><SNMP_VERSION3>1</SNMP_VERSION3><SNMP_VER3_SECURITY_LEVEL>Auth Priv</SNMP_VER3_SECURITY_LEVEL>"
                      "<SNMP_VER3_AUTHORITY> secret-auth-1 </SNMP_VER3_AUTHORITY>"
                      "<SNMP_VER3_PRIVACY>secret-priv</SNMP_VER3_PRIVACY><SNMP_MapType>1</SNMP_MapType></Par_Gen>");
    t.open();
    // Both sets of pass phrase fields are checked, whichever set the product shows.
    for (const char* n : {"E_PROFI_SNMP_Auth_Pass", "E_PROFI_SNMP_Priv_Pass", "E_SNMP_Auth_Pass", "E_SNMP_Priv_Pass"})
        EXPECT_EQ(t.edit(n)->echoMode(), QLineEdit::Password) << n;
    t.w->Btn_OK_Click();
    // Restored before the first ASSERT, which may leave the test early; the recorder would then
    // stay installed for the tests that follow.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
    EXPECT_TRUE(t.written().contains(";SNMP_VER3_AUTHORITY= secret-auth-1 ;"));
    EXPECT_TRUE(t.written().contains(";SNMP_VER3_PRIVACY=secret-priv;"));
    for (const QString& line : g_logged) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

// A masked pass phrase moves and deletes by whole characters, as a field that shows its text: what was
// typed reaches ParGen.xml as typed, never half a character written as "?". Every product whose window
// has the SNMPv3 fields.
TEST(TFParGen, MaskedPassPhrasesKeepWholeCharacters)
{
    using Keys = std::vector<int>;
    // U+1F600 takes two UTF-16 units, so moving by units could stop in its middle. Row one: Home
    // and ten Rights stand after "j", and Delete removes the whole symbol. Row two: one Left
    // passes the symbol, so "x" lands before it. Row three: three Lefts pass d, c and the symbol,
    // and Backspace takes "f". Row four: one Right passes the symbol and Backspace removes it.
    const struct {
        const char16_t* typed;
        Keys keys;
        const char16_t* then;  // typed after the keys
        const char16_t* saved;
    } cases[] = {
        {u"abcdefghij\U0001F600cd", {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                     Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Delete}, u"", u"abcdefghijcd"},
        {u"abcdefgh\U0001F600", {Qt::Key_Left}, u"x", u"abcdefghx\U0001F600"},
        {u"abcdef\U0001F600cd", {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Backspace}, u"", u"abcde\U0001F600cd"},
        {u"\U0001F600abcdefgh", {Qt::Key_Home, Qt::Key_Right, Qt::Key_Backspace}, u"", u"abcdefgh"},
    };
    int products = 0;
    for (const products::ProductRow& row : products::productTable()) {
        bool hasFields = false;
        for (const auto& c : cases) {
            Window t(row.index);
            // Version 3, the "Auth Priv" level and map type 1 are set in the file because the pass
            // phrase rows are shown only for such a combination.
            t.write(t.path(), "<Par_Gen><SNMP_VERSION1>0</SNMP_VERSION1><SNMP_VERSION2>0</SNMP_VERSION2><SNMP_VERSION3>1</SNMP_VERSION3>"
                              "<SNMP_VER3_SECURITY_LEVEL>Auth Priv</SNMP_VER3_SECURITY_LEVEL>"
                              "<SNMP_VER3_PRIVACY_MODE>AES</SNMP_VER3_PRIVACY_MODE><SNMP_MapType>1</SNMP_MapType></Par_Gen>");
            t.open();
            // The window must be on screen and active: isVisible() is false for the controls of a
            // window not shown, and the keys depend on keyboard focus.
            ASSERT_TRUE(showActive(*t.w));
            std::vector<QLineEdit*> masked;
            // Takes only the fields the user can reach. The window also holds pass phrase fields
            // of a set the product does not show, and typing into those would prove nothing.
            for (QLineEdit* e : t.w->findChildren<QLineEdit*>())
                if (e->echoMode() == QLineEdit::Password && e->isVisible() && e->isEnabled()) masked.push_back(e);
            // A product without such fields is left after its first case, since the other cases
            // would find none either.
            if (masked.empty()) break;
            hasFields = true;
            SCOPED_TRACE(std::to_string(row.index) + ": " + QString::fromUtf16(c.saved).toStdString());
            for (QLineEdit* e : masked) {
                e->setFocus();
                e->clear();
                type(QString::fromUtf16(c.typed));
                for (const int key : c.keys) press(key);
                type(QString::fromUtf16(c.then));
            }
            t.w->Btn_OK_Click();
            ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
            // The phrase must appear once for each field typed into, so one damaged field among
            // several is noticed.
            EXPECT_EQ(t.file().count(QString::fromUtf16(c.saved).toUtf8()), qsizetype(masked.size())) << t.file().toStdString();
            // Half of a surrogate pair would be encoded as "?". Searching the whole file works
            // because it has no XML declaration, which would itself contain that character.
            EXPECT_FALSE(t.file().contains('?'));
            Window again(row.index);
            again.state.Project_Path = t.dir.path();
            again.state.Set_Files();
            again.open();
            // The pointers still belong to the first window, which is alive here; they only supply
            // the object names to look up in the second one.
            for (QLineEdit* e : masked) EXPECT_EQ(again.edit(e->objectName().toLatin1().constData())->text(), QString::fromUtf16(c.saved));
            t.w->hide();
        }
        products += hasFields;
    }
    // Keeps the test from passing without having checked anything, should the search for masked
    // fields stop finding them.
    EXPECT_GE(products, 10);
}

// A control character on the clipboard is left out of a paste, as typing leaves it out: the field shows
// the rest, and ParGen.xml holds what it shows and opens again.
TEST(TFParGen, APastedControlCharacterIsLeftOut)
{
    // U+0001 and U+000B (vertical tab) are both characters that XML 1.0 cannot hold.
    const struct {
        int product;
        const char* field;
        const char16_t* clipboard;
        const char* key;
        const char* kept;
    } cases[] = {
        {32, "E_SNMP_PROFINET_Contact", u"a\u0001b", "SNMP_Contact", "ab"},
        {3004, "E_Profinet_Name_Station", u"dev\u000Bname", "PROFINET_NAME_STA", "devname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        Window t(c.product);
        t.open();
        ASSERT_TRUE(showActive(*t.w));
        // Focus given as by the Tab key makes QLineEdit select its whole text, so the paste
        // replaces a default name instead of being inserted into it.
        t.edit(c.field)->setFocus(Qt::TabFocusReason);
        QGuiApplication::clipboard()->setText(QString::fromUtf16(c.clipboard));
        // Pasted with the keyboard shortcut, so the text takes the path of a user's paste; setText
        // would go around it, as the next test does on purpose.
        press(Qt::Key_V, {}, Qt::ControlModifier);
        EXPECT_EQ(t.edit(c.field)->text(), c.kept);
        t.w->Btn_OK_Click();
        ASSERT_TRUE(t.ui.shown.empty()) << t.ui.texts().join('|').toStdString();
        EXPECT_TRUE(t.written().contains(QStringLiteral(";%1=%2;").arg(c.key, c.kept))) << t.written().toStdString();
        Window again(c.product);
        again.state.Project_Path = t.dir.path();
        again.state.Set_Files();
        again.open();
        EXPECT_TRUE(again.ui.shown.empty()) << again.ui.texts().join('|').toStdString();
        EXPECT_EQ(again.edit(c.field)->text(), c.kept);
        t.w->hide();
    }
}

// A text the program put in a field that XML cannot hold is refused at OK with the file and the key
// named; the window stays open and the file as it was.
TEST(TFParGen, ATextXmlCannotHoldIsRefusedAndTheFileKept)
{
    Window t(32);
    t.write(t.path(), "<Par_Gen><SNMP_Contact>ops</SNMP_Contact></Par_Gen>");
    t.open();
    // setText does not pass through the filter for typed and pasted text, so the control character
    // really reaches the save.
    t.edit("E_SNMP_PROFINET_Contact")->setText(QString::fromUtf16(u"a\u0001b"));
    t.w->Btn_OK_Click();
    // The message gives the path, the key and the code point, so the user can find the field to
    // correct.
    EXPECT_EQ(t.ui.errors(), QStringList{t.path() + " cannot be written: SNMP_Contact holds a character XML does not allow (U+0001)"});
    EXPECT_NE(t.w->result(), QDialog::Accepted);
    EXPECT_EQ(t.file(), "<Par_Gen><SNMP_Contact>ops</SNMP_Contact></Par_Gen>");
}

// ---- layout -----------------------------------------------------------------------------------

TEST(TFParGen, ClientSize3004)
{
    Window t(3004);
    t.open();
    // The main box ends at 70 + 246 = 316. The buttons stand 13 below that, at 329, and the client
    // area ends 54 below it, at 370. The width is the box with 8 on either side: 8 + 296 + 8 =
    // 312.
    EXPECT_EQ(t.w->size(), QSize(312, 370));
    EXPECT_EQ(t.at("GB_PROFINET")->geometry(), QRect(8, 70, 296, 246));
    EXPECT_EQ(t.at("Btn_OK")->pos(), QPoint(68, 329));
    EXPECT_EQ(t.at("Btn_Cancel")->pos(), QPoint(192, 329));
    t.w->Btn_GB_Collapse("GB_PROFINET");
    // A collapsed box keeps 26 of its height, so it ends at 96: the buttons move to 96 + 13 = 109
    // and the height becomes 96 + 54 = 150.
    EXPECT_EQ(t.w->size(), QSize(312, 150));
    EXPECT_EQ(t.at("Btn_OK")->y(), 109);
    EXPECT_TRUE(t.at("L_PROFINET_IP_Add")->isHidden());
    EXPECT_FALSE(t.at("Btn_PROFINET_Expande")->isHidden());
    EXPECT_TRUE(t.at("Btn_PROFINET_Collapse")->isHidden());
    t.w->Btn_GB_Expande("GB_PROFINET");
    EXPECT_EQ(t.w->size(), QSize(312, 370));
    // The state outlives a new showing.
    t.w->Btn_GB_Collapse("GB_PROFINET");
    t.w->FormShow();
    EXPECT_EQ(t.w->size(), QSize(312, 150));
}

TEST(TFParGen, ClientSizesOfOtherProducts)
{
    Window can(0);
    can.open();
    // Two boxes stacked: 70 + 480 + 6 = 556 for the top of the second, which ends at 614, giving
    // 627 for the button and 668 for the height.
    EXPECT_EQ(can.at("GB_PROFINET")->height(), 480);
    EXPECT_EQ(can.at("GB_CAN")->geometry(), QRect(8, 556, 296, 58));
    EXPECT_EQ(can.at("Btn_OK")->y(), 627);
    EXPECT_EQ(can.w->size(), QSize(312, 668));
    can.w->Btn_GB_Collapse("GB_PROFINET");
    can.w->Btn_GB_Collapse("GB_CAN");
    // With both collapsed to 26, the second box starts at 70 + 26 + 6 = 102 and ends at 128, hence
    // 141 and 182.
    EXPECT_EQ(can.at("GB_CAN")->y(), 102);
    EXPECT_EQ(can.at("Btn_OK")->y(), 141);
    EXPECT_EQ(can.w->size(), QSize(312, 182));

    Window mm(4);
    mm.open();
    EXPECT_EQ(mm.at("GB_PROFINET")->height(), 399 + 15);
    EXPECT_EQ(mm.at("GB_Modbus_Master")->geometry(), QRect(8, 490, 296, 328));
    EXPECT_EQ(mm.w->size(), QSize(312, 872));

    Window agent(18);
    agent.open();
    EXPECT_EQ(agent.at("GB_Modbus_Master")->height(), 193);
    EXPECT_TRUE(agent.at("CB_Stop_Modbus_Master")->isHidden());
    // The window is not on screen, so isVisible() would be false for any control. isVisibleTo asks
    // whether the box would appear if the window were shown.
    EXPECT_FALSE(agent.at("GB_CAN")->isVisibleTo(agent.w.get()));
}

// Stacking worked out by hand: main box height = its last row's bottom + 15, field box 6 below
// it with height = its last control's bottom + 15, client height = field box bottom + 54.
TEST(TFParGen, ClientSizesOfEveryFamilyBox)
{
    // Heights are written as the last control's top, its height and the margin of 15, so a changed
    // row can be found in the sum.
    struct Case {
        int product;
        int mainHeight;
        const char* box;
        int boxHeight;
    };
    const Case cases[] = {
        {1, 365 + 15, "GB_DNET_Master", 55 + 22 + 15},
        {2, 263 + 15, "GB_DNET_Slave", 123 + 21 + 15},
        {3, 263 + 15, "GB_PROFIBUS_Slave", 160 + 17 + 15},
        {5, 331 + 15, "GB_Modbus_Slave", 194 + 17 + 15},
        {6, 263 + 15, "GB_J1939", 194 + 17 + 15},
        {7, 263 + 15, "GB_NMEA2000", 92 + 17 + 15},
        {8, 501 + 15, "GB_CANopen", 464 + 21 + 15},
        {9, 331 + 15, "GB_Serial", 123 + 22 + 15},
        {10, 422 + 15, "GB_MBus", 142 + 21 + 15},
        {11, 365 + 15, "GB_Modbus_TCP_Master", 222 + 21 + 15},
        {12, 331 + 15, "GB_Modbus_TCP_Slave", 225 + 17 + 15},
        {13, 331 + 15, "GB_EtherNetIP", 188 + 21 + 15},
        {16, 378 + 21 + 15, "GB_Modbus_Slave", 194 + 17 + 15},  // fixed map: ports at 347 and 381
        {22, 263 + 15, "GB_DMX", 55 + 21 + 15},
        {23, 229 + 15, "GB_PROFIBUS_Slave", 160 + 17 + 15},
        {31, 331 + 15, "GB_Ethernet", 222 + 21 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Window t(c.product);
        t.open();
        EXPECT_EQ(t.at("GB_PROFINET")->geometry(), QRect(8, 70, 296, c.mainHeight));
        // For product 1 the main box is 380 high, so the field box starts at 70 + 380 + 6 = 456.
        // With its height of 92 it ends at 548, which puts the button at 561 and the client height
        // at 602.
        const int boxTop = 70 + c.mainHeight + 6;
        EXPECT_EQ(t.at(c.box)->geometry(), QRect(8, boxTop, 296, c.boxHeight));
        EXPECT_EQ(t.at("Btn_OK")->y(), boxTop + c.boxHeight + 13);
        EXPECT_EQ(t.w->size(), QSize(312, boxTop + c.boxHeight + 54));
    }
}

TEST(TFParGen, SnmpBoxOfIndex20)
{
    Window t(20);
    t.open();
    t.combo("CB_SNMP_Version")->setCurrentIndex(0);
    // Choosing an index in code does not emit activated, so the layout is requested explicitly
    // after the lists have been set.
    t.w->Move_GroupBoxs();
    EXPECT_EQ(t.at("L_SNMP_Port")->y(), 349);
    EXPECT_EQ(t.at("L_SNMP_Port_Trap")->y(), 383);
    EXPECT_EQ(t.at("E_SNMP_Port")->geometry().topLeft(), QPoint(184, 346));
    t.combo("CB_SNMP_Version")->setCurrentIndex(2);
    t.combo("CB_SNMP_Secure_Lev")->setCurrentIndex(2);
    t.w->Move_GroupBoxs();
    // Version 3 at the highest level inserts six rows of 34 above the ports: 349 + 6 * 34 = 553.
    EXPECT_EQ(t.at("L_SNMP_Port")->y(), 553);
    // The trap port field is the last one: its row is 34 below the port label and the field starts
    // 3 above its own label, hence 553 + 31, plus its height of 21 and the margin of 15.
    EXPECT_EQ(t.at("GB_SNMP")->height(), 553 + 31 + 21 + 15);
    EXPECT_EQ(t.w->as<QGroupBox>("GB_PROFINET")->title(), t.state.Lang_Strings[88]);
}

TEST(TFParGen, MapTypeShowsVersionRows)
{
    Window t(16);
    t.write(t.path(), "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>");
    t.open();
    EXPECT_EQ(t.at("L_PROFI_SNMP_Port")->y(), 347);
    EXPECT_TRUE(t.at("CB_PROFI_SNMP_Version")->isHidden());
    t.combo("CB_SNMP_PROFINET_Map_Type")->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, the signal that stands for a choice by the
    // user. Emitting it by hand runs the window's reaction, which marks the change and lays the
    // rows out again.
    emit t.combo("CB_SNMP_PROFINET_Map_Type")->activated(1);
    EXPECT_TRUE(t.w->Is_Change);
    EXPECT_EQ(t.at("L_PROFI_SNMP_Version")->y(), 347);
    EXPECT_EQ(t.at("CB_PROFI_SNMP_Version")->y(), 346);
    // Version "3", "NoAuth NoPriv": version, user and level rows, then the ports.
    EXPECT_EQ(t.at("L_PROFI_SNMP_Port")->y(), 347 + 3 * 34);
}

// A station name longer than its limit, as a file may bring it, is shown whole and does not grow;
// it takes typing again once it is shorter than the limit.
TEST(TFParGen, ALoadedNameLongerThanItsLimitDoesNotGrow)
{
    Window t(3004);
    const QString loaded(35, u'n');
    t.write(t.path(), "<Par_Gen><PROFINET_NAME_STA>" + loaded.toLatin1() + "</PROFINET_NAME_STA></Par_Gen>");
    t.open();
    QLineEdit* name = t.edit("E_Profinet_Name_Station");
    ASSERT_EQ(name->text(), loaded);
    const auto key = [name](int code, const QString& text) {
        // The event is sent straight to the field, so neither focus nor a visible window is
        // needed.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(name, &press);
    };
    key(Qt::Key_X, "x");
    EXPECT_EQ(name->text(), loaded);
    // A key that the full field refuses changes nothing and so must not count as an edit.
    EXPECT_FALSE(t.w->Is_Change);
    // Five deletions leave 30 characters. The "x" makes 31, which is the limit, and the "y" is
    // refused.
    for (int i = 0; i < 5; ++i) key(Qt::Key_Backspace, {});
    key(Qt::Key_X, "x");
    key(Qt::Key_Y, "y");
    EXPECT_EQ(name->text(), QString(30, u'n') + u'x');
}

TEST(TFParGen, HexOptionOfThePrivacyField)
{
    Window t(30);
    t.open();
    t.combo("CB_PROFI_SNMP_Secure_Lev")->setCurrentIndex(2);
    t.combo("CB_PROFI_SNMP_Priv_Mode")->setCurrentIndex(1);
    emit t.combo("CB_PROFI_SNMP_Priv_Mode")->activated(1);
    EXPECT_FALSE(t.at("CB_PROFI_SNMP_Priv_Pass_Hex")->isHidden());
    EXPECT_EQ(t.at("CB_PROFI_SNMP_Priv_Pass_Hex")->y(), t.at("L_PROFI_SNMP_Priv_Pass")->y() - 1);
    EXPECT_EQ(t.at("E_PROFI_SNMP_Priv_Pass")->geometry().left(), 110);
    EXPECT_EQ(t.at("E_PROFI_SNMP_Priv_Pass")->width(), 164);
    EXPECT_EQ(t.w->maxLength("E_PROFI_SNMP_Priv_Pass"), 16);
    t.check("CB_PROFI_SNMP_Priv_Pass_Hex")->setChecked(true);
    // In hexadecimal two digits stand for one byte, so the 16 places become 32.
    EXPECT_EQ(t.w->maxLength("E_PROFI_SNMP_Priv_Pass"), 32);
    t.combo("CB_PROFI_SNMP_Priv_Mode")->setCurrentIndex(0);
    emit t.combo("CB_PROFI_SNMP_Priv_Mode")->activated(0);
    EXPECT_TRUE(t.at("CB_PROFI_SNMP_Priv_Pass_Hex")->isHidden());
    EXPECT_EQ(t.at("E_PROFI_SNMP_Priv_Pass")->width(), 192);
    // The box was ticked and the test has not cleared it, yet the limit is back at 16: once the
    // mode hides the option, it no longer affects the length.
    EXPECT_EQ(t.w->maxLength("E_PROFI_SNMP_Priv_Pass"), 16);
}

TEST(TFParGen, NoHexOptionWithAFixedMap)
{
    Window t(16);
    // The level and the mode are the ones that bring up the hex option, so the fixed map type
    // alone is what hides it. Switching the map type below makes it appear.
    t.write(t.path(), "<Par_Gen><SNMP_MapType>0</SNMP_MapType><SNMP_VER3_SECURITY_LEVEL>Auth Priv</SNMP_VER3_SECURITY_LEVEL>"
                      "<SNMP_VER3_PRIVACY_MODE>AES</SNMP_VER3_PRIVACY_MODE></Par_Gen>");
    t.open();
    EXPECT_TRUE(t.at("CB_PROFI_SNMP_Priv_Pass_Hex")->isHidden());
    t.combo("CB_SNMP_PROFINET_Map_Type")->setCurrentIndex(1);
    emit t.combo("CB_SNMP_PROFINET_Map_Type")->activated(1);
    EXPECT_FALSE(t.at("CB_PROFI_SNMP_Priv_Pass_Hex")->isHidden());
}

TEST(TFParGen, DotMovesToTheNextOctet)
{
    Window t(3004);
    t.open();
    t.w->show();
    // QApplication::focusWidget() is null unless a window of the application is active, and the
    // keys below are sent to whatever has the focus.
    QApplication::setActiveWindow(t.w.get());
    t.edit("E_IP1")->setFocus();
    // Emptied so that the "192" found afterwards comes from the keys and not from the default.
    t.edit("E_IP1")->clear();
    QApplication::processEvents();
    for (const QString& key : {QString("1"), QString("9"), QString("2"), QString(".")}) {
        // QLineEdit inserts the text of the event, so one key code can serve for all the digits.
        // Asking for the focus widget at each step lets the keys follow the move.
        QKeyEvent press(QEvent::KeyPress, key == "." ? Qt::Key_Period : Qt::Key_1, Qt::NoModifier, key);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(t.edit("E_IP1")->text(), "192");
    EXPECT_EQ(QApplication::focusWidget(), t.edit("E_IP2"));
    // The last field of the chain keeps the focus and drops the ".".
    t.check("CB_EN_GAT")->setChecked(true);
    t.edit("E_GAT4")->setFocus();
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, ".");
    QApplication::sendEvent(t.edit("E_GAT4"), &dot);
    EXPECT_EQ(t.edit("E_GAT4")->text(), "1");
    EXPECT_EQ(QApplication::focusWidget(), t.edit("E_GAT4"));
    t.w->hide();
}

TEST(TFParGen, CaptionsFromTheMessageTable)
{
    Window t(21);
    // Set before open(), which fills the captions from the table.
    t.state.Lang_Strings.set(863, " SNMP ");
    t.state.Lang_Strings.set(864, "SNMP Name of Station");
    t.state.Lang_Strings.set(149, "OK");
    t.state.Lang_Strings.set(981, "1");
    t.open();
    EXPECT_EQ(t.w->as<QGroupBox>("GB_PROFINET")->title(), " SNMP ");
    EXPECT_EQ(t.w->as<QLabel>("L_PROFINET_Name_Station")->text(), "SNMP Name of Station");
    EXPECT_EQ(t.w->as<QPushButton>("Btn_OK")->text(), "OK");
    EXPECT_EQ(t.combo("CB_PROFI_SNMP_Version")->itemText(0), "1");
    EXPECT_EQ(t.check("CB_J1939_En_Not_Std_Cancel_Data")->text(), "Enable Not Standard Cancel Data");
}

TEST(TFParGen, MainBoxTitleFollowsTheAgentProducts)
{
    Window pn(20);
    pn.open();
    EXPECT_EQ(pn.w->as<QGroupBox>("GB_PROFINET")->title(), " PROFINET ");
    EXPECT_EQ(pn.w->as<QLabel>("L_PROFINET_Name_Station")->text(), "PROFINET Name of Station");
    Window agent(21);
    // The agent product uses the same controls under the same object names; only their captions
    // change from PROFINET to SNMP.
    agent.open();
    EXPECT_EQ(agent.w->as<QGroupBox>("GB_PROFINET")->title(), " SNMP ");
    EXPECT_EQ(agent.w->as<QLabel>("L_PROFINET_Name_Station")->text(), "SNMP Name of Station");
}

TEST(TFParGen, LanguageChangeRefillsTheTranslatedLists)
{
    Window t(21);
    t.write(t.path(), "<Par_Gen><SNMP_VERSION1>1</SNMP_VERSION1><SNMP_AUX_INT_DIM>1</SNMP_AUX_INT_DIM></Par_Gen>");
    t.open();
    EXPECT_EQ(t.combo("CB_PROFI_SNMP_Version")->currentIndex(), 0);
    EXPECT_EQ(t.combo("CB_Aux_Int_Dim")->currentIndex(), 1);
    t.state.Lang_Strings.set(901, "2 Byte");
    // Refilling a list loses its selection: one list is left with none and the version lists fall
    // to index 2, although the project says otherwise. A caller who changes the language has to
    // load the values again, as FormShow does below.
    t.w->Set_Lang();
    EXPECT_EQ(t.combo("CB_Aux_Int_Dim")->currentIndex(), -1);
    EXPECT_EQ(t.combo("CB_Aux_Int_Dim")->itemText(0), "2 Byte");
    EXPECT_EQ(t.combo("CB_PROFI_SNMP_Version")->currentIndex(), 2);
    EXPECT_EQ(t.combo("CB_SNMP_Version")->currentIndex(), 2);
    t.w->FormShow();  // the next showing selects the project's values again
    EXPECT_EQ(t.combo("CB_PROFI_SNMP_Version")->currentIndex(), 0);
    EXPECT_EQ(t.combo("CB_Aux_Int_Dim")->currentIndex(), 1);
}

// ---- change tracking --------------------------------------------------------------------------

// Cancel and Escape ask text 187 after a change; the title bar's close button drops it without a
// question; choosing a working mode is no change. Nothing is saved either way.
TEST(TFParGen, ClosingAsksOnlyAfterTrackedEdits)
{
    enum class Close { Cancel, Escape, TitleBar };
    enum class Edit { None, Field, Choice, SingleSlave, BothModes };
    // "asked" tells whether the question must appear and "closed" whether the window must be gone
    // afterwards. Where no question is expected the answer is No, so a question that did appear
    // would keep the window open and fail the row as well.
    const struct {
        int product;
        Edit edit;
        Close close;
        Answer answer;
        bool asked;
        bool closed;
    } cases[] = {
        {3004, Edit::None, Close::Cancel, Answer::No, false, true},
        {3004, Edit::Field, Close::Cancel, Answer::No, true, false},
        {3004, Edit::Field, Close::Cancel, Answer::Yes, true, true},
        {3004, Edit::Choice, Close::Cancel, Answer::No, true, false},
        {3004, Edit::Field, Close::Escape, Answer::No, true, false},
        {3004, Edit::Field, Close::Escape, Answer::Yes, true, true},
        {3004, Edit::Field, Close::TitleBar, Answer::No, false, true},
        {10, Edit::SingleSlave, Close::Cancel, Answer::No, false, true},
        {10, Edit::BothModes, Close::Cancel, Answer::No, false, true},
        {10, Edit::BothModes, Close::Escape, Answer::No, false, true},
    };
    for (const auto& c : cases) {
        // The position of the row in the table, worked out from its address and added to failure
        // messages.
        const std::string where = std::to_string(&c - cases);
        Window t(c.product);
        t.write(t.path(), "<Par_Gen/>");
        const QByteArray before = t.file();
        t.open();
        t.w->show();  // loads again
        // A value that is neither Accepted nor Rejected, so a window that stayed open can be told
        // from one that was cancelled. Set after show() so that the second loading is already
        // over.
        t.w->setResult(-1);
        switch (c.edit) {
        case Edit::None: break;
        case Edit::Field: t.edit("E_IP1")->setText("10"); break;
        // The index stays as it was: the signal of a user's choice is enough to count as a change.
        case Edit::Choice: emit t.combo("CB_Baud_Modbus_Master")->activated(2); break;
        case Edit::SingleSlave: t.radio("RB_WM_Single_Slave_Mbus")->setChecked(true); break;
        case Edit::BothModes:
            // Switching the mode and back again is two toggles, and neither may mark the project
            // as changed.
            t.radio("RB_WM_Single_Slave_Mbus")->setChecked(true);
            t.radio("RB_WM_Normal_Mbus")->setChecked(true);
            break;
        }
        EXPECT_EQ(t.w->Is_Change, c.edit == Edit::Field || c.edit == Edit::Choice) << where;
        t.ui.answers = {c.answer};
        switch (c.close) {
        case Close::Cancel: t.w->Btn_Cancel_Click(); break;
        case Close::Escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(t.w.get(), &escape);
            break;
        }
        case Close::TitleBar: t.w->close(); break;
        }
        ASSERT_EQ(t.ui.shown.size(), c.asked ? 1u : 0u) << where;
        if (c.asked) {
            EXPECT_TRUE(t.ui.shown[0].question);
            EXPECT_EQ(t.ui.shown[0].text, t.state.Lang_Strings[187]);
        }
        EXPECT_EQ(t.w->isVisible(), !c.closed) << where;
        EXPECT_EQ(t.w->result(), c.closed ? QDialog::Rejected : -1) << where;
        if (c.edit == Edit::Field) {
            // Refusing to close, or closing, must not reset what was typed.
            EXPECT_EQ(t.edit("E_IP1")->text(), "10") << where;
        }
        EXPECT_EQ(t.file(), before) << where;
        t.w->hide();
    }
}

// ---- M-Bus byte count -------------------------------------------------------------------------

// 1 (state) + 4 (ident) + 4 + 1 (scale) + 6 (time point in registers) = 16
const QByteArray kMBus =
    "<M_Bus><Nodo Node_State=\"1\" Ident_Num=\"1\" Var_List_Type=\"0\">"
    "<Variabile Enable=\"1\" Dim=\"2\" Type=\"1\" Scale=\"1\"/>"
    "<Variabile Enable=\"1\" Dim=\"7\" Length=\"12\" Type=\"20\" TP_Mod_Regs=\"1\"/>"
    "<Variabile Enable=\"0\" Dim=\"3\"/></Nodo>"
    "<Nodo Enable_Node=\"0\" Node_State=\"1\"/></M_Bus>";

TEST(TFParGen, AutomaticByteCount)
{
    Window t(10);
    // The disabled variable and the node with Enable_Node="0" add nothing to the 16 bytes, while
    // the first node, which lacks that attribute, is counted. The twelve-byte time point counts as
    // 6 because it is kept in registers.
    t.write(t.state.files.FileName_M_Bus, kMBus);
    t.open();
    // setChecked emits toggled and not clicked, so the count and the refusals below also work for
    // changes made in code.
    t.check("CB_Auto_Calc_Bytes")->setChecked(true);
    EXPECT_FALSE(t.edit("E_NB_OUT_PROFINET")->isEnabled());
    EXPECT_EQ(t.edit("E_NB_OUT_PROFINET")->text(), "16");
    // Single Slave Mode is refused while the count is on.
    t.radio("RB_WM_Single_Slave_Mbus")->setChecked(true);
    EXPECT_EQ(t.ui.errors(), QStringList{t.state.Lang_Strings[858]});
    EXPECT_TRUE(t.radio("RB_WM_Normal_Mbus")->isChecked());
    // Turning the count off gives the field back to the user with the last computed number as a
    // starting value.
    t.check("CB_Auto_Calc_Bytes")->setChecked(false);
    EXPECT_TRUE(t.edit("E_NB_OUT_PROFINET")->isEnabled());
    EXPECT_EQ(t.edit("E_NB_OUT_PROFINET")->text(), "16");
    // And the count is refused in Single Slave Mode.
    t.ui.clear();
    t.radio("RB_WM_Single_Slave_Mbus")->setChecked(true);
    t.check("CB_Auto_Calc_Bytes")->setChecked(true);
    EXPECT_EQ(t.ui.errors(), QStringList{t.state.Lang_Strings[859]});
    EXPECT_FALSE(t.check("CB_Auto_Calc_Bytes")->isChecked());
    EXPECT_TRUE(t.edit("E_NB_OUT_PROFINET")->isEnabled());
}

TEST(TFParGen, ByteCountOnLoadingAndMalformedNetwork)
{
    Window t(10);
    t.write(t.state.files.FileName_M_Bus, kMBus);
    // The stored 200 is out of date. With the automatic count on, loading works the number out
    // again and shows 16, and that correction is not treated as an edit.
    t.write(t.path(), "<Par_Gen><PROFINET_NB_OUT>200</PROFINET_NB_OUT><PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE></Par_Gen>");
    t.open();
    EXPECT_EQ(t.edit("E_NB_OUT_PROFINET")->text(), "16");
    EXPECT_FALSE(t.w->Is_Change);

    Window bad(10);
    bad.write(bad.state.files.FileName_M_Bus, "<M_Bus><Nodo>");
    bad.open();
    bad.edit("E_NB_OUT_PROFINET")->setText("33");
    // When the network file cannot be read the box stays ticked and the field locked, but the old
    // number is left alone instead of being replaced by a partial sum.
    bad.check("CB_Auto_Calc_Bytes")->setChecked(true);
    EXPECT_EQ(bad.ui.errors().size(), 1);
    EXPECT_TRUE(bad.check("CB_Auto_Calc_Bytes")->isChecked());
    EXPECT_FALSE(bad.edit("E_NB_OUT_PROFINET")->isEnabled());
    EXPECT_EQ(bad.edit("E_NB_OUT_PROFINET")->text(), "33");

    Window none(10);
    none.open();
    none.check("CB_Auto_Calc_Bytes")->setChecked(true);
    // With no M-Bus file there is nothing to add up, yet the field holds 1 and not 0.
    EXPECT_EQ(none.edit("E_NB_OUT_PROFINET")->text(), "1");
}

} // namespace
