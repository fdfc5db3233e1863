/*
 * Checks how job XML becomes a Job: which keys a job cannot do without, what stands in for absent
 * or unreadable texts, and which root switches put made-up operations in place of the listed ones.
 * Tests start from the small valid texts of minimalJob and operation, add, drop or replace one
 * piece, and look at the status, error and job that come back in a JobRead. Nearly all of them
 * hand the text straight to readJobText; one goes through a file to tell a missing job from an
 * unreadable one. The two list converters are also called directly, since they part ways on empty
 * pieces and on values above 255.
 */
#include "updater/job_file.h"
#include "job_expectations.h"
#include "job_fixtures.h"
#include "tests/support/not_well_formed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace updater;
using updater_tests::job3004;

namespace {

// The ports 5000 and 2008 differ from the fallbacks 10000 and 2007, so a default cannot pass for a
// value that was read. The extra keys go in before the operations, and passing an empty text for
// the operations leaves that element out altogether.
QByteArray minimalJob(const QByteArray& extraRoot, const QByteArray& operations = "<Operations/>")
{
    return "<Ferrolift><IP_Address_Dev>127.0.0.9</IP_Address_Dev><Application_Port>5000</Application_Port>"
           "<Boot_Port>2008</Boot_Port><Address_Protection>0x78000</Address_Protection>"
           "<Protections><Protection>0x78</Protection></Protections>"
           + extraRoot + operations + "</Ferrolift>";
}

// Holds the mandatory keys and none of the optional ones; extra is appended after them, and drop
// names one key to leave out.
QByteArray operation(const QByteArray& extra, const QByteArray& drop = {})
{
    QByteArray keys[] = {
        "<Ope_Protection_Enabled></Ope_Protection_Enabled>", "<Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>",
        "<Ope_GoToApp_Before>0</Ope_GoToApp_Before>", "<Ope_IP_Address></Ope_IP_Address>", "<Ope_Port>2008</Ope_Port>",
        "<Ope_Erase_Memory>0</Ope_Erase_Memory>", "<Ope_FileName>/tmp/x.bin</Ope_FileName>",
        "<Ope_Start_Address>0x8000</Ope_Start_Address>", "<Ope_Memory_Type>0</Ope_Memory_Type>",
        "<Ope_Bank_Type>1</Ope_Bank_Type>", "<Ope_Read_Back>1</Ope_Read_Back>", "<Ope_Write_CSS>1</Ope_Write_CSS>",
        "<Ope_Address_CSS>0x78100</Ope_Address_CSS>", "<Ope_Command_CSS>0x0B</Ope_Command_CSS>",
        "<Ope_GoToApp_After>1</Ope_GoToApp_After>"};
    QByteArray out = "<Operation>";
    // The closing bracket in the compared prefix makes the whole tag name match, so a key that
    // merely begins with the dropped name stays in.
    for (const QByteArray& k : keys)
        if (drop.isEmpty() || !k.startsWith("<" + drop + ">")) out += k;
    return out + extra + "</Operation>";
}

JobRead readOps(const QByteArray& ops, const QByteArray& extraRoot = {})
{
    return readJobText(minimalJob(extraRoot, "<Operations>" + ops + "</Operations>"));
}

} // namespace

