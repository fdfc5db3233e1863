// The SNMP MIB: the module of a few projects, checked line by line and by smilint when installed.
#include "descriptions/snmp_mib.h"

#include "tests/support/temp_project.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace descriptions;

namespace {

const MibIdentity kIdentity{"Maker", {"Maker Ltd", "Street 1", "Phone 1", "mail@example.com"}, 12345};

QString smilint() { return QStandardPaths::findExecutable(QStringLiteral("smilint")); }

// smilint's verdict on a module at its strictest level; empty when it has nothing to say. The base
// modules it imports lie in tests/data/mibs (Debian ships none). The traps keep the numbers the
// converter sends under arc 1, which SNMPv1 cannot map back: that one warning, and no other, is taken.
QString lint(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GATEWAY-MIB"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return QStringLiteral("cannot write");
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SMIPATH"), QStringLiteral(MEKANOR_TEST_DATA "/mibs"));
    p.setProcessEnvironment(env);
    p.start(smilint(), {QStringLiteral("-l"), QStringLiteral("6"), QStringLiteral("-s"), QStringLiteral("-i"),
                       QStringLiteral("notification-not-reversible"), path});
    if (!p.waitForFinished(60000)) return QStringLiteral("smilint did not finish");
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

void expectLints(const QByteArray& text)
{
    if (smilint().isEmpty()) {
        std::cout << "smilint is not installed: the MIB check is skipped\n";
        return;
    }
    EXPECT_EQ(lint(text).toStdString(), "") << text.toStdString();
}

QStringList lines(const QByteArray& text)
{
    return QString::fromLatin1(text).split(QStringLiteral("\r\n"));
}

} // namespace

TEST(SnmpMib, EnabledRowsGiveObjectsAndNotifications)
{
    // Three read rows, the second disabled: two objects numbered 1 and 2.
    const MibObjects objects{{{"temp", true}, {"", false}}, {}};
    const QByteArray text = mibText(objects, kIdentity);
    const QStringList l = lines(text);
    EXPECT_EQ(l[0], "GATEWAY-MIB DEFINITIONS ::= BEGIN");
    EXPECT_TRUE(l.contains("    ORGANIZATION \"Maker\""));
    EXPECT_TRUE(l.contains("\t \"Maker Ltd"));
    EXPECT_TRUE(l.contains("    mail@example.com\""));
    EXPECT_TRUE(l.contains("velmor          OBJECT IDENTIFIER ::= { enterprises 12345 }"));
    EXPECT_TRUE(l.contains("temp OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"temp\" ::= { bufferinval 1 }"));
    EXPECT_TRUE(l.contains("bufferinval2 OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS read-only STATUS current DESCRIPTION \"bufferinval2\" ::= { bufferinval 2 }"));
    EXPECT_TRUE(l.contains("traps OBJECT IDENTIFIER::= { application 2 }"));
    EXPECT_TRUE(l.contains(" trapsval OBJECT IDENTIFIER::= { traps 1 }"));
    EXPECT_TRUE(l.contains("trapval1 NOTIFICATION-TYPE OBJECTS { temp } STATUS current DESCRIPTION \"temp\" ::= { trapsval 1 }"));
    EXPECT_TRUE(l.contains("trapval2 NOTIFICATION-TYPE OBJECTS { bufferinval2 } STATUS current DESCRIPTION \"bufferinval2\" ::= { trapsval 2 }"));
    EXPECT_EQ(l.filter("OBJECT-TYPE").size(), 1 + 3 + 8 + 2 + 8);  // the import, then the objects
    EXPECT_EQ(l.last(), "");  // the file ends with a line end
    EXPECT_EQ(l[l.size() - 2], "END");
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    expectLints(text);
}

TEST(SnmpMib, NoRowsStillGiveACompleteModule)
{
    const QByteArray text = mibText({}, kIdentity);
    EXPECT_FALSE(text.contains("NOTIFICATION-TYPE OBJECTS"));
    EXPECT_TRUE(text.contains("bufferoutblk8 OBJECT-TYPE"));
    expectLints(text);
}

TEST(SnmpMib, DescriptionsBecomeValidUniqueNames)
{
    const MibObjects objects{
        {{"temp", true}, {"Temp", true}, {"say \"hi\"", false}, {"1st", true}, {"countin", true}, {"bufferinval6", true}, {"", true}},
        {{"temp", false}, {"trapval1", true}, {"a b-c", true}}};
    const QByteArray text = mibText(objects, kIdentity);
    const QStringList l = lines(text);
    const auto object = [&](const QString& name, const char* node, int n) {
        return !l.filter(QRegularExpression("^" + name + " OBJECT-TYPE .* ::= \\{ " + node + " " + QString::number(n) + " \\}$")).isEmpty();
    };
    EXPECT_TRUE(object("temp", "bufferinval", 1));
    EXPECT_TRUE(object("temp2", "bufferinval", 2));  // names differ in more than case
    EXPECT_TRUE(object("sayhi", "bufferinval", 3));
    EXPECT_TRUE(text.contains("DESCRIPTION \"say hi\""));  // no quote inside a string
    EXPECT_TRUE(object("bufferinval41st", "bufferinval", 4));
    EXPECT_TRUE(object("countin2", "bufferinval", 5));  // not a fixed object's name
    EXPECT_TRUE(object("bufferinval6", "bufferinval", 6));
    EXPECT_TRUE(object("bufferinval7", "bufferinval", 7));
    EXPECT_TRUE(object("temp3", "bufferoutval", 1));
    EXPECT_TRUE(object("trapval12", "bufferoutval", 2));  // not a notification's name
    EXPECT_TRUE(object("abc", "bufferoutval", 3));
    EXPECT_TRUE(text.contains("trapval4 NOTIFICATION-TYPE OBJECTS { bufferinval41st }"));
    expectLints(text);
}

namespace {
struct MibProject : testing_support::TempProject {
    explicit MibProject(int product = 30) : TempProject(product) {}
    void writeTrap(const QByteArray& text) const
    {
        QFile f(state.files.FileName_SNMP_Trap);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString mib() const { return dir.filePath(QStringLiteral("gateway.mib")); }
};

const QByteArray kTrap =
    "<SNMP_Trap><SNMP_Trap_Read>"
    "<row Enable=\"Y\" Type=\"Int\" Description=\"temp\"/>"
    "<row Enable=\"N\" Type=\"Int\" Description=\"off\"/>"
    "<row Enable=\"y\" Type=\"String\" Description=\"\"/>"
    "<row Type=\"Int\" Description=\"noenable\"/>"
    "<row Enable=\"Y\" Description=\"notype\"/>"
    "</SNMP_Trap_Read><SNMP_Trap_Write><row Enable=\"Y\" Type=\"INT\" Description=\"setp\"/></SNMP_Trap_Write></SNMP_Trap>";
} // namespace

TEST(SnmpMib, LoadTakesEnabledRowsInOrder)
{
    MibProject p;
    p.writeTrap(kTrap);
    const MibObjects o = Load_MIB_Objects(30, p.state.files);
    ASSERT_EQ(o.read.size(), 3u);
    EXPECT_EQ(o.read[0].description, "temp");
    EXPECT_TRUE(o.read[0].isInt);
    EXPECT_EQ(o.read[1].description, "");
    EXPECT_FALSE(o.read[1].isInt);
    EXPECT_EQ(o.read[2].description, "notype");
    EXPECT_FALSE(o.read[2].isInt);
    ASSERT_EQ(o.write.size(), 1u);
    EXPECT_TRUE(Load_MIB_Objects(21, p.state.files).write.empty());
}

TEST(SnmpMib, StepWritesTheChosenFile)
{
    MibProject p;
    p.writeTrap(kTrap);
    p.ui.files = {p.mib()};
    Create_MIB_File(p.state);
    QFile f(p.mib());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text, mibText(Load_MIB_Objects(30, p.state.files), mibIdentity()));
    EXPECT_TRUE(text.contains("setp OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-write"));
    EXPECT_TRUE(p.ui.texts().isEmpty());
    expectLints(text);
}

TEST(SnmpMib, ExistingFileIsReplacedOnlyAfterYes)
{
    MibProject p;
    QFile f(p.mib());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    p.ui.files = {p.mib()};
    p.ui.answers = {platform::Answer::No};
    Create_MIB_File(p.state);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    EXPECT_EQ(p.ui.texts().last(), p.state.Lang_Strings[1103]);
    p.ui.files = {p.mib()};
    p.ui.answers = {platform::Answer::Yes};
    Create_MIB_File(p.state);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("GATEWAY-MIB DEFINITIONS"));
    expectLints(text);
}

