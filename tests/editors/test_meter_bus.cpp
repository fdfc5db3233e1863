#include "editors/mbus/meter_bus.h"
#include "shell/projects.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/set_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

using namespace editors::mbus;
using editors_testing::Project;
using platform::Answer;

namespace {
const QByteArray kNet =
    "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Primary=\"5\" Node_ID_Type=\"0\">"
    "<Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\" Scale=\"1\"/></Nodo>"
    "<Nodo Descrizione=\"b\" ID_Secondary=\"7\" Node_ID_Type=\"1\"/></M-Bus_Network>";

NodeEntry primaryNode(const char* id, const char* desc = "n")
{
    NodeEntry e;
    e.node.description = QString::fromLatin1(desc);
    e.idPrimary = QString::fromLatin1(id);
    return e;
}

NodeEntry secondaryNode(const char* id)
{
    NodeEntry e = primaryNode("1");
    e.node.idType = 1;
    e.idSecondary = QString::fromLatin1(id);
    return e;
}

struct Fixture {
    explicit Fixture(int product = 10, const QByteArray& net = kNet, const QByteArray& parGen = {}) : p(product), m(p.state)
    {
        if (!net.isEmpty()) p.write(p.state.files.FileName_M_Bus, net);
        if (!parGen.isEmpty()) p.write(p.state.files.FileName_ParGen, "<Parametri_Generali>" + parGen + "</Parametri_Generali>");
        m.load();
    }
    Project p;
    MeterBus m;
};
} // namespace

TEST(MeterBus, NodeChecks)
{
    Fixture f;
    const struct {
        NodeEntry e;
        int message;  // 0: accepted
    } cases[] = {
        {primaryNode("256"), 787},
        {primaryNode("x"), 787},
        {secondaryNode("100000000"), 788},
        {primaryNode("7"), 789},    // secondary 7 is taken: types are not told apart here
        {secondaryNode("5"), 789},
        {primaryNode("0"), 0},
    };
    for (const auto& c : cases) {
        f.p.ui.clear();
        EXPECT_EQ(f.m.addNode(c.e, true), c.message == 0);
        if (c.message) {
            EXPECT_EQ(f.p.ui.errors(), QStringList{f.p.state.Lang_Strings.text(c.message)});
        }
    }
    EXPECT_EQ(f.m.network().nodes.size(), 3u);
    f.m.select(0);
    EXPECT_TRUE(f.m.addNode(primaryNode("5", "renamed"), false));  // its own address is no clash
    EXPECT_EQ(f.m.network().nodes[0].description, "renamed");
    EXPECT_EQ(f.m.network().nodes[0].vars.size(), 1u);  // modifying keeps the variables
    f.m.select(0, 0);
    EXPECT_FALSE(f.m.addNode(primaryNode("5"), true));  // with a variable selected the parent counts
}

TEST(MeterBus, VariableChecks)
{
    Fixture f;
    f.m.select(1);
    const struct {
        const char* storage;
        const char* tariff;
        int dim;
        const char* length;
        const char* position;
        int message;
    } cases[] = {
        {"4294967296", "0", 0, "0", "1", 783},
        {"0", "1048576", 0, "0", "1", 784},
        {"0", "0", 7, "192", "1", 785},
        {"0", "0", 0, "192", "1", 0},  // length only for variable length
        {"0", "0", 0, "0", "0", 786},
        {"4294967295", "$FFFFF", 7, "191", "100", 0},
    };
    for (const auto& c : cases) {
        f.p.ui.clear();
        VariableEntry e;
        e.var.dimension = c.dim;
        e.storageNumber = c.storage;
        e.tariff = c.tariff;
        e.length = c.length;
        e.position = c.position;
        EXPECT_EQ(f.m.addVariable(e, true), c.message == 0) << c.storage;
        if (c.message) {
            EXPECT_EQ(f.p.ui.errors(), QStringList{f.p.state.Lang_Strings.text(c.message)});
        }
    }
    ASSERT_EQ(f.m.network().nodes[1].vars.size(), 2u);
    EXPECT_EQ(f.m.network().nodes[1].vars[1].storageNumber, 0xFFFFFFFFu);
    EXPECT_EQ(f.m.network().nodes[1].vars[1].tariff, 0xFFFFF);
}

