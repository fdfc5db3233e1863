// The updater's files apart from its machine: the copies read back and the parameter change's working file.
#include "updater/job_images.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace updater;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool keep(ReadBackFiles& files, const QByteArray& bytes)
{
    return files.keep(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
}

} // namespace

TEST(ReadBackFiles, AnImageCopyIsGatheredWrittenWholeAndDropped)
{
    QTemporaryDir dir, own;
    const QString copy = QDir(dir.path()).filePath("BankReadBack.brb");
    put(copy, "an older copy");
    ReadBackFiles files(own.path());
    ASSERT_TRUE(files.beginImageCopy(QDir(dir.path()).filePath("bank.bin"), 64));
    EXPECT_EQ(contents(copy), "");  // the older copy is gone at once
    EXPECT_TRUE(keep(files, "first "));
    EXPECT_TRUE(keep(files, "second"));
    EXPECT_EQ(contents(copy), "");  // nothing written while the read runs
    ASSERT_TRUE(files.end());
    EXPECT_EQ(contents(copy), "first second");
    EXPECT_EQ(files.copy(), "first second");
    files.dropCopy();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(files.copy().isEmpty());
}

TEST(ReadBackFiles, ACopyWithoutAFolderCannotBegin)
{
    QTemporaryDir own;
    ReadBackFiles files(own.path());
    EXPECT_FALSE(files.beginImageCopy(QDir(own.path()).filePath("missing/bank.bin"), 16));
    EXPECT_FALSE(files.beginCopy(QDir(own.path()).filePath("missing/plc.bin")));
}

TEST(ReadBackFiles, ThePlcBankIsWrittenAsReadAndNotKept)
{
    QTemporaryDir dir, own;
    const QString plc = QDir(dir.path()).filePath("plc.bin");
    put(plc, "a longer bank read before");
    ReadBackFiles files(own.path());
    ASSERT_TRUE(files.beginCopy(plc));
    EXPECT_TRUE(keep(files, "bank"));
    ASSERT_TRUE(files.end());
    EXPECT_EQ(contents(plc), "bank");
    EXPECT_TRUE(files.copy().isEmpty());
    const QString control = QDir(dir.path()).filePath("plc.ctl");
    ReadBackFiles::writeControl(control, 0);
    ReadBackFiles::writeControl(control, 1);
    EXPECT_EQ(contents(control), QByteArray(1, '\x01'));
}

TEST(ReadBackFiles, TheWorkingFileIsReadEditedInPlaceAndGivenBack)
{
    QTemporaryDir own;
    ReadBackFiles files(own.path());
    // Lower case up, anything else one more.
    const auto change = [](std::vector<uint8_t>& block) {
        for (uint8_t& b : block) b = uint8_t(b >= 'a' && b <= 'z' ? b - 32 : b + 1);
    };
    // None yet: nothing to read, nothing to change, and none made.
    EXPECT_FALSE(files.working());
    EXPECT_TRUE(files.editWorking(4, change));
    EXPECT_FALSE(files.working());

    ASSERT_TRUE(files.beginCopy());
    EXPECT_TRUE(keep(files, "abcdefgh"));
    ASSERT_TRUE(files.end());
    EXPECT_EQ(contents(QDir(own.path()).filePath("BankReadBack.brb")), "abcdefgh");
    EXPECT_TRUE(files.editWorking(4, change));
    EXPECT_EQ(files.working(), QByteArray("ABCDefgh"));
    // A block longer than the file is read with zeros past its end and written whole.
    EXPECT_TRUE(files.editWorking(10, change));
    EXPECT_EQ(files.working(), QByteArray("\x42\x43\x44\x45" "EFGH\x01\x01", 10));
}