TEST(JobFile, ConfiguratorJobFor3004)
{
    // The second argument comes back below as the folder of the first operation's image.
    const JobRead r = readJobText(job3004("192.168.2.205", "/m", "/p/bin"));
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    const Job& j = r.job;
    EXPECT_EQ(j.Title, "www.solvanta.example - SWQLT417 - Ferrolift Tool");
    updater_tests::expect3004Globals(j);
    // Stops the test here on a wrong count, because the checks below index the list up to entry 3.
    ASSERT_EQ(j.Ope_List.size(), 5u);
    const TOperation& f1 = j.Ope_List[0];
    EXPECT_EQ(f1.Protections_Enabled, std::vector<int32_t>{0x78});
    EXPECT_EQ(f1.FileName_Bank, "/m/Sim48805.sim");
    EXPECT_EQ(f1.StartAddress_Bank, 0x8000);
    EXPECT_EQ(f1.Port, 2008);
    EXPECT_EQ(f1.Port_Sec, 2007);
    EXPECT_EQ(f1.Bank_Type, 1);
    EXPECT_TRUE(f1.ReadBack);
    EXPECT_TRUE(f1.Write_CSS);
    EXPECT_EQ(f1.Address_CSS, 0x78100);
    EXPECT_EQ(f1.Command_CSS, 0x0B);
    // This address and command equal the fallbacks seen in OperationOptionalKeys, so the two
    // checks hold whether the text names the keys or leaves them out.
    EXPECT_EQ(f1.WID_Address, 0x78300);
    EXPECT_EQ(f1.WID_Command, 0x0B);
    EXPECT_TRUE(f1.WID_Data.empty());
    EXPECT_FALSE(f1.GoToApp_After);
    EXPECT_EQ(j.Ope_List[2].StartAddress_Bank, 0x68000);
    EXPECT_EQ(j.Ope_List[2].Bank_Type, 2);
    EXPECT_TRUE(j.Ope_List[2].GoToApp_After);
    EXPECT_EQ(j.Ope_List[3].StartAddress_Bank, 0x7000);
    EXPECT_FALSE(j.Any_Expansion);
    EXPECT_FALSE(j.STM32_Enabled);
}

TEST(JobFile, PathIsFirstArgumentElseBesideProgram)
{
    // The second argument has no influence on the path.
    EXPECT_EQ(jobPath({"/tmp/other.xml", "x"}, "/opt/f"), "/tmp/other.xml");
    EXPECT_EQ(jobPath({}, "/opt/f"), "/opt/f/Ferrolift.xml");
    // A folder that already ends in a slash must not get a second one.
    EXPECT_EQ(jobPath({}, "/opt/f/"), "/opt/f/Ferrolift.xml");
}

