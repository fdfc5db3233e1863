// The SNMP MIB: the module of a few projects, checked line by line, by smilint and by Net-SNMP's
// parser when they are installed.
#include "descriptions/snmp_mib.h"

#include "tests/support/temp_project.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace descriptions;

namespace {

// Checks the SNMP MIB module that mibText builds from a project's read and write rows, and the
// step that saves it. Some tests hand over the rows directly and compare lines or names; others
// write an SNMP_Trap table, load it with Load_MIB_Objects or run Create_MIB_File with scripted
// dialog answers. Most end in expectValid, which passes the text to smilint and Net-SNMP and
// prints a note instead of failing when a tool is absent. This fixed identity keeps the expected
// text independent of the build's own settings, which only the step uses.
const MibIdentity kIdentity{"Maker", {"Maker Ltd", "Street 1", "Phone 1", "mail@example.com"}, 12345};

// The base modules the MIB imports lie in tests/data/mibs (Debian ships none).
const QString kBaseModules = QStringLiteral(MEKANOR_TEST_DATA "/mibs");

// An empty path means that the tool is not installed; callers test it before they call run. The
// environment starts as a copy of the current one, so that a tool changes only the variables it
// needs.
struct Tool {
    QString path;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess::ProcessChannelMode channels = QProcess::MergedChannels;
};

// What the tool prints for the module (stdout, with stderr unless the tool's channels leave it out).
QString run(const Tool& tool, const QByteArray& text, const std::function<QStringList(const QString&)>& args)
{
    // The folder and the module in it are removed when the function returns, so the tool must have
    // finished by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GATEWAY.mib"));
    QFile f(path);
    // Failures are returned as text in place of the tool's output: a caller that expects an empty
    // string or an OID then fails and shows the reason.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return QStringLiteral("cannot write");
    // Closing flushes the buffered text to disk before the other process opens the file.
    f.close();
    QProcess p;
    p.setProcessChannelMode(tool.channels);
    p.setProcessEnvironment(tool.env);
    // The arguments come from a function because the path is known only in here.
    p.start(tool.path, args(path));
    if (!p.waitForFinished(60000)) return QStringLiteral("did not finish");
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

Tool smilint()
{
    Tool t{QStandardPaths::findExecutable(QStringLiteral("smilint"))};
    // Points smilint at the test's own base modules, where it has to find the ones named under
    // IMPORTS.
    t.env.insert(QStringLiteral("SMIPATH"), kBaseModules);
    return t;
}

// Its stderr lists the default modules it looks for and the test's folder lacks.
Tool snmptranslate()
{
    Tool t{QStandardPaths::findExecutable(QStringLiteral("snmptranslate"))};
    // Without these two variables the settings of the machine cannot bring in other modules or
    // folders.
    t.env.remove(QStringLiteral("MIBS"));
    t.env.remove(QStringLiteral("MIBDIRS"));
    // Kept separate, so that those messages do not end up in front of the OID that expectValid
    // compares.
    t.channels = QProcess::SeparateChannels;
    return t;
}

// smilint at level 3 has nothing to say, and Net-SNMP finds the first notification under the
// enterprise's traps arc.
void expectValid(const QByteArray& text, bool notifications = true, uint32_t enterprise = kIdentity.enterprise)
{
    if (const Tool lint = smilint(); lint.path.isEmpty()) {
        std::cout << "smilint is not installed (package smitools): the SMI check is skipped\n";
    } else {
        // smilint prints only complaints, so an empty output is the pass. The module is added to
        // the failure message, since the complaints refer to its lines.
        EXPECT_EQ(run(lint, text, [](const QString& f) { return QStringList{"-l", "3", f}; }).toStdString(), "")
            << text.toStdString();
    }
    if (const Tool translate = snmptranslate(); translate.path.isEmpty()) {
        std::cout << "snmptranslate is not installed (package snmp): the Net-SNMP check is skipped\n";
    } else if (notifications) {
        const QString oid = run(translate, text, [](const QString& f) {
            // -M sets the module folder, "+" adds the file to the default modules, -IR looks the
            // name up in the loaded modules, and -On prints the OID as numbers.
            return QStringList{"-M", kBaseModules, "-m", "+" + f, "-IR", "-On", "trapval1"};
        });
        // After the enterprise number come gateway 1, application 1, traps 2, trapsval 1 and the
        // first notification 1, which makes .1.1.2.1.1.
        EXPECT_EQ(oid.toStdString(), ".1.3.6.1.4.1." + std::to_string(enterprise) + ".1.1.2.1.1");
    }
}

QStringList lines(const QByteArray& text)
{
    // Splits at CR LF only: a bare line feed would stay inside a line and break the comparison. A
    // text that ends with CR LF gives an empty last entry.
    return QString::fromLatin1(text).split(QStringLiteral("\r\n"));
}

// The eight data blocks of one direction.
QStringList blocks(const QString& node, const QString& access)
{
    QStringList out;
    // arg() replaces every occurrence of its marker, so one pass fills the name, the description
    // and the arc: for "bufferin" and 1 that is bufferinblk1 at { bufferin 1 }.
    for (int k = 1; k <= 8; ++k)
        out << QStringLiteral("%1blk%2 OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS %3 STATUS current DESCRIPTION "
                              "\"data block n.%2\" ::= { %1 %2 }")
                   .arg(node)
                   .arg(k)
                   .arg(access);
    return out;
}

} // namespace

TEST(SnmpMib, ThreeReadRowsTheSecondDisabled)
{
    // Enabled: "temp" of type Int, then a String row without a description.
    const MibObjects objects{{{"temp", true}, {"", false}}, {}};
    // The complete module, line by line and in order, so a change to a fixed line of the template
    // has to be made here too. Organization, contact lines and the number 12345 come from
    // kIdentity.
    QStringList want = {
        "GATEWAY DEFINITIONS ::= BEGIN",
        "IMPORTS",
        "       MODULE-IDENTITY,OBJECT-TYPE,NOTIFICATION-TYPE",
        "         FROM SNMPv2-SMI",
        "         DisplayString, TimeStamp",
        "         FROM SNMPv2-TC",
        "         enterprises",
        "         FROM RFC1155-SMI;",
        "",
        "identity MODULE-IDENTITY",
        "    LAST-UPDATED \"201701310000Z\"",
        "    ORGANIZATION \"Maker\"",
        "    CONTACT-INFO",
        "\t \"Maker Ltd",
        "    Street 1",
        "    Phone 1",
        "    mail@example.com\"",
        "    DESCRIPTION",
        "\t\"MIB objects for agent module \"",
        "    REVISION     \"201701310000Z\"",
        "    DESCRIPTION",
        "\t\"Corrected notification \"",
        "    REVISION     \"200202060000Z\"",
        "    DESCRIPTION",
        "\t\"First draft\"",
        "    ::= { velmor 2 }",
        "velmor          OBJECT IDENTIFIER ::= { enterprises 12345 }",
        "gateway OBJECT IDENTIFIER::= { velmor 1 }",
        "application OBJECT IDENTIFIER::= { gateway 1 }",
        "data OBJECT IDENTIFIER::= { application 1 }",
        "hellostring OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS read-only  STATUS current  DESCRIPTION \"\" ::= { data 1}",
        "countin  OBJECT-TYPE SYNTAX INTEGER       MAX-ACCESS read-only  STATUS current  DESCRIPTION \"\" ::= { data 2}",
        "countout  OBJECT-TYPE SYNTAX INTEGER       MAX-ACCESS read-write STATUS current  DESCRIPTION \"\" ::= { data 3}",
        "bufferin OBJECT IDENTIFIER::= { data 4 }",
    };
    want << blocks("bufferin", "read-only");
    // The data blocks occupy arcs 1 to 8, so the rows hang under arc 9. The row without a
    // description is named after its position, bufferinval2, and keeps an empty DESCRIPTION.
    want << " bufferinval OBJECT IDENTIFIER::= { bufferin 9 }"
         << "temp OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS read-only STATUS current DESCRIPTION \"temp\" ::= { bufferinval 1 }"
         << "bufferinval2 OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS read-only STATUS current DESCRIPTION \"\" ::= { bufferinval 2 }"
         << "bufferout OBJECT IDENTIFIER::= { data 5 }";
    want << blocks("bufferout", "read-write");
    // With no write rows the arc for them is still declared. Notifications follow the read rows
    // one to one and refer to the object's name, not to its description.
    want << " bufferoutval OBJECT IDENTIFIER::= { bufferout 9 }"
         << "traps OBJECT IDENTIFIER::= { application 2 }"
         << " trapsval OBJECT IDENTIFIER::= { traps 1 }"
         << "trapval1 NOTIFICATION-TYPE OBJECTS { temp } STATUS current DESCRIPTION \"temp\" ::= { trapsval 1 }"
         << "trapval2 NOTIFICATION-TYPE OBJECTS { bufferinval2 } STATUS current DESCRIPTION \"\" ::= { trapsval 2 }"
         << "END"
         << "";  // the last line ends too
    const QByteArray text = mibText(objects, kIdentity);
    EXPECT_EQ(lines(text), want);
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    expectValid(text);
}

TEST(SnmpMib, NoRowsStillGiveACompleteModule)
{
    const QByteArray text = mibText({}, kIdentity);
    EXPECT_FALSE(text.contains("NOTIFICATION-TYPE OBJECTS"));
    EXPECT_TRUE(text.contains("bufferoutblk8 OBJECT-TYPE"));
    EXPECT_TRUE(text.endsWith(" trapsval OBJECT IDENTIFIER::= { traps 1 }\r\nEND\r\n"));
    // There is no trapval1 to look up without read rows, so only smilint checks this text.
    expectValid(text, false);
}

TEST(SnmpMib, DescriptionsBecomeValidUniqueNames)
{
    // The two lists share one pool of names: a name used by a read row is taken for the write rows
    // as well.
    const MibObjects objects{
        {{"temp", true}, {"Temp", true}, {"say \"hi\"", false}, {"1st", true}, {"countin", true}, {"bufferinval6", true}, {"", true}},
        {{"temp", false}, {"trapval1", true}, {"a b-c", true}, {std::string(70, 'x'), true}, {std::string(70, 'x'), true}}};
    const QByteArray text = mibText(objects, kIdentity);
    const QStringList l = lines(text);
    const auto object = [&](const QString& name, const char* node, int n) {
        // The name goes into a regular expression anchored at both ends, which is why "x{64}"
        // below can stand for 64 letters.
        return !l.filter(QRegularExpression("^" + name + " OBJECT-TYPE .* ::= \\{ " + node + " " + QString::number(n) + " \\}$")).isEmpty();
    };
    EXPECT_TRUE(object("temp", "bufferinval", 1));
    // "Temp" becomes "temp", which is taken, so it gets the first free number, 2. The "temp" among
    // the write rows then gets 3.
    EXPECT_TRUE(object("temp2", "bufferinval", 2));  // names differ in more than case
    EXPECT_TRUE(object("sayhi", "bufferinval", 3));
    EXPECT_TRUE(text.contains("DESCRIPTION \"say hi\""));  // no quote inside a string
    // A name may not start with a digit, so the row's default name goes in front: bufferinval4 and
    // 1st.
    EXPECT_TRUE(object("bufferinval41st", "bufferinval", 4));
    EXPECT_TRUE(object("countin2", "bufferinval", 5));  // not a fixed object's name
    EXPECT_TRUE(object("bufferinval6", "bufferinval", 6));
    EXPECT_TRUE(object("bufferinval7", "bufferinval", 7));
    EXPECT_TRUE(object("temp3", "bufferoutval", 1));
    // "trapval1" is reserved for a notification, so a 2 is appended to it; the result is not the
    // twelfth of a series.
    EXPECT_TRUE(object("trapval12", "bufferoutval", 2));  // not a notification's name
    EXPECT_TRUE(object("abc", "bufferoutval", 3));
    EXPECT_TRUE(object("x{64}", "bufferoutval", 4));  // the longest name SMI allows
    // The second name of 70 letters is cut to 63, so that its number still fits within the 64.
    EXPECT_TRUE(object("x{63}2", "bufferoutval", 5));
    EXPECT_TRUE(text.contains("DESCRIPTION \"a b-c\" ::= { bufferoutval 3 }"));  // the row's own text
    EXPECT_TRUE(text.contains("trapval4 NOTIFICATION-TYPE OBJECTS { bufferinval41st }"));
    expectValid(text);
}

namespace {
// A temporary project with access to its trap table and to a target path; product 30 is one that
// has write rows as well as read rows.
struct MibProject : testing_support::TempProject {
    explicit MibProject(int product = 30) : TempProject(product) {}
    void writeTrap(const QByteArray& text) const
    {
        // The file object closes when the method ends, so the text is on disk before the code
        // under test reads it. ASSERT works here because the method returns void, but it leaves
        // this method only, not the calling test.
        QFile f(state.files.FileName_SNMP_Trap);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString mib() const { return dir.filePath(QStringLiteral("gateway.mib")); }
};

// Covers the attribute variants: Enable as "Y", "y", "N" and missing, Type as "Int", "INT",
// "String" and missing. Three of the five read rows count as enabled.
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
    // "noenable" is passed over because a missing Enable means off. A missing Type, as in
    // "notype", means a string.
    EXPECT_EQ(o.read[2].description, "notype");
    EXPECT_FALSE(o.read[2].isInt);
    ASSERT_EQ(o.write.size(), 1u);
    // Product 21 gets no write rows from the very same file.
    EXPECT_TRUE(Load_MIB_Objects(21, p.state.files).write.empty());
}

TEST(SnmpMib, TextOutsidePrintableAsciiBecomesQuestionMarks)
{
    // One mark per UTF-16 unit the file's UTF-8 stands for: the sign of degrees, the euro, an emoji (two).
    MibProject p;
    // The literal is split after \xB0 because the "C" that follows is a hex digit and would
    // otherwise be taken into the escape.
    p.writeTrap("<SNMP_Trap><SNMP_Trap_Read>"
                "<row Enable=\"Y\" Type=\"Int\" Description=\"Temp \xC2\xB0" "C\"/>"
                "<row Enable=\"Y\" Type=\"Int\" Description=\"\xE2\x82\xAC 5\"/>"
                "<row Enable=\"Y\" Type=\"Int\" Description=\"\xF0\x9F\x98\x80level\"/>"
                "</SNMP_Trap_Read></SNMP_Trap>");
    const QByteArray text = mibText(Load_MIB_Objects(30, p.state.files), kIdentity);
    const QStringList l = lines(text);
    // The marks appear in the descriptions only and are dropped from the names: "? 5" leaves "5",
    // which starts with a digit and so becomes bufferinval2 plus 5, bufferinval25.
    const char* const want[] = {
        "tempC OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS read-only STATUS current DESCRIPTION \"Temp ?C\" ::= { bufferinval 1 }",
        "bufferinval25 OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS read-only STATUS current DESCRIPTION \"? 5\" ::= { bufferinval 2 }",
        "level OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS read-only STATUS current DESCRIPTION \"??level\" ::= { bufferinval 3 }",
        "trapval2 NOTIFICATION-TYPE OBJECTS { bufferinval25 } STATUS current DESCRIPTION \"? 5\" ::= { trapsval 2 }",
    };
    for (const char* line : want) EXPECT_TRUE(l.contains(QString::fromLatin1(line))) << line;
    expectValid(text);
    // A byte that is no UTF-8 makes a file no reader takes.
    p.writeTrap("<SNMP_Trap><SNMP_Trap_Read><row Enable=\"Y\" Type=\"Int\" Description=\"a\xFF" "b\"/></SNMP_Trap_Read></SNMP_Trap>");
    EXPECT_THROW(Load_MIB_Objects(30, p.state.files), std::runtime_error);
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
    // The saved file must equal what the parts give when called directly: the step adds or
    // converts nothing, line ends included.
    EXPECT_EQ(text, mibText(Load_MIB_Objects(30, p.state.files), mibIdentity()));
    // This row's Type is written "INT", so the type is compared without regard to case.
    EXPECT_TRUE(text.contains("setp OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS read-write"));
    EXPECT_TRUE(p.ui.texts().isEmpty());
    expectValid(text, true, mibIdentity().enterprise);
}

TEST(SnmpMib, ExistingFileIsReplacedOnlyAfterYes)
{
    MibProject p;
    QFile f(p.mib());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    p.ui.files = {p.mib()};
    // The step asks before it overwrites. After No the old content must still be there, and the
    // last text shown is the question in slot 1103.
    p.ui.answers = {platform::Answer::No};
    Create_MIB_File(p.state);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    EXPECT_EQ(p.ui.texts().last(), p.state.Lang_Strings[1103]);
    // The script is filled again for the second run, which needs its own file name and answer.
    p.ui.files = {p.mib()};
    p.ui.answers = {platform::Answer::Yes};
    Create_MIB_File(p.state);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("GATEWAY DEFINITIONS"));
    // This project has no trap table at all, and the result is still a complete module, just
    // without notifications.
    expectValid(text, false);
}

TEST(SnmpMib, CancelWritesNothingAndAChosenNameIsTakenAsItStands)
{
    MibProject p;
    Create_MIB_File(p.state);  // the dialog cancelled
    EXPECT_TRUE(p.ui.texts().isEmpty());
    EXPECT_TRUE(QDir(p.dir.path()).entryList(QDir::Files).isEmpty());
    // The folder has to exist, or the system could not resolve "sub/../x.mib".
    ASSERT_TRUE(QDir(p.dir.path()).mkdir(QStringLiteral("sub")));
    // One answer for each of the two runs. The backslash is part of the file name, as it is on
    // systems that separate folders with "/" only.
    p.ui.files = {p.dir.path() + QStringLiteral("/sub/../x.mib"), p.dir.path() + QStringLiteral("/a\\b.mib")};
    Create_MIB_File(p.state);
    Create_MIB_File(p.state);
    EXPECT_TRUE(p.ui.texts().isEmpty());
    EXPECT_TRUE(QFile::exists(p.dir.filePath(QStringLiteral("x.mib"))));
    EXPECT_TRUE(QFile::exists(p.dir.filePath(QStringLiteral("a\\b.mib"))));
}

TEST(SnmpMib, UnreadableTableFileShowsTheError)
{
    MibProject p;
    // The elements are left open, so loading fails after a file name was chosen; the step must
    // report this once and leave no file behind.
    p.writeTrap("<SNMP_Trap><SNMP_Trap_Read>");
    p.ui.files = {p.mib()};
    Create_MIB_File(p.state);
    EXPECT_EQ(p.ui.errors().size(), 1);
    EXPECT_FALSE(QFile::exists(p.mib()));
}

TEST(SnmpMib, FullTablesOfOneDescriptionStayValid)
{
    MibObjects objects;
    // 256 rows in each table share one description, so 512 names have to be told apart. The types
    // alternate in opposite phase, which mixes both kinds in both tables.
    for (int i = 0; i < 256; ++i) {
        objects.read.push_back({"Same Name", i % 2 == 0});
        objects.write.push_back({"Same Name", i % 2 == 1});
    }
    const QByteArray text = mibText(objects, kIdentity);
    EXPECT_TRUE(text.contains("sameName OBJECT-TYPE"));
    // The first row keeps the plain name and the numbers run on from 2 through both tables, so the
    // last write row gets 512.
    EXPECT_TRUE(text.contains("sameName512 OBJECT-TYPE"));
    EXPECT_TRUE(text.contains("trapval256 NOTIFICATION-TYPE"));
    expectValid(text);
}
