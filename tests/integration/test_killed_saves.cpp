// A save the M-Bus editor did not finish, then "Update Device": the build reads the set the save
// committed, never ParGen.xml of one save with M_Bus.xml of another; nor does a build another program
// makes while the save goes on.
#include "compiler/build.h"
#include "editors/mbus/meter_bus.h"
#include "tests/compiler/project_fixture.h"
#include "tests/support/set_wait.h"

#include <chrono>
#include <gtest/gtest.h>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace {

using compiler_test::ProjectFixture;

struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

const QByteArray kParGen = compiler_test::parGen(
    "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE><PROFINET_NB_OUT>12</PROFINET_NB_OUT>"
    "<Meter_Baud>5</Meter_Baud><Meter_Par>2</Meter_Par><Meter_Req_Delay>100</Meter_Req_Delay>");
const QByteArray kNet =
    "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Primary=\"5\" Node_ID_Type=\"0\">"
    "<Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\" Scale=\"1\"/></Nodo></M-Bus_Network>";

// The project's M-Bus editor, shown, with a node added to the network the fixture wrote.
void showAndAddNode(ProjectFixture& p, editors::mbus::MeterBus& m)
{
    p.write("ParGen.xml", kParGen);
    p.write("M_Bus.xml", kNet);
    m.load();
    editors::mbus::NodeEntry node;
    node.node.description = "b";
    node.idPrimary = "9";
    ASSERT_TRUE(m.addNode(node, true));
}

// The editor adds a node and saves; `killAt` stops the save at that step.
void addNodeAndSave(ProjectFixture& p, int killAt = -1)
{
    editors::mbus::MeterBus m(p.state);
    showAndAddNode(p, m);
    int step = 0;
    m.setSaveStage([&](common::InPlaceStage) {
        if (step++ == killAt) throw Killed();
    });
    if (killAt < 0)
        ASSERT_TRUE(m.ok()) << p.ui.texts().join('\n').toStdString();
    else
        EXPECT_THROW(m.ok(), Killed);
}

TEST(KilledSaves, UpdateDeviceBuildsFromTheSetAKilledMBusSaveCommitted)
{
    ProjectFixture whole(10), killed(10);
    addNodeAndSave(whole);
    // Staged, committed, ParGen.xml placed: killed before M_Bus.xml.
    addNodeAndSave(killed, 2);
    const auto read = [](const ProjectFixture& p, const char* name) {
        QFile f(p.state.Project_Path + u'/' + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_EQ(read(killed, "ParGen.xml"), read(whole, "ParGen.xml"));
    ASSERT_EQ(read(killed, "M_Bus.xml"), kNet);
    // What the mixed files alone would build.
    const compiler::Banks mixed = compiler::Build_Banks(killed.state);

    ASSERT_TRUE(compiler::compileProject(killed.state)) << killed.ui.texts().join('\n').toStdString();
    ASSERT_TRUE(compiler::compileProject(whole.state));
    EXPECT_EQ(read(killed, "M_Bus.xml"), read(whole, "M_Bus.xml"));
    for (const QString& name : compiler::bankFileNames(10)) {
        EXPECT_EQ(killed.bank(name), whole.bank(name)) << name.toStdString();
        if (name == "bank.bin") {
            EXPECT_NE(killed.bank(name), mixed.find(name)->bytes);
        }
    }
}

// Another configurator builds the project while the M-Bus editor's OK saves it, starting at each step
// of the save: the build waits for the save and builds from the set it saved, every time.
TEST(TwoPrograms, ABuildBesideAnMBusOkBuildsFromTheSetItSaved)
{
    ProjectFixture p(10);
    testing_support::ScriptedUi otherUi;
    state::AppState other(10, otherUi);
    other.Project_Path = p.state.Project_Path;
    other.Set_Files();
    const struct {
        const char* name;
        common::InPlaceStage at;  // its first time
    } starts[] = {{"staged", common::InPlaceStage::Staged},
                  {"committed", common::InPlaceStage::Committed},
                  {"ParGen.xml placed", common::InPlaceStage::Placed}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        editors::mbus::MeterBus m(p.state);
        showAndAddNode(p, m);
        if (HasFatalFailure()) return;
        std::counting_semaphore<8> go{0}, moved{0};
        const testing_support::WaitAs wait({.bound = std::chrono::seconds(30), .waiting = [&](const QString&) { moved.release(); }});
        bool built = false;
        std::thread build([&] {
            go.acquire();
            built = compiler::compileProject(other);
            moved.release();
        });
        bool started = false;
        m.setSaveStage([&](common::InPlaceStage s) {
            if (s != start.at || std::exchange(started, true)) return;
            go.release();
            moved.acquire();
        });
        EXPECT_TRUE(m.ok()) << p.ui.texts().join('\n').toStdString();
        if (!started) go.release();
        build.join();
        EXPECT_TRUE(built) << otherUi.texts().join('\n').toStdString();
        const compiler::Banks saved = compiler::Build_Banks(p.state);
        for (const compiler::BankFile& f : saved.files) EXPECT_EQ(p.bank(f.name), f.bytes) << f.name.toStdString();
    }
}

} // namespace