TEST(JobFile, MissingFileIsMissing)
{
    QTemporaryDir dir;
    // Missing is a status of its own, apart from Failed, so a caller can stay quiet when there is
    // no job at all.
    EXPECT_EQ(Read_Star_XML(dir.filePath("none.xml")).status, JobRead::Missing);
    QFile f(dir.filePath("job.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(minimalJob({}));
    // Closing writes out the buffered bytes before the file is opened again by name.
    f.close();
    EXPECT_EQ(Read_Star_XML(dir.filePath("job.xml")).status, JobRead::Ok);
}

TEST(JobFile, NothingMayStandBeforeTheRoot)
{
    // An XML declaration is legal XML, yet a job that starts with one is refused just like one
    // that starts with a comment.
    EXPECT_EQ(readJobText("<?xml version=\"1.0\"?>" + minimalJob({})).status, JobRead::Failed);
    EXPECT_EQ(readJobText("<!-- c -->" + minimalJob({})).status, JobRead::Failed);
    EXPECT_EQ(readJobText("<Ferrolift><IP_Address_Dev>").status, JobRead::Failed);
    // An empty text counts as Failed, not Missing: that status is for a file that is not there.
    EXPECT_EQ(readJobText("").status, JobRead::Failed);
}

TEST(JobFile, MissingMandatoryRootKeysFail)
{
    const char* keys[] = {"IP_Address_Dev", "Application_Port", "Boot_Port", "Address_Protection", "Protections",
                          "Operations"};
    // Each pass starts from a fresh valid job and cuts out one whole element, so the failure can
    // only come from that key.
    for (const char* key : keys) {
        QByteArray xml = minimalJob({});
        const QByteArray open = QByteArray("<") + key;
        const qsizetype a = xml.indexOf(open);
        ASSERT_GE(a, 0) << key;
        const QByteArray selfClosed = QByteArray("<") + key + "/>";
        // b is the position just past the element. An element written self-closed, as Operations
        // is here, ends with its own tag; otherwise the end tag is searched and its length added:
        // the name plus 3 for "</" and ">", so 9 + 3 = 12 for Boot_Port. Cutting Protections takes
        // its inner Protection along.
        const qsizetype b = xml.mid(a, selfClosed.size()) == selfClosed
                                ? a + selfClosed.size()
                                : xml.indexOf(QByteArray("</") + key + ">", a) + qsizetype(std::strlen(key)) + 3;
        xml.remove(a, b - a);
        const JobRead r = readJobText(xml);
        EXPECT_EQ(r.status, JobRead::Failed) << key;
        // The message has to name the absent key, so the user can tell what to add.
        EXPECT_TRUE(r.error.contains(key)) << r.error.toStdString();
        EXPECT_TRUE(r.job.Ope_List.empty());
    }
}

TEST(JobFile, MissingMandatoryOperationKeysFail)
{
    const char* keys[] = {"Ope_Protection_Enabled", "Ope_GoToBoot_Before", "Ope_GoToApp_Before", "Ope_IP_Address",
                          "Ope_Port", "Ope_Erase_Memory", "Ope_FileName", "Ope_Start_Address", "Ope_Memory_Type",
                          "Ope_Bank_Type", "Ope_Read_Back", "Ope_Write_CSS", "Ope_Address_CSS", "Ope_Command_CSS",
                          "Ope_GoToApp_After"};
    for (const char* key : keys) {
        // A complete operation comes first and the incomplete one second, so an empty list
        // afterwards shows that operations already read are not handed out with a failed job.
        const JobRead r = readOps(operation({}) + operation({}, key));
        EXPECT_EQ(r.status, JobRead::Failed) << key;
        EXPECT_TRUE(r.job.Ope_List.empty()) << key;
    }
}

TEST(JobFile, DefaultsForMissingAndBadTexts)
{
    // Mandatory keys must be present, but their texts may be unreadable: each such text gives a
    // fallback and the job still reads Ok.
    const JobRead r = readJobText(
        "<Ferrolift><IP_Address_Dev>10.1.1.1</IP_Address_Dev><Application_Port>x</Application_Port>"
        "<Boot_Port>none</Boot_Port><Address_Protection>zz</Address_Protection>"
        "<Address_Protection_Sec>?</Address_Protection_Sec><Protections><Protection>12</Protection>"
        "<Protection>a</Protection></Protections><Board_IO>True</Board_IO>"
        "<Operations/></Ferrolift>");
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    EXPECT_EQ(r.job.Title, kDefaultTitle);
    EXPECT_EQ(r.job.Application_Port, 10000);
    EXPECT_EQ(r.job.Boot_Port, 2007);
    // The key is absent here and gives 0, unlike the main boot port, whose unreadable text gives
    // 2007.
    EXPECT_EQ(r.job.Boot_Port_Sec, 0);
    EXPECT_EQ(r.job.Address_Protection, 0x78000);
    EXPECT_EQ(r.job.Address_Protection_Sec, -1);
    // Without a key of its own, the address after the start is the device address.
    EXPECT_EQ(r.job.IP_Address_Dev_After_Start, "10.1.1.1");
    // An unreadable Protection keeps its place in the list as -1, whereas Convert_Protection
    // leaves such a piece out. A number without 0x is decimal.
    EXPECT_EQ(r.job.Protections, (std::vector<int32_t>{12, -1}));
    EXPECT_FALSE(r.job.Board_IO);
    // The default title replaces only an absent key; a title that is present but empty stays
    // empty.
    EXPECT_EQ(readJobText(minimalJob("<Title></Title>")).job.Title, "");
}

TEST(JobFile, PortsKeepTheirLow16Bits)
{
    const JobRead r = readJobText(minimalJob("<Boot_Port_Sec>70000</Boot_Port_Sec>"));
    // 70000 is 65536 + 4464, so the port becomes 4464 and the job is not refused.
    EXPECT_EQ(r.job.Boot_Port_Sec, 70000 & 0xFFFF);
}

TEST(JobFile, EmptyProtectionsGiveAnEmptyList)
{
    QByteArray xml = minimalJob({});
    // The element has to be there, as MissingMandatoryRootKeysFail shows, but it may hold nothing.
    // Had the replacement matched no text, 0x78 would still be in the list and the last check
    // would fail.
    xml.replace("<Protections><Protection>0x78</Protection></Protections>", "<Protections/>");
    const JobRead r = readJobText(xml);
    ASSERT_EQ(r.status, JobRead::Ok);
    EXPECT_TRUE(r.job.Protections.empty());
}

// Blank text that lays out a list over lines is no entry: the indented job reads as the compact one.
TEST(JobFile, ListsOfBlanksHoldNothing)
{
    // The final newline also shows that blanks may follow the root element, though a declaration
    // or comment may not precede it.
    const JobRead r = readJobText("<Ferrolift>\n  <IP_Address_Dev>127.0.0.9</IP_Address_Dev>\n"
                                  "  <Application_Port>5000</Application_Port>\n  <Boot_Port>2008</Boot_Port>\n"
                                  "  <Address_Protection>0x78000</Address_Protection>\n  <Protections>\n  </Protections>\n"
                                  "  <Operations>\n  </Operations>\n</Ferrolift>\n");
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    EXPECT_TRUE(r.job.Protections.empty());
    EXPECT_TRUE(r.job.Ope_List.empty());
}

TEST(JobFile, NotWellFormedJobsFail)
{
    for (const auto& form : testing_support::notWellFormed(minimalJob({}))) {
        const JobRead r = readJobText(form.text);
        EXPECT_EQ(r.status, JobRead::Failed) << form.name;
        // Checking the fault text as well makes sure each form fails for its own reason and not
        // for some other one.
        EXPECT_TRUE(r.error.contains(QLatin1String(form.fault))) << form.name << ": " << r.error.toStdString();
    }
}

TEST(JobFile, BooleansAreExactlyOne)
{
    // A leading blank is enough to turn a 1 into false, although the number lists skip blanks; the
    // word "true" is false too. Ope_GoToApp_After keeps its plain 1 and serves as the control.
    const JobRead r = readOps(operation({}).replace("<Ope_Read_Back>1<", "<Ope_Read_Back> 1<")
                                  .replace("<Ope_Write_CSS>1<", "<Ope_Write_CSS>true<"));
    ASSERT_EQ(r.status, JobRead::Ok);
    EXPECT_FALSE(r.job.Ope_List[0].ReadBack);
    EXPECT_FALSE(r.job.Ope_List[0].Write_CSS);
    EXPECT_TRUE(r.job.Ope_List[0].GoToApp_After);
}

TEST(JobFile, OperationOptionalKeys)
{
    const JobRead missing = readOps(operation({}));
    ASSERT_EQ(missing.status, JobRead::Ok);
    const TOperation& m = missing.job.Ope_List[0];
    EXPECT_EQ(m.Port_Sec, 0);
    // An absent key and an unreadable one fall back differently: absent gives 0x78300 and 11,
    // while the unreadable "q" further down gives 0 for both.
    EXPECT_EQ(m.WID_Address, 0x78300);
    EXPECT_EQ(m.WID_Command, 11);
    EXPECT_FALSE(m.Write_Internal_Data);
    EXPECT_EQ(m.Add_Expansion, -1);

    const JobRead bad = readOps(operation("<Ope_WID_Address>q</Ope_WID_Address><Ope_WID_Command>q</Ope_WID_Command>"
                                          "<Ope_WID_Data>0x1F, 300, 7</Ope_WID_Data>"));
    const TOperation& b = bad.job.Ope_List[0];
    EXPECT_EQ(b.WID_Address, 0);
    EXPECT_EQ(b.WID_Command, 0);
    // 0x1F is 31; 300 does not fit a byte and is left out without ending the list, so 7 still
    // follows.
    EXPECT_EQ(b.WID_Data, (std::vector<uint8_t>{31, 7}));
}

TEST(JobFile, StartAddressIs64Bit)
{
    QByteArray op = operation({});
    op.replace("<Ope_Start_Address>0x8000<", "<Ope_Start_Address>0x108040000<");
    // The address lies above 0xFFFFFFFF; cut to 32 bits it would come back as 0x08040000.
    EXPECT_EQ(readOps(op).job.Ope_List[0].StartAddress_Bank, 0x108040000ll);
    // Works on the text already changed above, so the search is for the new address and not for
    // 0x8000.
    op.replace("0x108040000", "nope");
    EXPECT_EQ(readOps(op).job.Ope_List[0].StartAddress_Bank, 0);
}

TEST(JobFile, ListsSplitAtCommas)
{
    // A comma at the start of the remaining text ends a product-ID list; a byte list takes an empty
    // piece there and goes on. Blanks are every character up to code 32.
    const struct {
        // One of the texts is written as two adjacent literals because a hex escape takes in every
        // hex digit after it: joined, "\x1f2" would be a single escape instead of code 31 and a 2.
        const char* text;
        // Values above 255 are kept here, so 0x127 and 300 stay in this list and are missing from
        // the bytes.
        std::vector<int32_t> protection;
        // For "5,,6" both converters take 5 and are left with ",6". The product-ID list ends at
        // that comma and gives {5}; the byte list passes over the empty piece and gives {5, 6}. A
        // blank piece, as in "5, ,6", behaves the same.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {}, {}},
        {" \t\r\n ", {}, {}},
        {"0x10, 20", {16, 20}, {16, 20}},
        {"5,,6", {5}, {5, 6}},
        {"5, ,6", {5}, {5, 6}},
        {",5", {}, {5}},
        {"5,", {5}, {5}},
        {"5,\t", {5}, {5}},
        {"-3, 4, x", {4}, {4}},
        {" 0x81, 0xDA, 0x127 ", {0x81, 0xDA, 0x127}, {0x81, 0xDA}},
        {"0x1F, 300, 7", {31, 300, 7}, {31, 7}},
        {"0x00, 0x00, 0x00, 0x01", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"\t1\x01,\x1f" "2 ,3 4", {1, 2}, {1, 2}},
        {"7 ,, ,8", {7}, {7, 8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert_Protection(QString::fromLatin1(c.text)), c.protection) << c.text;
        EXPECT_EQ(WID_Convert_in_Bytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
}

TEST(JobFile, ChipSections)
{
    // A chip section brings its own protection address and its own list, written with the same
    // operation keys as the root's.
    const QByteArray stm = "<STM32><Address_Protection>0x08020000</Address_Protection><Operations>"
                           + operation("<Ope_IO_Expansion>1</Ope_IO_Expansion>") + "</Operations></STM32>";
    const JobRead r = readJobText(minimalJob({}, "<Operations/>" + stm));
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    EXPECT_TRUE(r.job.STM32_Enabled);
    EXPECT_FALSE(r.job.ESP32_Enabled);
    EXPECT_EQ(r.job.Address_Protection_STM32, 0x08020000);
    ASSERT_EQ(r.job.Ope_List_STM32.size(), 1u);
    EXPECT_FALSE(r.job.Ope_List_STM32[0].Expansion);  // not read in chip sections
    EXPECT_FALSE(r.job.Any_Expansion);

    // The section lacks its Address_Protection, and that fails the whole job, not just the
    // section.
    const JobRead bad = readJobText(minimalJob({}, "<Operations/><ESP32><Operations/></ESP32>"));
    EXPECT_EQ(bad.status, JobRead::Failed);
    const JobRead badText = readJobText(minimalJob({}, "<Operations/><IMXRT><Address_Protection>?</Address_Protection><Operations/></IMXRT>"));
    // An unreadable address is no failure but gives 30720, which is 0x7800.
    EXPECT_EQ(badText.job.Address_Protection_IMXRT, 30720);
}

TEST(JobFile, RootExpansionSetsAnyExpansion)
{
    const JobRead r = readOps(operation("<Ope_IO_Expansion>1</Ope_IO_Expansion><Ope_IO_Expansion_Add>3</Ope_IO_Expansion_Add>"));
    ASSERT_EQ(r.status, JobRead::Ok);
    // A single root operation with the expansion key is enough to set the flag for the whole job;
    // the same key in a chip section leaves it false, as ChipSections checks.
    EXPECT_TRUE(r.job.Any_Expansion);
    EXPECT_TRUE(r.job.Ope_List[0].Expansion);
    EXPECT_EQ(r.job.Ope_List[0].Add_Expansion, 3);
}

TEST(JobFile, ParameterChangeMode)
{
    const QByteArray extra = "<Change_Parameters_In_Struct_2k>1</Change_Parameters_In_Struct_2k>"
                             "<Address_Protection_ESP32>0x7800</Address_Protection_ESP32>"
                             "<Change_Parameters_IP1>10</Change_Parameters_IP1><Change_Parameters_IP2>0</Change_Parameters_IP2>"
                             "<Change_Parameters_IP3>0</Change_Parameters_IP3><Change_Parameters_IP4>7</Change_Parameters_IP4>"
                             "<Change_Parameters_SM1>255</Change_Parameters_SM1><Change_Parameters_SM2>255</Change_Parameters_SM2>"
                             "<Change_Parameters_SM3>255</Change_Parameters_SM3><Change_Parameters_SM4>0</Change_Parameters_SM4>"
                             "<Change_Parameters_UDP_Port>abc</Change_Parameters_UDP_Port>";
    // The root's Operations are not read at all in this mode, even when broken.
    const JobRead r = readJobText(minimalJob(extra, "<Operations><Operation/></Operations>"));
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    const Job& j = r.job;
    // The mode switches the chip on by itself; this job has no ESP32 section.
    EXPECT_TRUE(j.ESP32_Enabled);
    EXPECT_EQ(j.Address_Protection_ESP32, 0x7800);
    EXPECT_EQ(j.Change_IP[0], 10);
    EXPECT_EQ(j.Change_IP[3], 7);
    EXPECT_EQ(j.Change_SM[3], 0);
    // Absent keys have their own fallbacks, 255 for this byte and 502 for the TCP port, but the
    // unreadable "abc" gives the UDP port 255.
    EXPECT_EQ(j.Change_GAT[0], 255);
    EXPECT_EQ(j.Change_TCP_Port, 502);
    EXPECT_EQ(j.Change_UDP_Port, 255);
    ASSERT_EQ(j.Ope_List.size(), 1u);
    ASSERT_EQ(j.Ope_List_ESP32.size(), 1u);
    // The mode makes one operation for each of the two lists, at different addresses, in place of
    // whatever the job listed.
    EXPECT_EQ(j.Ope_List[0].StartAddress_Bank, 0x68000);
    EXPECT_EQ(j.Ope_List_ESP32[0].StartAddress_Bank, 0x9000);
    EXPECT_EQ(j.Ope_List[0].Bank_Type, 2);
    EXPECT_EQ(j.Ope_List[0].Port, 2008);
    // This 2007 appears although the job names no Boot_Port_Sec, whose own fallback is 0.
    EXPECT_EQ(j.Ope_List[0].Port_Sec, 2007);
    EXPECT_EQ(j.Ope_List[0].IP_Address, "127.0.0.9");

    EXPECT_EQ(readJobText(minimalJob("<Change_Parameters_In_Struct_2k>1</Change_Parameters_In_Struct_2k>")).status,
              JobRead::Failed);  // Address_Protection_ESP32 is mandatory here
}

TEST(JobFile, ParameterChangeTogetherWithPlcReadBackIsRefused)
{
    // The mandatory ESP32 address is supplied, so the refusal comes from the two modes together
    // and not from an absent key.
    const JobRead r = readJobText(minimalJob("<Read_Back_PLC_Bank>1</Read_Back_PLC_Bank>"
                                             "<Change_Parameters_In_Struct_2k>1</Change_Parameters_In_Struct_2k>"
                                             "<Address_Protection_ESP32>0x7800</Address_Protection_ESP32>"));
    EXPECT_EQ(r.status, JobRead::Failed);
    EXPECT_TRUE(r.job.Ope_List.empty());
}

TEST(JobFile, PlcReadBackMode)
{
    const JobRead r = readJobText(minimalJob("<Read_Back_PLC_Bank>1</Read_Back_PLC_Bank>"
                                             "<FileName_Read_Back_PLC_Bank>/tmp/plc.bin</FileName_Read_Back_PLC_Bank>"
                                             "<Control_FileName_Read_Back_PLC_Bank>/tmp/plc.ctl</Control_FileName_Read_Back_PLC_Bank>",
                                             ""));  // Operations not needed
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    EXPECT_TRUE(r.job.Control_File_Pending);
    ASSERT_EQ(r.job.Ope_List.size(), 1u);
    // The single operation is made from the root keys: the file name is the one given there, and
    // the start address and bank type are set by the mode.
    const TOperation& op = r.job.Ope_List[0];
    EXPECT_EQ(op.FileName_Bank, "/tmp/plc.bin");
    EXPECT_TRUE(op.ReadBack);
    EXPECT_TRUE(op.GoToApp_After);
    EXPECT_EQ(op.StartAddress_Bank, 0);
    EXPECT_EQ(op.Bank_Type, 2);
}
