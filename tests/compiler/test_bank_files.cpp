// The bank files of a build are replaced as one set inside bin/, and nothing else is touched.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"
#include "tests/support/set_wait.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace compiler;
using namespace compiler_test;

namespace {

struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

const QByteArray kOnePoll =
    "<EtherNetIP_to_Modbus><Modbus_Read><row Slave_ID=\"1\" Type=\"Input Register\" Address=\"1\" NPoint=\"1\" "
    "PollTime=\"1\" MaxError=\"1\" Position=\"0\"/></Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";

} // namespace

// 3004 writes three files: staged, committed, then one step per file placed. A kill at any of them
// leaves, once the next reader has settled the project, the old set before the commit and the new one
// after it; the user's files and folders in bin/ and the project's other folders stay whatever their names.
TEST(BankFiles, ABuildKilledAtAnyStepKeepsOneSetAndEverythingElse)
{
    for (int killAt = 0; killAt < 5; ++killAt) {
        SCOPED_TRACE(killAt);
        ProjectFixture p;
        const QString project = p.state.Project_Path;
        const QString bin = project + "/bin";
        p.write("ParGen.xml", parGen("<PROFINET_IP4>7</PROFINET_IP4>"));
        ASSERT_TRUE(compileProject(p.state));
        const Banks before = Build_Banks(p.state);
        for (const QString& folder : {bin + "/keep", project + "/bin.new", project + "/bin.aside"}) ASSERT_TRUE(QDir().mkpath(folder));
        p.write("bin/keep/a.txt", "a");
        p.write("bin/notes.txt", "mine");
        p.write("bin.new/bank.bin", "user's");
        p.write("bin.aside/x", "x");
        const auto expectKept = [&] {
            EXPECT_EQ(p.bank("keep/a.txt"), "a");
            EXPECT_EQ(p.bank("notes.txt"), "mine");
            EXPECT_EQ(p.bank("../bin.new/bank.bin"), "user's");
            EXPECT_EQ(p.bank("../bin.aside/x"), "x");
        };

        p.write("ParGen.xml", parGen("<PROFINET_IP4>9</PROFINET_IP4>"));
        p.write("ModbusM_SetAccess.xml", kOnePoll);
        const Banks after = Build_Banks(p.state);
        for (const char* changed : {"bank.bin", "bank2.bin"}) ASSERT_NE(before.find(changed)->bytes, after.find(changed)->bytes);
        int step = 0;
        EXPECT_THROW(Write_Banks(project, after, [&](common::InPlaceStage) {
                         if (step++ == killAt) throw Killed();
                     }),
                     Killed);
        EXPECT_EQ(products::settleProject(project).why.value_or(""), "");
        const Banks& expected = killAt == 0 ? before : after;
        for (const BankFile& f : expected.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
        expectKept();

        ASSERT_TRUE(compileProject(p.state));
        for (const BankFile& f : after.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
        expectKept();
        EXPECT_EQ(entries(bin), (QStringList{"bank.bin", "bank1.bin", "bank2.bin", "keep", "notes.txt"}));
        EXPECT_EQ(entries(project), (QStringList{"ModbusM_SetAccess.xml", "ParGen.xml", "bin", "bin.aside", "bin.new"}));
    }
}

// A project read while it had no bin folder: the bin folder a build then makes, and the set a kill left
// staged in it, are settled all the same.
TEST(BankFiles, ABinFolderMadeAfterTheProjectWasReadIsSettled)
{
    ProjectFixture p;
    const QString project = p.state.Project_Path;
    p.write("ParGen.xml", parGen("<PROFINET_IP4>9</PROFINET_IP4>"));
    p.write("ModbusM_SetAccess.xml", kOnePoll);
    EXPECT_EQ(products::settleProject(project).why.value_or(""), "");
    EXPECT_EQ(products::settleProject(project).why.value_or(""), "");
    const Banks banks = Build_Banks(p.state);
    EXPECT_THROW(Write_Banks(project, banks, [&](common::InPlaceStage s) {
                     if (s == common::InPlaceStage::Committed) throw Killed();
                 }),
                 Killed);
    EXPECT_EQ(products::settleProject(project).why.value_or(""), "");
    for (const BankFile& f : banks.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
    EXPECT_EQ(entries(project + "/bin"), (QStringList{"bank.bin", "bank1.bin", "bank2.bin"}));
}

// A build whose later bank file could not be placed once the first was: the next build says which file
// and why and writes nothing, the set kept as it was; once the file can be placed, the next build
// completes the set and then writes its own.
TEST(BankFiles, ABuildOverASetNotCompletedWritesNothing)
{
    ProjectFixture p;
    const QString bank1 = p.state.Project_Path + "/bin/bank1.bin";
    p.write("ParGen.xml", parGen("<PROFINET_IP4>7</PROFINET_IP4>"));
    ASSERT_TRUE(compileProject(p.state));
    const Banks before = Build_Banks(p.state);
    p.write("ParGen.xml", parGen("<PROFINET_IP4>9</PROFINET_IP4>"));
    p.write("ModbusM_SetAccess.xml", kOnePoll);
    const Banks after = Build_Banks(p.state);
    // A folder in bank1.bin's place stops its rename once the set is committed, for root too.
    EXPECT_THROW(Write_Banks(p.state.Project_Path, after, [&](common::InPlaceStage s) {
                     if (s != common::InPlaceStage::Committed) return;
                     ASSERT_TRUE(QFile::rename(bank1, bank1 + ".aside"));
                     ASSERT_TRUE(QDir().mkdir(bank1));
                 }),
                 BuildError);
    EXPECT_FALSE(compileProject(p.state));
    EXPECT_EQ(p.ui.errors(), QStringList{bank1 + " cannot be replaced: Is a directory"});
    EXPECT_EQ(p.bank("bank.bin"), after.find("bank.bin")->bytes);
    EXPECT_EQ(p.bank("bank2.bin"), before.find("bank2.bin")->bytes);
    ASSERT_TRUE(QDir().rmdir(bank1));
    ASSERT_TRUE(QFile::rename(bank1 + ".aside", bank1));
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    for (const BankFile& f : after.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
    EXPECT_EQ(entries(p.state.Project_Path + "/bin"), (QStringList{"bank.bin", "bank1.bin", "bank2.bin"}));
}

// A build while another program saves a set of the project (an M-Bus editor's OK) or reads the bank
// files (the updater), longer than the wait: the build says so, naming what it could not read or
// write, and bin/ keeps the build before.
TEST(BankFiles, ABuildBesideAnotherProgramsHoldWritesNothing)
{
    const testing_support::WaitAs wait({.bound = std::chrono::milliseconds(20)});
    ProjectFixture p;
    const QString project = p.state.Project_Path, bin = project + "/bin";
    p.write("ParGen.xml", parGen("<PROFINET_IP4>7</PROFINET_IP4>"));
    ASSERT_TRUE(compileProject(p.state));
    const Banks before = Build_Banks(p.state);
    p.write("ParGen.xml", parGen("<PROFINET_IP4>9</PROFINET_IP4>"));
    const struct {
        const char* name;
        QString folder;
        int how;
        QString error;
    } holds[] = {
        {"a save of the project", project, LOCK_EX, project + " cannot be read: another program is writing it"},
        {"a reader of bin/", bin, LOCK_SH, bin + "/bank.bin cannot be written: another program is using it"},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        p.ui.clear();
        {
            const testing_support::HeldByAnother other(h.folder, h.how);
            ASSERT_TRUE(other.held());
            EXPECT_FALSE(compileProject(p.state));
        }
        EXPECT_EQ(p.ui.errors(), QStringList{h.error});
        for (const BankFile& f : before.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
        EXPECT_EQ(entries(bin), (QStringList{"bank.bin", "bank1.bin", "bank2.bin"}));
    }
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_NE(p.bank("bank.bin"), before.find("bank.bin")->bytes);
}