TEST(MeterBus, CopyPasteAndDelete)
{
    Fixture f;
    f.m.copyVariable();
    f.m.pasteVariable();
    f.m.copyNode();
    EXPECT_EQ(f.p.ui.errors(), (QStringList{f.p.state.Lang_Strings.text(794), f.p.state.Lang_Strings.text(796), f.p.state.Lang_Strings.text(795)}));
    f.m.select(0, 0);
    f.m.copyVariable();
    f.m.select(1);
    f.m.pasteVariable();
    EXPECT_EQ(f.m.network().nodes[1].vars.size(), 1u);
    f.m.select(0);
    f.m.copyNode();
    // secondary 7 is taken by a secondary node; primary 7 is free
    f.p.ui.clear();
    EXPECT_FALSE(f.m.newNodeIdOk("1", "7", true));
    EXPECT_EQ(f.p.ui.errors(), QStringList{f.p.state.Lang_Strings.text(789)});
    EXPECT_TRUE(f.m.newNodeIdOk("7", "1", false));
    EXPECT_FALSE(f.m.newNodeIdOk("300", "1", false));
    f.m.pasteNode(7, 1, false);
    ASSERT_EQ(f.m.network().nodes.size(), 3u);
    EXPECT_EQ(f.m.network().nodes[2].idPrimary, 7);
    EXPECT_EQ(f.m.network().nodes[2].vars.size(), 1u);

    f.m.select(2);
    f.p.ui.answers = {Answer::No, Answer::Yes};
    f.m.deleteItems();
    EXPECT_EQ(f.m.network().nodes.size(), 3u);
    f.m.select(2);
    f.m.deleteItems();
    EXPECT_EQ(f.m.network().nodes.size(), 2u);

    Fixture empty(10, "<M-Bus_Network/>");
    empty.p.ui.answers = {Answer::Yes};
    empty.m.deleteItems();
    EXPECT_FALSE(empty.m.changed());
}

TEST(MeterBus, ByteBudget)
{
    // one node, Dim 7 of `len` bytes
    const auto net = [](int len) {
        return QByteArray("<M-Bus_Network><Nodo Descrizione=\"a\"><Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\""
                          " Dim=\"7\" Length=\"") + QByteArray::number(len) + "\"/></Nodo></M-Bus_Network>";
    };
    {
        Fixture f(21, net(1025));
        EXPECT_FALSE(f.m.ok());
        EXPECT_EQ(f.p.ui.errors(), QStringList{f.p.state.Lang_Strings.text(936) + "1024"});
    }
    {
        Fixture f(21, net(1024));
        EXPECT_TRUE(f.m.ok());
    }
    const QByteArray autoCalc = "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE><PROFINET_NB_OUT>12</PROFINET_NB_OUT>";
    {
        Fixture f(10, net(1440), autoCalc);
        EXPECT_FALSE(f.m.ok());
        EXPECT_EQ(f.p.ui.errors(), QStringList{f.p.state.Lang_Strings.text(809)});  // names 1440, refuses from 1440
        EXPECT_TRUE(Project::read(f.p.state.files.FileName_ParGen).contains("<PROFINET_NB_OUT>12<"));
    }
    {
        Fixture f(10, net(1439), autoCalc);
        EXPECT_TRUE(f.m.ok());
        EXPECT_TRUE(Project::read(f.p.state.files.FileName_ParGen).contains("<PROFINET_NB_OUT>1439</PROFINET_NB_OUT>"));
        EXPECT_TRUE(Project::read(f.p.state.files.FileName_M_Bus).startsWith("<M-Bus_Network><Nodo Enable_Node=\"1\""));
    }
    {
        Fixture f(10, net(20), "<PROFINET_NB_OUT>10</PROFINET_NB_OUT>");
        EXPECT_TRUE(f.m.ok());  // a warning only
        ASSERT_EQ(f.p.ui.shown.size(), 1u);
        EXPECT_EQ(f.p.ui.shown[0].icon, platform::BoxIcon::Warning);
    }
}

// After a load that stopped, OK asks as the table editors do; only Yes saves the nodes read.
TEST(MeterBus, OkAfterABadFileAsksFirst)
{
    const QByteArray bad = "<M-Bus_Network><Nodo Descrizione=\"a\"/><Nodo/></M-Bus_Network>";
    Fixture f(10, bad);
    EXPECT_EQ(f.p.ui.errors().size(), 1);
    EXPECT_EQ(f.m.network().nodes.size(), 1u);
    f.p.ui.clear();
    EXPECT_FALSE(f.m.ok());  // answered No
    ASSERT_EQ(f.p.ui.shown.size(), 1u);
    EXPECT_TRUE(f.p.ui.shown[0].question);
    EXPECT_EQ(Project::read(f.p.state.files.FileName_M_Bus), bad);
    f.p.ui.answers = {Answer::Yes};
    EXPECT_TRUE(f.m.ok());
    EXPECT_EQ(Project::read(f.p.state.files.FileName_M_Bus).count("<Nodo "), 1);
}