TEST(SnmpMib, CancelAndNamesOutsideTheFolderWriteNothing)
{
    MibProject p;
    Create_MIB_File(p.state);  // the dialog cancelled
    EXPECT_TRUE(p.ui.texts().isEmpty());
    p.ui.files = {p.dir.path() + QStringLiteral("/sub/../../x.mib"), p.dir.path() + QStringLiteral("/..\\x.mib")};
    Create_MIB_File(p.state);
    Create_MIB_File(p.state);
    EXPECT_EQ(p.ui.errors().size(), 2);
    EXPECT_FALSE(QFile::exists(QDir(p.dir.path()).filePath(QStringLiteral("../x.mib"))));
    EXPECT_TRUE(QDir(p.dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(SnmpMib, UnreadableTableFileShowsTheError)
{
    MibProject p;
    p.writeTrap("<SNMP_Trap><SNMP_Trap_Read>");
    p.ui.files = {p.mib()};
    Create_MIB_File(p.state);
    EXPECT_EQ(p.ui.errors().size(), 1);
    EXPECT_FALSE(QFile::exists(p.mib()));
}

TEST(SnmpMib, FullTablesOfOneDescriptionStayValid)
{
    MibObjects objects;
    for (int i = 0; i < 256; ++i) {
        objects.read.push_back({"Same Name", i % 2 == 0});
        objects.write.push_back({"Same Name", i % 2 == 1});
    }
    const QByteArray text = mibText(objects, kIdentity);
    EXPECT_TRUE(text.contains("sameName OBJECT-TYPE"));
    EXPECT_TRUE(text.contains("sameName512 OBJECT-TYPE"));
    EXPECT_TRUE(text.contains("trapval256 NOTIFICATION-TYPE"));
    expectLints(text);
}
