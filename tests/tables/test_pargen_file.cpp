/*
 * Checks how a parameter file gives integers with a default for each key, and how a file that does
 * not exist differs from one that cannot be read. The tests write what they need into a temporary
 * directory and load it from there.
 */
#include "tables/pargen_file.h"

#include "common/file.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ParGenFile, EachKeyOnItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    ASSERT_TRUE(common::writeFileAtomic(
        path, "<Par_Gen><PROFINET_NB_IN>$20</PROFINET_NB_IN><PROFINET_NB_OUT>x</PROFINET_NB_OUT></Par_Gen>"));
    const auto f = tables::ParGenFile::load(path);
    ASSERT_TRUE(f.ok());
    // $20 is hexadecimal, so 2 * 16 = 32. The x under the next key is no number: integer gives the
    // default 7, while text still returns x.
    EXPECT_EQ(f.integer("PROFINET_NB_IN", 1), 32);
    EXPECT_EQ(f.integer("PROFINET_NB_OUT", 7), 7);
    EXPECT_EQ(f.integer("Missing", 9), 9);
    EXPECT_EQ(f.text("PROFINET_NB_OUT"), QString("x"));
}

TEST(ParGenFile, MissingAndMalformed)
{
    QTemporaryDir dir;
    const auto missing = tables::ParGenFile::load(dir.filePath("none.xml"));
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.failed());
    EXPECT_EQ(missing.integer("A", 3), 3);
    const QString bad = dir.filePath("bad.xml");
    ASSERT_TRUE(common::writeFileAtomic(bad, "<Par_Gen><A>1</Par_Gen>"));
    EXPECT_TRUE(tables::ParGenFile::load(bad).failed());
    // A folder at the path cannot be read as XML, so loading it counts as a failure.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.xml")));
    EXPECT_TRUE(tables::ParGenFile::load(dir.filePath("folder.xml")).failed());
}

} // namespace