// The chosen file replaces M_Bus.xml as it stands, whatever it holds; the reload shows what it makes.
TEST(MeterBus, ImportReplacesWithoutLookingThenReloads)
{
    Fixture f;
    const QString other = f.p.file("other.xml");
    const QByteArray notANetwork = "<Parametri_Generali><PROFINET_NB_OUT>5</PROFINET_NB_OUT></Parametri_Generali>";
    f.p.write(other, notANetwork);
    f.m.importNetwork();  // the dialog cancelled
    f.p.ui.files = {other};
    f.p.ui.answers = {Answer::No};
    f.m.importNetwork();
    EXPECT_EQ(f.p.ui.shown.back().text, f.p.state.Lang_Strings.text(799));
    EXPECT_EQ(Project::read(f.p.state.files.FileName_M_Bus), kNet);
    EXPECT_EQ(f.m.network().nodes.size(), 2u);

    f.p.ui.clear();
    f.p.ui.files = {other};
    f.p.ui.answers = {Answer::Yes};
    f.m.importNetwork();
    EXPECT_EQ(Project::read(f.p.state.files.FileName_M_Bus), notANetwork);
    EXPECT_EQ(f.p.ui.errors().size(), 1) << "the node has no description";
    EXPECT_TRUE(f.m.network().nodes.empty());
    EXPECT_TRUE(f.m.loadFailed());

    Fixture none(10, {});
    none.p.write(other, kNet);
    none.p.ui.files = {other};
    none.m.importNetwork();  // no file to replace: nothing asked
    EXPECT_TRUE(none.p.ui.shown.empty());
    EXPECT_EQ(none.m.network().nodes.size(), 2u);
}

// A node's text shows its address as loaded, or the selected ID field as typed.
TEST(MeterBus, TreeTextsShowTheAddressAsLoadedOrTyped)
{
    Fixture f;
    EXPECT_EQ(f.m.nodeText(0), "ID 5 - a");
    EXPECT_EQ(f.m.nodeText(1), "ID 7 - b");
    NodeEntry secondary = secondaryNode("$0C");
    secondary.idPrimary = "0x10";  // stored, not shown
    ASSERT_TRUE(f.m.addNode(primaryNode("0x10", "c"), true));
    ASSERT_TRUE(f.m.addNode(secondary, true));
    EXPECT_EQ(f.m.nodeText(2), "ID 0x10 - c");
    EXPECT_EQ(f.m.nodeText(3), "ID $0C - n");
    f.m.select(0);
    ASSERT_TRUE(f.m.addNode(primaryNode(" 5", "renamed"), false));
    EXPECT_EQ(f.m.nodeText(0), "ID  5 - renamed");
    f.m.copyNode();
    f.m.pasteNode(9, 1, false);
    EXPECT_EQ(f.m.nodeText(4), "ID 9 - renamed");
    f.m.select(0);
    f.p.ui.answers = {Answer::Yes};
    f.m.deleteItems();
    EXPECT_EQ(f.m.nodeText(1), "ID 0x10 - c");
}

TEST(MeterBus, CancelAsksAfterChanges)
{
    Fixture f;
    EXPECT_TRUE(f.m.mayClose());
    EXPECT_TRUE(f.m.addNode(primaryNode("9"), true));
    f.p.ui.answers = {Answer::No};
    EXPECT_FALSE(f.m.mayClose());
    EXPECT_EQ(f.p.ui.shown.back().text, f.p.state.Lang_Strings.text(798));
}

