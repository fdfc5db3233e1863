// The configurator's own job writer feeding the updater's reader: every job it writes must be accepted.
#include "compiler/job_file.h"
#include "updater/job_file.h"
#include "job_expectations.h"

#include <gtest/gtest.h>

using namespace updater;

namespace {

// Hands the writer's bytes straight to the reader, with no file in between. The folders are plain
// text here: they come back in the operations' file names and need not exist.
JobRead readWritten(int product, const compiler::UpdateOptions& options)
{
    compiler::UpdateTarget t;
    t.productIndex = product;
    t.SW_Code = QStringLiteral("GS48805");
    t.exeFolder = QStringLiteral("/opt/conf");
    t.masterFolder = QStringLiteral("/opt/conf/MASTER");
    t.projectPath = QStringLiteral("/home/u/proj");
    const std::optional<QByteArray> bytes = compiler::jobFileBytes(t, options);
    if (!bytes) {
        // ASSERT macros need a function that returns void, so a missing job is recorded with
        // ADD_FAILURE and an empty result goes back.
        ADD_FAILURE() << "no job written for product " << product;
        return {};
    }
    return readJobText(*bytes);
}

compiler::UpdateOptions allTicked()
{
    // Sets the address alone, the one expect3004Globals compares with. The other options keep
    // their defaults, which must be on: the 3004 test expects all five operations, read-backs
    // included.
    compiler::UpdateOptions o;
    o.ipAddress = QStringLiteral("192.168.2.205");
    return o;
}

} // namespace

TEST(ConfiguratorJob, Product3004AllOptions)
{
    const JobRead r = readWritten(3004, allTicked());
    // Stops here on a refused job, as the fields checked below would mean nothing.
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    const Job& j = r.job;
    updater_tests::expect3004Globals(j);
    EXPECT_FALSE(j.STM32_Enabled);

    // Holds what differs between the five operations; values common to all of them are checked
    // directly in the loop.
    struct Expected {
        int32_t enabled;
        const char* file;
        int64_t start;
        int bankType;
        bool css;
        int32_t addressCss;
        int commandCss;
        bool goToAppAfter;
    };
    // F1, F2, C1, C2, C3 as the 3004 job lists them.
    const Expected want[] = {
        {0x78, "/opt/conf/MASTER/Sim48805.sim", 0x8000, 1, true, 0x78100, 0x0B, false},
        {0x49A, "/opt/conf/MASTER/Sim48805_K64.sim", 0x8000, 1, true, 0x7A00, 0x02, false},
        {0x78, "/home/u/proj/bin/bank.bin", 0x68000, 2, false, 0x50100, 0x0B, true},
        {0x49A, "/home/u/proj/bin/bank1.bin", 0x07000, 2, false, 0x50100, 0x0B, false},
        {0x49A, "/home/u/proj/bin/bank2.bin", 0x80000, 2, false, 0x50100, 0x0B, true},
    };
    // The loop indexes both lists by the same i, so a different count must end the test first.
    ASSERT_EQ(j.Ope_List.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const TOperation& op = j.Ope_List[i];
        EXPECT_EQ(op.Protections_Enabled, std::vector<int32_t>{want[i].enabled});
        EXPECT_EQ(op.FileName_Bank, QString::fromLatin1(want[i].file));
        EXPECT_EQ(op.StartAddress_Bank, want[i].start);
        EXPECT_EQ(op.Bank_Type, want[i].bankType);
        EXPECT_TRUE(op.ReadBack);
        EXPECT_EQ(op.Write_CSS, want[i].css);
        EXPECT_EQ(op.Address_CSS, want[i].addressCss);
        EXPECT_EQ(op.Command_CSS, want[i].commandCss);
        // Set on the last operation of each protection ID: bank.bin for 0x78 and bank2.bin for
        // 0x49A.
        EXPECT_EQ(op.GoToApp_After, want[i].goToAppAfter);
        EXPECT_EQ(op.Port, 2008);
        EXPECT_EQ(op.Port_Sec, 2007);
        EXPECT_TRUE(op.IP_Address.isEmpty());
        EXPECT_EQ(op.Memory_Type, 0);
        EXPECT_EQ(op.WID_Address, 0x78300);
        EXPECT_EQ(op.WID_Command, 0x0B);
        EXPECT_TRUE(op.WID_Data.empty());
    }
}

// Every writer, with every option combination, produces a job the updater reads.
TEST(ConfiguratorJob, EveryProductWithAJobIsAccepted)
{
    const int products[] = {0, 4, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 25,
                            26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 1018, 2004, 3004};
    // 32 products with 4 masks give 128 jobs. Bit 0 is firmware and bit 1 configuration, so mask 0
    // ticks neither and must still give a readable job.
    for (int p : products)
        for (int mask = 0; mask < 4; ++mask) {
            compiler::UpdateOptions o = allTicked();
            o.firmware = mask & 1;
            o.configuration = mask & 2;
            SCOPED_TRACE(testing::Message() << "product " << p << " options " << mask);
            const JobRead r = readWritten(p, o);
            // EXPECT lets the loop go on after a refusal, so one run names each failing product
            // and mask.
            EXPECT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
        }
}

// Product 12 adds the STM32 section; its firmware operation omits the internal-data keys.
TEST(ConfiguratorJob, Product12Stm32Section)
{
    const JobRead r = readWritten(12, allTicked());
    ASSERT_EQ(r.status, JobRead::Ok) << r.error.toStdString();
    EXPECT_TRUE(r.job.STM32_Enabled);
    EXPECT_EQ(r.job.Address_Protection_STM32, 0x08020000);
    // Must stay an ASSERT: front() on an empty list is undefined.
    ASSERT_FALSE(r.job.Ope_List_STM32.empty());
    const TOperation& fw = r.job.Ope_List_STM32.front();
    EXPECT_EQ(fw.StartAddress_Bank, 0x08040000);
    EXPECT_EQ(fw.Address_CSS, 0x08020400);
    EXPECT_FALSE(fw.Write_Internal_Data);
    EXPECT_EQ(fw.WID_Address, 0x78300);  // missing key: its default
    // Also a default for a missing key; 11 is the 0x0B that the 3004 job writes out.
    EXPECT_EQ(fw.WID_Command, 11);
}
