// The save step every description writer shares: when it holds the project, when it settles again, and
// how a fault reaches the user.
#include "common/file.h"
#include "descriptions/eds_writer.h"
#include "descriptions/profinet_xml.h"
#include "descriptions/snmp_mib.h"
#include "descriptions/ui/profibus_gsd.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/set_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace descriptions;

namespace {

// Notes at every box and dialog whether another program could take the project folder then.
class ProbingUi : public testing_support::ScriptedUi {
public:
    // Set by Project's constructor, before a step can show a box; probe() reads it at each call.
    QString folder;
    // One entry per box or dialog, in the order shown; true means the probe got the exclusive lock
    // at that moment.
    std::vector<bool> free;
    // Runs inside saveFile only, so a test can change the outside world while the dialog is up.
    // Left empty, it is skipped.
    std::function<void()> inDialog;

    void message(platform::BoxIcon icon, const QString& text, const QString& title = {}) override
    {
        probe();
        ScriptedUi::message(icon, text, title);
    }
    platform::Answer ask(platform::BoxIcon icon, const QString& text, bool withCancel, const QString& title = {}) override
    {
        probe();
        return ScriptedUi::ask(icon, text, withCancel, title);
    }
    QString saveFile(const platform::FileDialogRequest& request) override
    {
        probe();
        // After the probe, so a lock taken by the hook is not counted as the step's own.
        if (inDialog) inDialog();
        return ScriptedUi::saveFile(request);
    }

private:
    // The lock object is a temporary: it ends with this statement, before the base class gives the
    // scripted answer.
    void probe() { free.push_back(testing_support::HeldByAnother(folder, LOCK_EX).held()); }
};

const QString kGsdmlName = QStringLiteral("GSDML-V2.31-Solvanta-SWQLT417_a-20261214.xml");

struct StepCase {
    const char* name;
    int product;
    void (*run)(state::AppState&);
    const char* chosen;   // the name answered in the save dialog
    QString written;      // the file the step writes for it
    // Picks the expected outcome when the project is locked during the dialog: true means an error
    // and no file, false means the file is written.
    bool readsAfterDialog;
};

const StepCase kSteps[] = {
    {"EDS", 8, Build_EDS_File, "a.eds", QStringLiteral("a.eds"), true},
    {"MIB", 30, Create_MIB_File, "a.mib", QStringLiteral("a.mib"), true},
    {"GSDML", 3004, [](state::AppState& s) { Save_PROFINET_XML(s, kGsdmlName); }, "typed.xml", kGsdmlName, true},
    {"GSD", 3, Create_GSD_File, "a", QStringLiteral("a.gsd"), false},
};

struct Project {
    // Only "project" and "out" are created. The tests use "gone/" as a folder that does not exist,
    // so do not add it here.
    explicit Project(const StepCase& c) : state(c.product, ui)
    {
        state.Project_Path = dir.filePath(QStringLiteral("project"));
        QDir().mkpath(state.Project_Path);
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        state.Set_Files();
        ui.folder = state.Project_Path;
        // The GSD step needs ParGen.xml; the others read it too.
        QFile f(state.files.FileName_ParGen);
        f.open(QIODevice::WriteOnly);
        f.write("<Parametri_Generali><PROFIBUS_SLAVE_NB_IN>8</PROFIBUS_SLAVE_NB_IN>"
                "<PROFINET_NAME_STA>station</PROFINET_NAME_STA></Parametri_Generali>");
    }
    QString out(const QString& file) const { return dir.filePath(QStringLiteral("out/") + file); }

    // Declaration order matters: state is built with a reference to ui, and the folder is removed
    // last.
    QTemporaryDir dir;
    ProbingUi ui;
    state::AppState state;
};

class DescriptionStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(DescriptionStep, EveryBoxAndDialogComesWithTheProjectFree)
{
    const StepCase& c = GetParam();
    Project p(c);
    QFile old(p.out(c.written));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    p.ui.files = {p.out(QLatin1String(c.chosen))};
    p.ui.answers = {platform::Answer::Yes};
    c.run(p.state);
    EXPECT_TRUE(p.ui.errors().isEmpty()) << p.ui.errors().join(u'\n').toStdString();
    // The old file holds 3 bytes, so a larger size shows that it was replaced.
    EXPECT_GT(QFileInfo(p.out(c.written)).size(), 3);

    p.ui.files = {p.dir.filePath(QStringLiteral("gone/")) + QLatin1String(c.chosen)};
    c.run(p.state);  // its error box
    EXPECT_EQ(p.ui.errors().size(), 1);
    // Two dialogs and the error box already make three; the check keeps the loop from passing on a
    // short list.
    ASSERT_GE(p.ui.free.size(), 3u);
    for (size_t i = 0; i < p.ui.free.size(); ++i) EXPECT_TRUE(p.ui.free[i]) << "box " << i;
}

TEST_P(DescriptionStep, AWriterThatReadsTheProjectSettlesAgainAfterTheDialog)
{
    const StepCase& c = GetParam();
    Project p(c);
    // The lock is kept until the run is over, so waiting longer could not help; 20 ms keeps the
    // test short.
    const testing_support::WaitAs wait({.bound = std::chrono::milliseconds(20)});
    // Lives outside the hook so that the lock outlasts the dialog and covers the rest of the step.
    std::optional<testing_support::HeldByAnother> other;
    p.ui.inDialog = [&] {
        other.emplace(p.state.Project_Path, LOCK_EX);
        EXPECT_TRUE(other->held());
    };
    p.ui.files = {p.out(QLatin1String(c.chosen))};
    c.run(p.state);
    other.reset();
    if (c.readsAfterDialog) {
        ASSERT_EQ(p.ui.errors().size(), 1);
        EXPECT_TRUE(p.ui.errors()[0].endsWith(QLatin1String("cannot be read: another program is writing it"))) << p.ui.errors()[0].toStdString();
        EXPECT_FALSE(QFile::exists(p.out(c.written)));
    } else {
        EXPECT_TRUE(p.ui.errors().isEmpty());
        EXPECT_TRUE(QFile::exists(p.out(c.written)));
    }
}

TEST_P(DescriptionStep, AFileThatCannotBeWrittenShowsTheFileLayersMessage)
{
    const StepCase& c = GetParam();
    Project p(c);
    const QString gone = p.dir.filePath(QStringLiteral("gone/"));
    QString expected;
    // The expected text comes from a direct call with the name the step writes, not the one
    // chosen: for GSDML that is kGsdmlName, not "typed.xml".
    ASSERT_FALSE(common::writeFileAtomic(gone + c.written, "x", &expected));
    p.ui.files = {gone + QLatin1String(c.chosen)};
    c.run(p.state);
    EXPECT_EQ(p.ui.errors(), QStringList{expected});
}

INSTANTIATE_TEST_SUITE_P(Writers, DescriptionStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

} // namespace
