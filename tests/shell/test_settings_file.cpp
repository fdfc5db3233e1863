/*
 * Checks reading and writing of the settings file with small XML texts in a temporary folder. The
 * reading tests cover full, partial, empty and broken input and show when a default replaces a
 * value. The writing tests compare the exact bytes, read a written file back, and make a write
 * fail. The last two go through the application state, which finds the file by its exe folder, and
 * check that loading and saving also clear abandoned temporary files.
 */
#include "shell/settings_file.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shell::readSettings;
using shell::Settings;

// The file is closed when the function returns, so the text is on disk before the caller reads the
// path.
QString writeText(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("Mekanor.xml");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// The values a reader must give when it can take nothing from the file. A failure is reported at a
// line in here, not at the caller's.
void expectDefaults(const Settings& s)
{
    EXPECT_EQ(s.Project_Name, "");
    EXPECT_EQ(s.Last_IP_Address, "192.168.2.205");
    EXPECT_EQ(s.Language_Name, "English");
    EXPECT_FALSE(s.Opt_Enable_Internet);
    EXPECT_FALSE(s.Opt_Enable_Update);
    EXPECT_FALSE(s.Opt_Jump_Field_Tables);
    EXPECT_FALSE(s.Opt_Double_Click_Auto_Size);
}

TEST(SettingsFile, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    expectDefaults(readSettings(dir.filePath("Mekanor.xml")));
}

TEST(SettingsFile, FolderOrFifoGivesDefaultsAtOnce)
{
    QTemporaryDir dir;
    // A folder bearing the settings file's name. It sits in its own subfolder so that the FIFO
    // below can use the same name.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/Mekanor.xml")));
    expectDefaults(readSettings(dir.filePath("a/Mekanor.xml")));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // reader that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("Mekanor.xml")).constData(), 0600), 0);
    expectDefaults(readSettings(dir.filePath("Mekanor.xml")));
}

TEST(SettingsFile, ReadsEveryValue)
{
    QTemporaryDir dir;
    // Each value differs from its default, so one that was not read cannot pass by chance.
    const QString path = writeText(dir,
        "<Conf_Settings><lastproj><projectname> Demo </projectname></lastproj>"
        "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd><lastlang><language>Italiano</language></lastlang>"
        "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
        "<enable_jump_field_tables>1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
        "</lastinternet></Conf_Settings>");
    const Settings s = readSettings(path);
    EXPECT_EQ(s.Project_Name, " Demo ");  // taken unchanged, blanks included
    EXPECT_EQ(s.Last_IP_Address, "10.0.0.7");
    EXPECT_EQ(s.Language_Name, "Italiano");
    EXPECT_TRUE(s.Opt_Enable_Internet);
    EXPECT_TRUE(s.Opt_Enable_Update);
    EXPECT_TRUE(s.Opt_Jump_Field_Tables);
    EXPECT_TRUE(s.Opt_Double_Click_Auto_Size);
}

TEST(SettingsFile, FlagIsOnOnlyForExactlyOne)
{
    QTemporaryDir dir;
    // Four spellings side by side: "1" is on, while "true", " 1" with its leading blank, and an
    // empty element are all off.
    const QString path = writeText(dir,
        "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>true</enable_update>"
        "<enable_jump_field_tables> 1</enable_jump_field_tables><Double_Click_Auto_Size/></lastinternet></Conf_Settings>");
    const Settings s = readSettings(path);
    EXPECT_TRUE(s.Opt_Enable_Internet);
    EXPECT_FALSE(s.Opt_Enable_Update);
    EXPECT_FALSE(s.Opt_Jump_Field_Tables);
    EXPECT_FALSE(s.Opt_Double_Click_Auto_Size);
}

TEST(SettingsFile, MissingGroupTakesOnlyItsDefaults)
{
    QTemporaryDir dir;
    // Only the lastinternet group is absent. The other three must still be read, so a missing
    // group does not spoil the whole file.
    const QString path = writeText(dir,
        "<Any><lastproj><projectname>P</projectname></lastproj><lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd>"
        "<lastlang><language>Deutsch</language></lastlang></Any>");
    const Settings s = readSettings(path);  // the root's name is not checked
    EXPECT_EQ(s.Project_Name, "P");
    EXPECT_EQ(s.Last_IP_Address, "1.2.3.4");
    EXPECT_EQ(s.Language_Name, "Deutsch");
    EXPECT_FALSE(s.Opt_Enable_Internet);
}

TEST(SettingsFile, EmptyElementsGiveEmptyValues)
{
    QTemporaryDir dir;
    // An element that is present but empty overrides the default: the address becomes "" and not
    // 192.168.2.205. Both ways of writing an empty element are covered.
    const Settings s = readSettings(writeText(dir,
        "<Conf_Settings><lastipadd><ipaddress/></lastipadd><lastlang><language></language></lastlang></Conf_Settings>"));
    EXPECT_EQ(s.Last_IP_Address, "");
    EXPECT_EQ(s.Language_Name, "");
}

TEST(SettingsFile, FirstNodeCommentGivesAllDefaults)
{
    QTemporaryDir dir;
    // The comment ahead of the root costs the file all its values: the name P and the flag set to
    // 1 are both ignored.
    expectDefaults(readSettings(writeText(dir,
        "<!-- settings --><Conf_Settings><lastproj><projectname>P</projectname></lastproj>"
        "<lastinternet><enable_internet>1</enable_internet></lastinternet></Conf_Settings>")));
}

TEST(SettingsFile, NotXmlGivesDefaults)
{
    QTemporaryDir dir;
    // The text stops inside an open element. The result is the full set of defaults, not a
    // half-read one.
    expectDefaults(readSettings(writeText(dir, "<Conf_Settings><lastproj>")));
}

TEST(SettingsFile, FirstOfTwoGroupsIsUsed)
{
    QTemporaryDir dir;
    const Settings s = readSettings(writeText(dir,
        "<Conf_Settings><lastproj><projectname>First</projectname></lastproj>"
        "<lastproj><projectname>Second</projectname></lastproj></Conf_Settings>"));
    EXPECT_EQ(s.Project_Name, "First");
}

TEST(SettingsFile, WritesExactlyTheTree)
{
    Settings s;
    s.Project_Name = "Demo";
    s.Opt_Enable_Internet = true;
    s.Opt_Double_Click_Auto_Size = true;
    // The comparison is byte for byte, so an XML declaration, indentation or a line break would
    // fail it. Flags are written as 1 or 0, and fields left alone are written with their defaults.
    EXPECT_EQ(shell::settingsBytes(s).toStdString(),
              "<Conf_Settings>"
              "<lastproj><projectname>Demo</projectname></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>0</enable_update>"
              "<enable_jump_field_tables>0</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
              "</lastinternet></Conf_Settings>");
}

TEST(SettingsFile, WriteThenReadGivesTheSameValues)
{
    QTemporaryDir dir;
    Settings s;
    // Letters outside ASCII test the encoding, and the ampersand and angle brackets test the
    // escaping. Any slip in either would change the name or break the file.
    s.Project_Name = "Ünïcode & <name>";
    s.Last_IP_Address = "10.1.2.3";
    s.Language_Name = "Italiano";
    // These two flags are the ones the previous test leaves off, so between them the two tests
    // write each flag both on and off.
    s.Opt_Enable_Update = true;
    s.Opt_Jump_Field_Tables = true;
    const QString path = dir.filePath("Mekanor.xml");
    ASSERT_TRUE(shell::writeSettings(path, s));
    const Settings r = readSettings(path);
    EXPECT_EQ(r.Project_Name, s.Project_Name);
    EXPECT_EQ(r.Last_IP_Address, s.Last_IP_Address);
    EXPECT_EQ(r.Language_Name, s.Language_Name);
    EXPECT_FALSE(r.Opt_Enable_Internet);
    EXPECT_TRUE(r.Opt_Enable_Update);
    EXPECT_TRUE(r.Opt_Jump_Field_Tables);
    EXPECT_FALSE(r.Opt_Double_Click_Auto_Size);
}

TEST(SettingsFile, FailedWriteSaysWhy)
{
    QTemporaryDir dir;
    // A folder where the file should be cannot be replaced, whatever the rights of the test.
    const QString path = dir.filePath("Mekanor.xml");
    ASSERT_TRUE(QDir().mkdir(path));
    QString error;
    EXPECT_FALSE(shell::writeSettings(path, Settings{}, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write must leave what was at the path untouched.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(SettingsFile, LoadsIntoTheSharedState)
{
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state(3004, ui);
    state.setExeFolder(dir.path());
    // Only the language is in the file, so the address checked below has to come from the
    // defaults.
    writeText(dir, "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>");
    shell::loadSettings(state);
    EXPECT_EQ(state.Language_Name, "Italiano");
    EXPECT_EQ(state.Last_IP_Address, "192.168.2.205");
    // currentSettings goes the other way, collecting the values in the state back into a Settings.
    EXPECT_EQ(shell::currentSettings(state).Language_Name, "Italiano");
}

// What a save killed before its rename leaves: the hidden temporary beside the file.
TEST(SettingsFile, StartAndSaveClearTheTemporariesOfKilledSaves)
{
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state(3004, ui);
    state.setExeFolder(dir.path());
    const auto put = [&](const char* name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Conf_Settings>");
    };
    const auto present = [&](const char* name) { return QFileInfo::exists(dir.filePath(name)); };
    // The writer's temporaries are named with a dot, the file's name, six characters and ".part".
    // Ab12Cd and Live01 fit. Ab12Cde has seven characters and must be left alone.
    put(".Mekanor.xml.Ab12Cd.part");
    put(".Mekanor.xml.Live01.part");
    put("Mekanor.xml.backup");          // a user's copy
    put(".Other.xml.Ab12Cd.part");      // another file's
    put(".Mekanor.xml.Ab12Cde.part");   // not of the writer's form
    // A save still running in another instance holds its temporary locked.
    const int live = ::open(QFile::encodeName(dir.filePath(".Mekanor.xml.Live01.part")).constData(), O_RDONLY);
    ASSERT_GE(live, 0);
    // A flock lock belongs to the open file, not to the process. A second open within this same
    // process therefore meets the lock just as another instance would.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // Loading removes the unlocked temporary and must skip the locked one, or it would pull the
    // file from under a running save.
    shell::loadSettings(state);
    EXPECT_FALSE(present(".Mekanor.xml.Ab12Cd.part"));
    for (const char* kept : {".Mekanor.xml.Live01.part", "Mekanor.xml.backup", ".Other.xml.Ab12Cd.part", ".Mekanor.xml.Ab12Cde.part"})
        EXPECT_TRUE(present(kept)) << kept;

    ::close(live);
    // Closing the descriptor released the lock, so the former live temporary now counts as
    // abandoned and the save clears it.
    ASSERT_TRUE(shell::writeSettings(shell::settingsPath(state), Settings{}));
    EXPECT_FALSE(present(".Mekanor.xml.Live01.part"));
    // The full listing also shows that the save left no temporary of its own behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".Mekanor.xml.Ab12Cde.part", ".Other.xml.Ab12Cd.part", "Mekanor.xml", "Mekanor.xml.backup"}));
}

} // namespace
