// The updater's job file, checked element by element against the values worked out from the job layout.
#include "compiler/build.h"
#include "compiler/job_file.h"
#include "products/products.h"
#include "tests/compiler/project_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace compiler;

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The children of an element as (name, text) in document order.
Pairs children(pugi::xml_node e)
{
    // An element that holds only other elements gives an empty text, so containers such as
    // Protections still take a place in the list.
    Pairs out;
    for (pugi::xml_node c : e.children()) out.emplace_back(c.name(), c.text().get());
    return out;
}

// The three short paths make the origin of a result visible: "/exe" leads to the updater program
// and its job file, "/m" to the firmware files and "/p" to the project's banks under "/p/bin".
UpdateTarget target(int product, const char* swCode)
{
    return {product, QString::fromLatin1(swCode), "/exe", "/m", "/p"};
}

// Everything except the address keeps its default, and the defaults tick firmware and
// configuration, each with its read back. Tests switch off what they don't want.
UpdateOptions allOptions()
{
    UpdateOptions o;
    o.ipAddress = "127.0.0.5";
    return o;
}

// One operation's twenty elements in their fixed order.
Pairs op(const char* protection, const char* file, const char* start, const char* bankType, const char* readBack,
         const char* writeCss, const char* addressCss, const char* commandCss, const char* goToApp,
         const char* widAddress = "0x78300", const char* widCommand = "0x0B", const char* widData = "")
{
    // Pairs are compared in order, so a moved element fails just like a wrong value. Counting from
    // 0, the file name is element 7, the internal data group is 15 to 18 and the restart flag is
    // 19; other tests use these positions directly.
    return {{"Ope_Protection_Enabled", protection}, {"Ope_GoToBoot_Before", "0"}, {"Ope_GoToApp_Before", "0"},
            {"Ope_IP_Address", ""}, {"Ope_Port", "2008"}, {"Ope_Port_Sec", "2007"}, {"Ope_Erase_Memory", "0"},
            {"Ope_FileName", file}, {"Ope_Start_Address", start}, {"Ope_Memory_Type", "0"},
            {"Ope_Bank_Type", bankType}, {"Ope_Read_Back", readBack}, {"Ope_Write_CSS", writeCss},
            {"Ope_Address_CSS", addressCss}, {"Ope_Command_CSS", commandCss}, {"Ope_Write_Internal_Data", "0"},
            {"Ope_WID_Address", widAddress}, {"Ope_WID_Command", widCommand}, {"Ope_WID_Data", widData},
            {"Ope_GoToApp_After", goToApp}};
}

// root is only a handle into doc, so both have to stay together for as long as the nodes are used.
struct Parsed {
    QByteArray bytes;
    pugi::xml_document doc;
    pugi::xml_node root;
    // Without a section this reads the root's own Operations, otherwise those inside the named
    // child. A missing element gives an empty list and no failure, so a test that needs an empty
    // Operations must check separately that the element is there.
    std::vector<Pairs> operations(const char* section = nullptr) const
    {
        std::vector<Pairs> out;
        const pugi::xml_node parent = section ? root.child(section) : root;
        for (pugi::xml_node o : parent.child("Operations").children()) {
            EXPECT_STREQ(o.name(), "Operation");
            out.push_back(children(o));
        }
        return out;
    }
};

// Returned through a pointer so that the document keeps its address and root stays valid.
std::unique_ptr<Parsed> parse(const UpdateTarget& t, const UpdateOptions& o)
{
    auto p = std::make_unique<Parsed>();
    const auto bytes = jobFileBytes(t, o);
    // The fatal assertions of the test library need a function returning void, so a missing job is
    // recorded here and an empty result returned. Looking up children of its null root yields more
    // null nodes, not a crash.
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return p;
    p->bytes = *bytes;
    EXPECT_TRUE(p->doc.load_buffer(bytes->constData(), size_t(bytes->size())));
    // The parser's default settings skip a declaration and comments, so the first node is the root
    // element.
    p->root = p->doc.first_child();
    return p;
}
} // namespace