TEST(MeterBus, ExportMap)
{
    const struct {
        const char* name;
        QByteArray net, map;
        int count;  // the count ends where the map does
    } cases[] = {
        {"positions",
         "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Secondary=\"12\" Node_ID_Type=\"1\" Node_State=\"1\" Ident_Num=\"1\" Var_List_Type=\"1\">"
         "<Variabile Enable=\"1\" Desc=\"t\" Type=\"20\" Fun_Field=\"0\" Dim=\"2\" TP_Mod_Regs=\"1\" Scale=\"1\"/>"
         "<Variabile Enable=\"1\" Desc=\"r\" Type=\"1\" Fun_Field=\"0\" Dim=\"3\" TP_Mod_Regs=\"1\"/>"
         "<Variabile Enable=\"0\" Desc=\"off\" Type=\"1\" Fun_Field=\"0\" Dim=\"3\"/></Nodo>"
         // no enabled variable: the image leaves the node out, its state and number with it
         "<Nodo Descrizione=\"b\" ID_Primary=\"3\" Node_State=\"1\" Ident_Num=\"1\">"
         "<Variabile Enable=\"0\" Desc=\"x\" Type=\"1\" Fun_Field=\"0\" Dim=\"0\"/></Nodo></M-Bus_Network>",
         // state 0 (1), ident 1 (4), time point 5 (6), its scale 11 (1), the 64-bit value 12 (8)
         "ID Node; Node Description; Variable Description; Position; Length;\r\n"
         "12; a; Node State; 0; 1;\r\n"
         "12; a; Identification Number; 1; 4;\r\n"
         "12; a; t; 5; 6;\r\n"
         "12; a; Scale - t; 11; 1;\r\n"
         "12; a; r; 12; 8;\r\n",
         20},
        {"the user's texts as they stand",
         "<M-Bus_Network><Nodo Descrizione=\"Boiler 2%1\" ID_Primary=\"5\" Node_State=\"1\">"
         "<Variabile Enable=\"1\" Desc=\"Valve 3\" Type=\"1\" Fun_Field=\"0\" Dim=\"0\"/>"
         "<Variabile Enable=\"1\" Desc=\"Flow\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\"/></Nodo>"
         "<Nodo Descrizione=\"Pump\" ID_Primary=\"6\">"
         "<Variabile Enable=\"1\" Desc=\"Power %2\" Type=\"1\" Fun_Field=\"0\" Dim=\"1\" Scale=\"1\"/></Nodo></M-Bus_Network>",
         // state 0 (1), 8 bits 1 (1), 32 bits 2 (4), 16 bits 6 (2), its scale 8 (1)
         "ID Node; Node Description; Variable Description; Position; Length;\r\n"
         "5; Boiler 2%1; Node State; 0; 1;\r\n"
         "5; Boiler 2%1; Valve 3; 1; 1;\r\n"
         "5; Boiler 2%1; Flow; 2; 4;\r\n"
         "6; Pump; Power %2; 6; 2;\r\n"
         "6; Pump; Scale - Power %2; 8; 1;\r\n",
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(10, c.net);
        f.p.ui.files = {f.p.file("map")};
        f.m.exportMap();
        EXPECT_EQ(Project::read(f.p.file("map.csv")), c.map);
        EXPECT_EQ(f.m.Calcola_Byte_Usati(), c.count);
        // An existing file is replaced without a question.
        f.p.write(f.p.file("old.CSV"), "replaced");
        f.p.ui.clear();
        f.p.ui.files = {f.p.file("old.CSV")};
        f.m.exportMap();
        EXPECT_TRUE(f.p.ui.shown.empty());
        EXPECT_EQ(Project::read(f.p.file("old.CSV")), c.map);
    }
}

namespace {
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};
} // namespace

