// The GSDML file name and the save step: folder, overwrite question, nothing outside the folder.
#include "descriptions/gsdml_file_name.h"
#include "descriptions/profinet_xml.h"
#include "tests/descriptions/gsdml_test_support.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace descriptions;
using testing_support::ScriptedUi;

namespace {

// One row of the name table: the product index picks the prefix, user is the typed text as UTF-8,
// and expected is the whole name with its extension.
struct NameCase {
    int product;
    const char* user;
    QDate date;
    const char* expected;
};

class GsdmlFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(GsdmlFileName, IsPrefixUserPartAndDate)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(composeGsdmlFileName(gsdmlFilePrefix(c.product), QString::fromUtf8(c.user), gsdmlDateSuffix(c.date)).toStdString(),
              c.expected);
}

const QDate k14Dec2026(2026, 12, 14);

// An empty or all-blank user part adds nothing. Other text gets an underscore in front unless it
// already begins with one: "_x" gives GX48805_x, while " _x " begins with a blank and so gets a
// second underscore. The date is written as year, month and day with leading zeros, so 7 March
// 2027 becomes 20270307.
INSTANTIATE_TEST_SUITE_P(Cases, GsdmlFileName, ::testing::Values(
    NameCase{4, "plant1", k14Dec2026, "GSDML-V2.31-Velmor-GX48805_plant1-20261214.xml"},
    NameCase{0, "", k14Dec2026, "GSDML-V2.31-Velmor-GX48811-20261214.xml"},
    NameCase{0, "   ", k14Dec2026, "GSDML-V2.31-Velmor-GX48811-20261214.xml"},
    NameCase{4, "_x", k14Dec2026, "GSDML-V2.31-Velmor-GX48805_x-20261214.xml"},
    NameCase{4, " _x ", k14Dec2026, "GSDML-V2.31-Velmor-GX48805_ _x -20261214.xml"},  // as typed, blanks kept
    NameCase{3004, "a", k14Dec2026, "GSDML-V2.31-Solvanta-SWQLT417_a-20261214.xml"},
    NameCase{25, "", QDate(2027, 3, 7), "GSDML-V2.31-Velmor-GX489K911-20270307.xml"},
    NameCase{36, "", QDate(2027, 3, 7), "GSDML-V2.31-Velmor-GX489K933-20270307.xml"},
    NameCase{15, "", QDate(2027, 3, 7), "GSDML-V2.25-Velmor--20270307.xml"}));  // no step: never shown

TEST(GsdmlFileName, OnlyWhatNoFileNameHoldsIsRefused)
{
    // Each of these holds a slash or a NUL character. The NUL is added as a QChar because a plain
    // C string would end at it.
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("/"), QString(QChar(u'\0')),
                               QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")})
        EXPECT_FALSE(gsdmlUserPartAllowed(bad)) << bad.toStdString();
    // Two dots without a slash are accepted, since they end up inside a longer name and cannot
    // stand for the parent folder.
    for (const char* good : {"plant1", "plant..1", "..", "x..y", "a\\b", "_a.b", " x ", "", "ä-1", "a:b*?"})
        EXPECT_TRUE(gsdmlUserPartAllowed(QString::fromUtf8(good))) << good;
}

// The save step on a project folder, with the save dialog and the questions answered by script.
struct SaveFixture : ::testing::Test {
    // ui is declared before state because state is constructed with it, and members are
    // initialised in declaration order.
    ScriptedUi ui;
    QTemporaryDir dir;
    state::AppState state{3004, ui};
    const QString name = QStringLiteral("GSDML-V2.31-Solvanta-SWQLT417_a-20261214.xml");