TEST(JobFile, Product3004WithEveryOption)
{
    const auto job = parse(target(3004, "SWQLT417"), allOptions());
    ASSERT_FALSE(job->bytes.isEmpty());
    // Nothing may stand before the first tag, neither a byte order mark nor white space.
    EXPECT_EQ(job->bytes.at(0), '<');
    EXPECT_STREQ(job->root.name(), "Ferrolift");
    EXPECT_EQ(job->doc.first_child(), job->doc.last_child());  // the root is the only top-level node

    const std::string title = (solvantaTitleUrl() + " - SWQLT417 - Ferrolift Tool").toStdString();
    Pairs globals = children(job->root);
    // Eight plain values, then Protections and Operations. The last two are read separately
    // because their own text is empty.
    ASSERT_EQ(globals.size(), 10u);
    const Pairs expected = {{"Version", "1000"}, {"Title", title}, {"IP_Address_Dev", "127.0.0.5"},
                            {"Application_Port", "5000"}, {"Boot_Port", "2008"}, {"Boot_Port_Sec", "2007"},
                            {"Address_Protection", "0x78000"}, {"Address_Protection_Sec", "0x07800"}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(globals[i], expected[i]);
    EXPECT_EQ(globals[8].first, "Protections");
    EXPECT_EQ(children(job->root.child("Protections")), (Pairs{{"Protection", "0x78"}, {"Protection", "0x49A"}}));

    const std::vector<Pairs> ops = job->operations();
    ASSERT_EQ(ops.size(), 5u);
    // Both firmware files come first, then the banks. The restart flag is set on the last
    // operation for each protection: operation 2 ends the work for 0x78 and operation 4 ends it
    // for 0x49A, so the firmware operations leave it at 0.
    EXPECT_EQ(ops[0], op("0x78", "/m/Sim48805.sim", "0x8000", "1", "1", "1", "0x78100", "0x0B", "0"));
    EXPECT_EQ(ops[1], op("0x49A", "/m/Sim48805_K64.sim", "0x8000", "1", "1", "1", "0x7A00", "0x02", "0"));
    EXPECT_EQ(ops[2], op("0x78", "/p/bin/bank.bin", "0x68000", "2", "1", "0", "0x50100", "0x0B", "1"));
    EXPECT_EQ(ops[3], op("0x49A", "/p/bin/bank1.bin", "0x07000", "2", "1", "0", "0x50100", "0x0B", "0"));
    EXPECT_EQ(ops[4], op("0x49A", "/p/bin/bank2.bin", "0x80000", "2", "1", "0", "0x50100", "0x0B", "1"));
}

TEST(JobFile, FirmwareOnlyRestartsAfterEachFirmware)
{
    UpdateOptions o = allOptions();
    // Turning off the read back of the firmware changes Ope_Read_Back from 1 to 0 and leaves the
    // other checks of the operation as they were.
    o.readFirmware = false;
    o.configuration = false;
    const auto job = parse(target(3004, "SWQLT417"), o);
    const std::vector<Pairs> ops = job->operations();
    ASSERT_EQ(ops.size(), 2u);
    // With no banks to follow, each firmware is itself the last operation for its protection and
    // so carries the restart flag.
    EXPECT_EQ(ops[0], op("0x78", "/m/Sim48805.sim", "0x8000", "1", "0", "1", "0x78100", "0x0B", "1"));
    EXPECT_EQ(ops[1], op("0x49A", "/m/Sim48805_K64.sim", "0x8000", "1", "0", "1", "0x7A00", "0x02", "1"));
}

TEST(JobFile, NothingTickedGivesEmptyOperations)
{
    UpdateOptions o = allOptions();
    o.firmware = o.configuration = false;
    const auto job = parse(target(4, "GS48805"), o);
    // An empty list alone could also mean a missing element, so its presence is checked first.
    EXPECT_TRUE(job->root.child("Operations"));
    EXPECT_TRUE(job->operations().empty());
    EXPECT_EQ(children(job->root.child("Title").parent())[1].second, "Velmor - GS48805 Ferrolift Tool");
}

TEST(JobFile, Product35HasOnlyItsK64Generation)
{
    const auto job = parse(target(35, "GS48251"), allOptions());
    EXPECT_STREQ(job->root.child("Application_Port").text().get(), "10000");
    EXPECT_STREQ(job->root.child("Address_Protection_Sec").text().get(), "0x07800");
    const auto ops = job->operations();
    ASSERT_EQ(ops.size(), 3u);
    // All three operations share the protection 0x115, so just the last one restarts the device.
    // The start addresses equal those of the 0x49A operations of product 3004, and there is no
    // bank.bin.
    EXPECT_EQ(ops[0], op("0x115", "/m/Sim48251_K64.sim", "0x8000", "1", "1", "1", "0x7A00", "0x02", "0"));
    EXPECT_EQ(ops[1], op("0x115", "/p/bin/bank1.bin", "0x07000", "2", "1", "0", "0x50100", "0x0B", "0"));
    EXPECT_EQ(ops[2], op("0x115", "/p/bin/bank2.bin", "0x80000", "2", "1", "0", "0x50100", "0x0B", "1"));
}

TEST(JobFile, Product15RunsOnAnyAdmittedDevice)
{
    const auto job = parse(target(15, "GS48244"), allOptions());
    EXPECT_FALSE(job->root.child("Address_Protection_Sec"));
    EXPECT_EQ(children(job->root.child("Protections")), (Pairs{{"Protection", "0xF8"}}));
    const auto ops = job->operations();
    ASSERT_EQ(ops.size(), 3u);  // F1, C1, C4
    // The bank operations have an empty protection although the header lists 0xF8. The restart
    // still waits for the last bank.
    EXPECT_EQ(ops[1], op("", "/p/bin/bank1.bin", "0x68000", "2", "1", "0", "0x50100", "0x0B", "0"));
    EXPECT_EQ(ops[2], op("", "/p/bin/bank2.bin", "0x50000", "2", "1", "0", "0x50100", "0x0B", "1"));
}

TEST(JobFile, MapTypeChoosesTheFirmware)
{
    UpdateOptions o = allOptions();
    o.mapType265 = 1;
    // Element 7 of the first operation is the firmware file. Type 1 selects the plain name and
    // type 0 the fixed map; product 30 keeps its one file even with type 0.
    EXPECT_EQ(parse(target(18, "GS48265"), o)->operations()[0][7].second, "/m/Sim48265.sim");
    o.mapType265 = 0;
    EXPECT_EQ(parse(target(18, "GS48265"), o)->operations()[0][7].second, "/m/Sim48265_FixMap.sim");
    EXPECT_EQ(parse(target(30, "GS489-K914"), o)->operations()[0][7].second, "/m/Sim489-K914.sim");
}

TEST(JobFile, Product12ConfigurationOnlyWithItsStm32Section)
{
    UpdateOptions o = allOptions();
    o.firmware = false;
    const auto job = parse(target(12, "GS48821"), o);
    // The STM32 section has its own address and operations, so its bank is not counted among the
    // two of the main list. As the only operation there, it also restarts the device.
    ASSERT_EQ(job->operations().size(), 2u);
    const auto stm = job->operations("STM32");
    EXPECT_STREQ(job->root.child("STM32").child("Address_Protection").text().get(), "0x08020000");
    ASSERT_EQ(stm.size(), 1u);
    // The internal data address, command and data differ from the defaults of op(), yet
    // Ope_Write_Internal_Data stays at 0.
    EXPECT_EQ(stm[0], op("", "/p/bin/bank1.bin", "0x08020800", "2", "1", "0", "0x50100", "0x0B", "1", "0x07810",
                         "0x02", "0x00, 0x00, 0x00, 0x01"));
}

TEST(JobFile, Product12FirmwareOfTheStm32OmitsInternalData)
{
    UpdateOptions o = allOptions();
    o.configuration = false;
    const auto stm = parse(target(12, "GS48821"), o)->operations("STM32");
    ASSERT_EQ(stm.size(), 1u);
    Pairs expected = op("", "/m/Sim48821_STM32.sim", "0x08040000", "1", "1", "1", "0x08020400", "0x02", "1");
    // Removes elements 15 to 18, the switch and the three internal data values; the end position
    // 19 is excluded, so the restart flag survives and 16 elements remain.
    expected.erase(expected.begin() + 15, expected.begin() + 19);
    EXPECT_EQ(stm[0], expected);
}

TEST(JobFile, MBusProducts)
{
    const auto j21 = parse(target(21, "GS48264"), allOptions());
    // One operation can name several protections, as in "0x81, 0xDA, 0x127", but the header lists
    // just the last of each group: 0x127 and 0x288.
    EXPECT_EQ(children(j21->root.child("Protections")), (Pairs{{"Protection", "0x127"}, {"Protection", "0x288"}}));
    EXPECT_FALSE(j21->root.child("Address_Protection_Sec"));
    const auto ops = j21->operations();
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0], op("0x81, 0xDA, 0x127", "/m/Sim48264.sim", "0x8000", "1", "1", "1", "0x78100", "0x0B", "0",
                         "0x78200"));
    EXPECT_EQ(ops[1], op("0x19B, 0x288", "/m/Sim48264_B244.sim", "0x8000", "1", "1", "1", "0x78100", "0x0B", "0"));
    // bank2 is not the end of the work for 0x288, because bank3 follows for that protection alone.
    // The restart flag therefore moves to bank3.
    EXPECT_EQ(ops[4], op("0x19B, 0x288", "/p/bin/bank2.bin", "0x50800", "2", "1", "0", "0x50100", "0x0B", "0"));
    EXPECT_EQ(ops[5], op("0x288", "/p/bin/bank3.bin", "0x80000", "2", "1", "0", "0x50100", "0x0B", "1"));

    const auto j10 = parse(target(10, "GS48226"), allOptions())->operations();
    ASSERT_EQ(j10.size(), 5u);
    // The last element of an operation is the restart flag, so this checks that product 10
    // restarts after its fifth and last operation.
    EXPECT_EQ(j10[4].back().second, "1");
}

