/*
 * Exercises creating, listing, searching, opening and reopening projects on a real folder tree in
 * a temporary directory. The fixture gives every test its own application state, points it at that
 * directory and makes the projects folder, so nothing carries over between tests. Each test calls
 * the shell functions and then compares what the state now holds with what is on disk, where the
 * test touches it. Creation reports 0 for success or a text number for a refusal.
 */
#include "common/file.h"
#include "shell/projects.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The state is built from the ui, so ui has to stay declared before it. Destruction runs the other
// way round, and the folder goes last.
struct ProjectsTest : ::testing::Test {
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state{3004, ui};

    void SetUp() override
    {
        // Projects_Folder lies under the exe folder, so it may be read only after this call.
        state.setExeFolder(dir.path());
        QDir().mkpath(state.Projects_Folder);
    }
    // Files and hidden entries are listed too, so a stray leftover of any kind breaks a comparison
    // with the expected names.
    QStringList projectFolders() const { return QDir(state.Projects_Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

TEST_F(ProjectsTest, CreateMakesFolderAndBinAndOpensIt)
{
    EXPECT_EQ(shell::createProject(state, "Plant 1"), 0);
    const QString path = state.Projects_Folder + "/Plant 1";
    EXPECT_TRUE(QFileInfo(path + "/bin").isDir());
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bin"});  // no project file yet
    EXPECT_EQ(state.Project_Name, "Plant 1");
    EXPECT_EQ(state.Project_Path, path);
    // Opening fills in the file names at once, although the files themselves do not exist yet.
    EXPECT_EQ(state.files.FileName_ParGen, path + "/ParGen.xml");
    EXPECT_EQ(state.files.FileName_ModbusM_SetAccess, path + "/ModbusM_SetAccess.xml");
}

TEST_F(ProjectsTest, NameKeepsItsBlanks)
{
    EXPECT_EQ(shell::createProject(state, " A "), 0);
    EXPECT_TRUE(QFileInfo(state.Projects_Folder + "/ A ").isDir());
    EXPECT_EQ(state.Project_Name, " A ");
}

TEST_F(ProjectsTest, NameErrors)
{
    ASSERT_EQ(shell::createProject(state, "Old"), 0);
    // A successful creation leaves the project open. Without clearing it here, the empty-path
    // check in the loop would fail on the first case.
    state.Project_Name.clear();
    state.Project_Path.clear();
    struct Case {
        QString name;
        // The expected return value, which is also the index in Lang_Strings of the message shown
        // to the user.
        int slot;
    };
    // Empty gives 45, a name already taken gives 44, and the rest give 43: both kinds of slash,
    // the two dot names, and the control characters 9 and 0x7f.
    const Case cases[] = {
        {"", 45},
        {"Old", 44},
        {"a/b", 43},
        {"../Escape", 43},
        {"..", 43},
        {".", 43},
        {"a\\b", 43},
        {QString("bad") + QChar(9), 43},
        {QString("bad") + QChar(0x7f), 43},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::createProject(state, c.name), c.slot) << c.name.toStdString();
        EXPECT_TRUE(state.Project_Path.isEmpty());
    }
    EXPECT_EQ(projectFolders(), QStringList{"Old"});  // nothing else created, inside or outside PROJECTS
    // "../Escape" would land beside PROJECTS, where the listing above could not see it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"PROJECTS"});
}

TEST_F(ProjectsTest, FolderThatCannotBeCreatedIsText43)
{
    QDir(state.Projects_Folder).removeRecursively();  // one level only: a missing PROJECTS is not made
    EXPECT_EQ(shell::createProject(state, "P"), 43);
    EXPECT_FALSE(QFileInfo(state.Projects_Folder).exists());
}

TEST_F(ProjectsTest, ListSkipsFilesAndHiddenFolders)
{
    QDir p(state.Projects_Folder);
    p.mkdir("Other");
    p.mkdir("demo");
    p.mkdir(".hidden");
    QFile f(p.filePath("file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Other" comes before "demo" because the order is by character code, capitals first, not
    // alphabetical regardless of case.
    EXPECT_EQ(shell::existingProjects(state.Projects_Folder), (QStringList{"Other", "demo"}));
    EXPECT_TRUE(shell::existingProjects(dir.filePath("missing")).isEmpty());
}

TEST_F(ProjectsTest, SearchIgnoresCaseOfAToZ)
{
    const QStringList names{"Other", "demo"};
    // The result is a zero-based index into the list, here 1 for "demo", or -1 when nothing
    // matches.
    EXPECT_EQ(shell::searchProject(names, "Demo"), 1);
    EXPECT_EQ(shell::searchProject(names, "none"), -1);
    EXPECT_EQ(shell::searchProject({}, ""), -1);
}

TEST_F(ProjectsTest, CurrentNameComesFromThePath)
{
    EXPECT_EQ(shell::currentProjectName(state), "");
    // No folder named Demo exists here. Opening sets the state without needing one.
    shell::openProject(state, "Demo");
    EXPECT_EQ(shell::currentProjectName(state), "Demo");
}

TEST_F(ProjectsTest, OpenEmptyNameClosesTheProject)
{
    shell::openProject(state, "Demo");
    EXPECT_EQ(state.Project_Path, state.Projects_Folder + "/Demo");
    // An empty name must clear the path rather than leave the projects folder itself as the open
    // project.
    shell::openProject(state, "");
    EXPECT_TRUE(state.Project_Path.isEmpty());
    EXPECT_TRUE(state.files.FileName_ParGen.isEmpty());
}

TEST_F(ProjectsTest, ReopenOnlyWhenTheFolderExists)
{
    QDir(state.Projects_Folder).mkdir("Kept");
    // reopenLastProject takes the name from the state, so it is set by hand before the call.
    state.Project_Name = "Kept";
    shell::reopenLastProject(state);
    EXPECT_EQ(state.Project_Path, state.Projects_Folder + "/Kept");

    // Project_Path still points at Kept from the step above, so the empty results show that a
    // failed reopen clears both fields.
    state.Project_Name = "Deleted";
    shell::reopenLastProject(state);
    EXPECT_EQ(state.Project_Name, "");
    EXPECT_EQ(state.Project_Path, "");
}

// Sets that killed saves committed, in the project folder and in bin/, are in place before anything
// of the project is read.
TEST_F(ProjectsTest, OpeningFinishesTheSetsKilledSavesCommitted)
{
    // Thrown from the stage callback to break off the save at a chosen point, as the death of the
    // process would.
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    const QString path = state.Projects_Folder + "/Kept";
    ASSERT_TRUE(QDir().mkpath(path + "/bin"));
    const auto killedAfterCommit = [](const QString& folder, const std::vector<common::NamedBytes>& files) {
        // EXPECT_THROW also proves that the Committed stage was reached. Without it a save that
        // simply ran to its end would pass unnoticed.
        EXPECT_THROW(common::replaceFilesInPlace(folder, files, nullptr,
                                                 [](common::InPlaceStage s) {
                                                     if (s == common::InPlaceStage::Committed) throw Killed();
                                                 }),
                     Killed);
    };
    killedAfterCommit(path, {{"ParGen.xml", "p"}, {"M_Bus.xml", "m"}});
    killedAfterCommit(path + "/bin", {{"bank.bin", "b0"}, {"bank1.bin", "b1"}});
    state.Project_Name = "Kept";
    shell::reopenLastProject(state);
    // An unreadable file gives empty bytes, which shows as a gap in the joined text below.
    const auto read = [&](const QString& name) {
        QFile f(path + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read("ParGen.xml") + read("M_Bus.xml") + read("bin/bank.bin") + read("bin/bank1.bin"), "pmb0b1");
    // The three entries are the two XML files and bin. Hidden entries are counted, so any remains
    // of the interrupted save would raise the number.
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(QDir(path + "/bin").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(ProjectsTest, ReopenRefusesANameOutsideProjects)
{
    // The folder really exists, so the refusal must come from the name and not from a missing
    // target.
    QDir(dir.path()).mkdir("outside");
    state.Project_Name = "../outside";
    shell::reopenLastProject(state);
    EXPECT_EQ(state.Project_Path, "");
    state.Project_Name = "..";
    shell::reopenLastProject(state);
    EXPECT_EQ(state.Project_Path, "");
}

TEST_F(ProjectsTest, LabelsFollowTheOpenProject)
{
    // With no project open both lines are language texts. With one open, the second line is the
    // project's name.
    shell::ProjectLabels none = shell::projectLabels(state);
    EXPECT_EQ(none.line1, state.Lang_Strings[9]);
    EXPECT_EQ(none.line2, state.Lang_Strings[10]);
    shell::openProject(state, "Demo");
    shell::ProjectLabels open = shell::projectLabels(state);
    EXPECT_EQ(open.line1, state.Lang_Strings[11]);
    EXPECT_EQ(open.line2, "Demo");
}

} // namespace