    SaveFixture()
    {
        state.Project_Path = dir.filePath(QStringLiteral("project"));
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
        // target lies beside the project folder, so a file found there shows that the chosen
        // folder was used and not the project path.
        QDir().mkpath(dir.filePath(QStringLiteral("target")));
    }
    QString target(const QString& file) const { return dir.filePath(QStringLiteral("target/") + file); }
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a comparison with "old" fails when the
        // file has vanished.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SaveFixture, WritesTheComposedNameIntoTheChosenFolder)
{
    ui.files.push_back(target(QStringLiteral("typed-other-name.xml")));  // the typed name is not used
    Save_PROFINET_XML(state, name);

    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].folder, state.Project_Path);
    EXPECT_EQ(ui.fileRequests[0].fileName, name);
    EXPECT_EQ(ui.fileRequests[0].filter, QStringLiteral("PROFINET XML (*.xml)|") + name);
    EXPECT_TRUE(ui.fileRequests[0].defaultExt.isEmpty());
    // The dialog's own prompt would concern the typed name, which is dropped. The overwrite
    // question has to concern the composed name, so it is asked separately after the dialog.
    EXPECT_FALSE(ui.fileRequests[0].overwritePrompt);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(read(target(name)).startsWith("\xEF\xBB\xBF<?xml"));
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("typed-other-name.xml"))));
}

TEST_F(SaveFixture, CancelInTheSaveDialogWritesNothing)
{
    Save_PROFINET_XML(state, name);  // no answer scripted: cancel
    EXPECT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("target"))).isEmpty());
    EXPECT_TRUE(QDir(state.Project_Path).isEmpty());
}

TEST_F(SaveFixture, AnExistingFileIsReplacedOnlyAfterYes)
{
    gsdml_test::writeText(target(name), "old");
    ui.files.push_back(target(name));
    ui.answers.push_back(platform::Answer::No);
    Save_PROFINET_XML(state, name);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].question);
    // The text is checked against both the language table and the literal, which ties entry 196 to
    // this wording.
    EXPECT_EQ(ui.shown[0].text, state.Lang_Strings[196]);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("File already exists! Do you want to overwrite the file?"));
    EXPECT_EQ(read(target(name)), "old");

    // Clearing drops the first round's records, so the count of one below belongs to the second
    // save alone.
    ui.clear();
    ui.files.push_back(target(name));
    ui.answers.push_back(platform::Answer::Yes);
    Save_PROFINET_XML(state, name);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(read(target(name)).startsWith("\xEF\xBB\xBF<?xml"));
}

TEST_F(SaveFixture, ANameWithAFolderPartIsRefusedBeforeAnyDialog)
{
    Save_PROFINET_XML(state, QStringLiteral("GSDML-V2.31-Solvanta-SWQLT417_../../x-20261214.xml"));
    EXPECT_TRUE(ui.fileRequests.empty());
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_EQ(ui.errors()[0], gsdmlFileNameRefused());
}

TEST_F(SaveFixture, AProjectFileThatCannotBeParsedShowsTheErrorAndLeavesTheOldFile)
{
    gsdml_test::writeText(state.files.FileName_ParGen, "<ParGen><broken></ParGen>");
    gsdml_test::writeText(target(name), "old");
    ui.files.push_back(target(name));
    // Even after Yes the old bytes must survive, so the project file has to be read before the
    // target is replaced.
    ui.answers.push_back(platform::Answer::Yes);
    Save_PROFINET_XML(state, name);
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].contains(QStringLiteral("ParGen.xml")));
    EXPECT_EQ(read(target(name)), "old");
}

TEST_F(SaveFixture, AStationNameTheSchemaRefusesShowsTheErrorAndWritesNoFile)
{
    // This project file is well formed; it is the value of the station name that gets refused, so
    // the error differs from the parse error above.
    gsdml_test::writeText(state.files.FileName_ParGen, "<ParGen><PROFINET_NAME_STA>line-.7</PROFINET_NAME_STA></ParGen>");
    ui.files.push_back(target(name));
    Save_PROFINET_XML(state, name);
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_EQ(ui.errors()[0], *gsdmlStationRefused(QStringLiteral("line-.7")));
    EXPECT_FALSE(QFile::exists(target(name)));
}

TEST_F(SaveFixture, AFolderThatIsGoneShowsTheErrorBox)
{
    // The folder in this answer was never created, so the save ends in one error box.
    ui.files.push_back(dir.filePath(QStringLiteral("no-such-folder/x.xml")));
    Save_PROFINET_XML(state, name);
    EXPECT_EQ(ui.errors().size(), 1);
}

} // namespace