TEST(JobFile, NewBootProduct29ConfigurationOnly)
{
    UpdateOptions o = allOptions();
    o.firmware = false;
    const auto job = parse(target(29, "GS489-K939"), o);
    EXPECT_STREQ(job->root.child("Title").text().get(), "Velmor - GS489-K939 Ferrolift Tool");
    // This is the value that products 3004 and 35 carry in Address_Protection_Sec; here it is the
    // main protection address.
    EXPECT_STREQ(job->root.child("Address_Protection").text().get(), "0x07800");
    EXPECT_STREQ(job->root.child("Application_Port").text().get(), "5000");
    const auto ops = job->operations();
    ASSERT_EQ(ops.size(), 2u);
    // Both banks use 0x07A00 and 0x02 for the checksum fields, where the other products' banks
    // have 0x50100 and 0x0B. They also carry the four internal data bytes, with the write switch
    // still at 0.
    EXPECT_EQ(ops[0], op("", "/p/bin/bank1.bin", "0x07000", "2", "1", "0", "0x07A00", "0x02", "0", "0x07810", "0x02",
                         "0x00, 0x00, 0x00, 0x01"));
    EXPECT_EQ(ops[1], op("", "/p/bin/bank2.bin", "0x68800", "2", "1", "0", "0x07A00", "0x02", "1", "0x07810", "0x02",
                         "0x00, 0x00, 0x00, 0x01"));
}