// OK replaces ParGen.xml and M_Bus.xml in the project folder and nothing else: a kill at any step keeps
// one whole set, bin/ and the neighbouring projects named like staging folders, and the next save
// leaves nothing of the killed one behind.
TEST(MeterBus, SaveKilledAtAnyStepLosesNothing)
{
    // The replacement's steps in order: staged, committed, first file placed, second file placed.
    for (int killAt = 0; killAt < 4; ++killAt) {
        SCOPED_TRACE(killAt);
        Project p(10);
        const QString projects = p.file("PROJECTS");
        const QString a = projects + "/A";
        for (const QString& folder : {a + "/bin", a + ".new", a + ".aside"}) ASSERT_TRUE(QDir().mkpath(folder));
        p.write(a + "/bin/image.bin", "image");
        p.write(a + ".new/M_Bus.xml", "project A.new");
        p.write(a + ".aside/ParGen.xml", "project A.aside");
        p.state.Project_Path = a;
        p.state.Set_Files();
        p.write(p.state.files.FileName_M_Bus, kNet);
        p.write(p.state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE>"
                                               "<PROFINET_NB_OUT>12</PROFINET_NB_OUT></Parametri_Generali>");
        const auto expectKept = [&] {
            EXPECT_EQ(Project::read(a + "/bin/image.bin"), "image");
            EXPECT_EQ(Project::read(a + ".new/M_Bus.xml"), "project A.new");
            EXPECT_EQ(Project::read(a + ".aside/ParGen.xml"), "project A.aside");
            EXPECT_EQ(shell::existingProjects(projects), (QStringList{"A", "A.aside", "A.new"}));
        };
        {
            MeterBus m(p.state);
            m.load();
            ASSERT_TRUE(m.addNode(primaryNode("9"), true));
            int step = 0;
            m.setSaveStage([&](common::InPlaceStage) {
                if (step++ == killAt) throw Killed();
            });
            EXPECT_THROW(m.ok(), Killed);
        }
        expectKept();
        // Opening the editor again finds one whole set: the old before the commit, the new after it.
        const bool saved = killAt > 0;
        MeterBus m(p.state);
        m.load();
        EXPECT_EQ(m.network().nodes.size(), saved ? 3u : 2u);
        EXPECT_TRUE(Project::read(p.state.files.FileName_ParGen).contains(saved ? "<PROFINET_NB_OUT>5<" : "<PROFINET_NB_OUT>12<"));
        ASSERT_TRUE(m.addNode(primaryNode("10"), true));
        ASSERT_TRUE(m.ok());
        expectKept();
        EXPECT_EQ(QDir(a).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"bin", "M_Bus.xml", "ParGen.xml"}));
    }
}

// An OK that cannot put the set in place after its commit says so and saves nothing: the next show finds
// the network as it was, never the one reported as not saved.
TEST(MeterBus, AnOkReportedAsFailedIsNotSavedLater)
{
    Fixture f(10, kNet, "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE><PROFINET_NB_OUT>12</PROFINET_NB_OUT>");
    const QString parGen = f.p.state.files.FileName_ParGen;
    ASSERT_TRUE(f.m.addNode(primaryNode("9"), true));
    // Root renames in any folder: a folder in ParGen.xml's place stands for the folder made read-only.
    f.m.setSaveStage([&](common::InPlaceStage s) {
        if (s != common::InPlaceStage::Committed) return;
        ASSERT_TRUE(QFile::rename(parGen, parGen + ".aside"));
        ASSERT_TRUE(QDir().mkdir(parGen));
    });
    EXPECT_FALSE(f.m.ok());
    EXPECT_EQ(f.p.ui.errors(), QStringList{parGen + " cannot be replaced: Is a directory"});
    ASSERT_TRUE(QDir().rmdir(parGen));
    ASSERT_TRUE(QFile::rename(parGen + ".aside", parGen));
    MeterBus again(f.p.state);
    again.load();
    EXPECT_EQ(again.network().nodes.size(), 2u);
    EXPECT_TRUE(Project::read(parGen).contains("<PROFINET_NB_OUT>12<"));
}

// OK with automatic counting: a missing ParGen.xml skips the count and M_Bus.xml is saved; anything
// else that is no file in its place is refused as the table editors refuse a folder in place of their
// file, and nothing is written.
TEST(MeterBus, OkWithAParGenThatIsNoFileWritesNothing)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> put;  // in ParGen.xml's place
        const char* reason;                       // none: M_Bus.xml saved alone
    } cases[] = {
        {"missing", [](const QString&) {}, nullptr},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, "Is a directory"},
        {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "something else is in its place"},
        {"a link loop", [](const QString& p) { ASSERT_TRUE(QFile::link(QFileInfo(p).fileName(), p)); },
         "Too many levels of symbolic links"},
        {"a dangling link", [](const QString& p) { ASSERT_TRUE(QFile::link("gone.xml", p)); }, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(10, kNet, "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE>");
        const QString parGen = f.p.state.files.FileName_ParGen, network = f.p.state.files.FileName_M_Bus;
        ASSERT_TRUE(f.m.autoCalc());
        ASSERT_TRUE(f.m.addNode(primaryNode("9"), true));
        ASSERT_TRUE(QFile::remove(parGen));
        c.put(parGen);
        EXPECT_EQ(f.m.ok(), !c.reason);
        EXPECT_EQ(f.p.ui.errors(), c.reason ? QStringList{parGen + " cannot be written: " + c.reason} : QStringList{});
        EXPECT_EQ(Project::read(network).count("<Nodo "), c.reason ? 2 : 3);
        const QStringList left = QDir(f.p.state.Project_Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, c.reason ? (QStringList{"M_Bus.xml", "ParGen.xml"}) : QStringList{"M_Bus.xml"});
    }
}