TEST(JobFile, PerModelUpdaterGetsItsArgumentList)
{
    UpdateOptions o = allOptions();
    o.readFirmware = o.readConfiguration = false;
    // Product 1 has an updater of its own that is controlled by arguments alone, so no job file is
    // produced.
    const UpdateLaunch one = planUpdate(target(1, "GS48814"), o);
    EXPECT_EQ(one.program, "/exe/TCP_48814_Update");
    EXPECT_FALSE(one.jobFile.has_value());
    // FW and PW stand for the ticked firmware and configuration, and the NO after each belongs to
    // the read back that was switched off. The order is fixed, and nothing is left out when an
    // option is off.
    EXPECT_EQ(one.arguments, (QStringList{"127.0.0.5", "2007", "FW", "NO", "PW", "NO", "/m/sim48814.sim", "/p/bin/bank.bin"}));

    o.firmware = o.configuration = false;
    const UpdateLaunch seven = planUpdate(target(7, "GS48802"), o);
    // With nothing ticked all four switches read NO, but both paths are still passed. Product 7
    // gets the bank folder where product 1 gets a single file.
    EXPECT_EQ(seven.arguments, (QStringList{"127.0.0.5", "2007", "NO", "NO", "NO", "NO", "/m/sim48802.sim", "/p/bin"}));
}