// An OK whose M_Bus.xml could not be placed once ParGen.xml was: the editor shown again says so with
// the user's file and the system's reason, shows no node and saves nothing; once the file can be
// placed, the next show finds the whole new set.
TEST(MeterBus, ASetNotCompletedIsNeitherShownNorSaved)
{
    Fixture f(10, kNet, "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE><PROFINET_NB_OUT>12</PROFINET_NB_OUT>");
    const QString parGen = f.p.state.files.FileName_ParGen, network = f.p.state.files.FileName_M_Bus;
    const QString unplaced = network + " cannot be replaced: Is a directory";
    ASSERT_TRUE(f.m.addNode(primaryNode("9"), true));
    // A folder in M_Bus.xml's place stops its rename once the set is committed, for root too.
    f.m.setSaveStage([&](common::InPlaceStage s) {
        if (s != common::InPlaceStage::Committed) return;
        ASSERT_TRUE(QFile::rename(network, network + ".aside"));
        ASSERT_TRUE(QDir().mkdir(network));
    });
    EXPECT_FALSE(f.m.ok());
    EXPECT_EQ(f.p.ui.errors(), QStringList{unplaced});
    f.p.ui.clear();
    MeterBus again(f.p.state);
    again.load();
    EXPECT_TRUE(again.network().nodes.empty());
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(f.p.ui.errors(), (QStringList{unplaced, unplaced}));
    EXPECT_TRUE(QFileInfo(network).isDir());
    ASSERT_TRUE(QDir().rmdir(network));
    ASSERT_TRUE(QFile::rename(network + ".aside", network));
    f.p.ui.clear();
    again.load();
    EXPECT_TRUE(f.p.ui.shown.empty());
    EXPECT_EQ(again.network().nodes.size(), 3u);
    EXPECT_TRUE(Project::read(parGen).contains("<PROFINET_NB_OUT>"));
    EXPECT_FALSE(Project::read(parGen).contains("<PROFINET_NB_OUT>12<"));
}

// Beside another program that holds the project longer than the wait: an OK while a build reads it is
// refused, naming ParGen.xml, writes nothing and leaves the editor open; a load while another editor
// saves reads nothing and says so, and its OK then saves nothing.
TEST(MeterBus, BesideAnotherProgramsHoldNothingIsMixed)
{
    const testing_support::WaitAs wait({.bound = std::chrono::milliseconds(20)});
    Fixture f(10, kNet, "<PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE><PROFINET_NB_OUT>12</PROFINET_NB_OUT>");
    const QString project = f.p.state.Project_Path, parGen = f.p.state.files.FileName_ParGen;
    const QString network = f.p.state.files.FileName_M_Bus;
    const QByteArray parGenBefore = Project::read(parGen), networkBefore = Project::read(network);
    ASSERT_TRUE(f.m.addNode(primaryNode("9"), true));
    {
        const testing_support::HeldByAnother build(project, LOCK_SH);
        ASSERT_TRUE(build.held());
        EXPECT_FALSE(f.m.ok());
    }
    EXPECT_EQ(f.p.ui.errors(), QStringList{parGen + " cannot be written: another program is using it"});
    EXPECT_EQ(Project::read(parGen), parGenBefore);
    EXPECT_EQ(Project::read(network), networkBefore);
    f.p.ui.clear();
    MeterBus other(f.p.state);
    {
        const testing_support::HeldByAnother save(project, LOCK_EX);
        ASSERT_TRUE(save.held());
        other.load();
    }
    const QString unread = project + " cannot be read: another program is writing it";
    EXPECT_EQ(f.p.ui.errors(), QStringList{unread});
    EXPECT_TRUE(other.unsettled());
    EXPECT_TRUE(other.network().nodes.empty());
    EXPECT_FALSE(other.ok());
    EXPECT_EQ(f.p.ui.errors(), (QStringList{unread, unread}));
    EXPECT_EQ(Project::read(network), networkBefore);
    ASSERT_TRUE(f.m.ok());
    EXPECT_EQ(Project::read(network).count("<Nodo "), 3);
}