TEST(JobFile, UpdaterProgramOfEachEdition)
{
    const UpdateLaunch l = planUpdate(target(3004, "SWQLT417"), allOptions());
    EXPECT_EQ(l.program, "/exe/Ferrolift_Solvanta");
    // The settings travel in the job file, so the program is started without arguments.
    EXPECT_TRUE(l.arguments.isEmpty());
    EXPECT_EQ(l.jobPath, "/exe/Ferrolift.xml");
    EXPECT_TRUE(l.jobFile.has_value());
    // The product number decides the program: 3004, 2004, 1018 and 4 each lead to a different one,
    // although 3004, 2004 and 4 end in the same digits.
    EXPECT_EQ(planUpdate(target(2004, "DX-QM27VT-220817"), allOptions()).program, "/exe/Ferrolift_DRK");
    EXPECT_EQ(planUpdate(target(1018, "QVX-DLT Desktop"), allOptions()).program, "/exe/Ferrolift_BRH");
    EXPECT_EQ(planUpdate(target(4, "GS48805"), allOptions()).program, "/exe/Ferrolift");
    EXPECT_STREQ(parse(target(1018, "QVX-DLT Desktop"), allOptions())->root.child("Title").text().get(),
                 "Brennholt - QVX-DLT Desktop Ferrolift Tool");
}

TEST(JobFile, MapTypeOfTheProject)
{
    compiler_test::ProjectFixture p(16);
    const QString parGen = p.state.files.FileName_ParGen;
    // No file and no key are different cases: without ParGen.xml the type is 1, while a file that
    // lacks SNMP_MapType gives 0. The path stays the same and the file is read again on each call.
    EXPECT_EQ(Get_Map_Type_265(16, parGen), 1);  // no ParGen.xml
    p.write("ParGen.xml", "<Parametri_Generali/>");
    EXPECT_EQ(Get_Map_Type_265(16, parGen), 0);
    p.write("ParGen.xml", "<Parametri_Generali><SNMP_MapType>1</SNMP_MapType></Parametri_Generali>");
    EXPECT_EQ(Get_Map_Type_265(16, parGen), 1);
    EXPECT_EQ(Get_Map_Type_265(30, parGen), 1);
    p.write("ParGen.xml", "<Parametri_Generali>");
    // A root that is not closed must stop the build; falling back to 0 or 1 would pick a firmware
    // from a file nobody could read.
    EXPECT_THROW(Get_Map_Type_265(16, parGen), BuildError);
}

// The job names its banks by their place in the build's list: every place it names is one the build has.
TEST(JobFile, EveryBankTheJobWritesIsOneTheBuildWrites)
{
    const QString bin = QStringLiteral("/p/bin/");
    for (const products::ProductRow& row : products::productTable()) {
        if (!hasUpdateJob(row.index) || !hasBuild(row.index)) continue;
        SCOPED_TRACE(row.index);
        const std::vector<QString> built = bankFileNames(row.index);
        // Looks only at paths below the bank folder, so addresses, switches and firmware files
        // pass unchecked. For "/p/bin/bank1.bin" the part after the prefix, "bank1.bin", must be
        // in the build's list.
        const auto check = [&](const QString& file) {
            if (!file.startsWith(bin) || file == QStringLiteral("/p/bin")) return;
            EXPECT_NE(std::ranges::find(built, file.mid(bin.size())), built.end()) << file.toStdString();
        };
        const UpdateLaunch l = planUpdate(target(row.index, row.SW_Code), allOptions());
        // Updaters without a job file get their bank as an argument, so the arguments are checked
        // before such products are skipped.
        for (const QString& a : l.arguments) check(a);
        if (!l.jobFile) continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(l.jobFile->constData(), size_t(l.jobFile->size())));
        // The search covers the whole document, so the operations inside an STM32 section are
        // checked as well.
        for (const pugi::xpath_node& n : doc.select_nodes("//Ope_FileName"))
            check(QString::fromUtf8(n.node().text().get()));
    }
}
