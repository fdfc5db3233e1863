// The CANopen EDS file: values worked out by hand, and every file read back by a small INI check of
// its own (sections, SubNumber against the sub-sections present, object lists numbered 1..N).
#include "descriptions/eds_writer.h"

#include "tests/support/temp_project.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace descriptions;

namespace {

// One bracketed section with its lines; the values stay text, so the tests compare the exact
// spelling, such as "0x02" against "2".
struct Section {
    std::string name;
    std::map<std::string, std::string> keys;
};

// Sections are kept in file order in a vector. A pointer from find() holds only until the next
// section is added.
struct Ini {
    std::vector<Section> sections;
    const Section* find(const std::string& name) const
    {
        for (const Section& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    }
    // A missing section or key comes back as a marker text instead of a failure. A failed
    // comparison then names what is missing, and a test can also expect the marker, as
    // NoTablesGiveTheFixedObjectsOnly does for 1018sub1.
    std::string value(const std::string& section, const std::string& key) const
    {
        const Section* s = find(section);
        if (!s) return "<no section " + section + ">";
        const auto it = s->keys.find(key);
        return it == s->keys.end() ? "<no key " + key + ">" : it->second;
    }
};

// Reads the file as a master's tool would, and checks what every EDS must hold together.
Ini readBack(const QByteArray& bytes)
{
    Ini ini;
    const std::string text = bytes.toStdString();
    // The last line needs its CR LF too; the loop below takes only lines that end so.
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        // EXPECT does not leave the function, and without a line end there is no next position to
        // go on from.
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // The character is unsigned on purpose: as a signed char, a byte of 0x80 or more would be
        // negative and pass the comparison.
        for (unsigned char ch : line) EXPECT_LT(ch, 0x80);
        // Moved on before the empty-line test; a continue with the old position would read the
        // same line for ever.
        at = end + 2;
        if (line.empty()) continue;
        if (line.front() == '[') {
            EXPECT_EQ(line.back(), ']');
            const std::string name = line.substr(1, line.size() - 2);
            EXPECT_EQ(ini.find(name), nullptr) << "duplicate section " << name;
            ini.sections.push_back({name, {}});
            continue;
        }
        const size_t eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << line;
        EXPECT_FALSE(ini.sections.empty()) << line;
        // The checks above only record a failure. This guard keeps back() from being called on an
        // empty list and substr from splitting at a missing '='.
        if (eq == std::string::npos || ini.sections.empty()) continue;
        // Split at the first '=', so a value may hold another one. emplace() keeps the first entry
        // and returns false for a repeated key, which fails the check.
        EXPECT_TRUE(ini.sections.back().keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << line;
    }
    // SubNumber counts the sub-sections present, sub0 included: 1600 with sub0, sub1 and sub2 must
    // say 3. Sections without the key, such as the sub-sections themselves, are skipped.
    for (const Section& s : ini.sections) {
        const auto sub = s.keys.find("SubNumber");
        if (sub == s.keys.end()) continue;
        int present = 0;
        // rfind with position 0 is a prefix test: "1600sub1" counts for "1600", while the section
        // "1600" itself does not.
        for (const Section& t : ini.sections)
            if (t.name.rfind(s.name + "sub", 0) == 0) ++present;
        EXPECT_EQ(std::to_string(present), sub->second) << "sub-sections of " << s.name;
    }
    for (const char* list : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"}) {
        const Section* s = ini.find(list);
        EXPECT_NE(s, nullptr) << list;
        if (!s) continue;
        // A list without SupportedObjects makes at() throw, which ends the test as failed.
        const int n = std::stoi(s->keys.at("SupportedObjects"));
        // The n numbered lines plus SupportedObjects itself. Together with the loop over 1..n this
        // rules out gaps and stray keys.
        EXPECT_EQ(int(s->keys.size()), n + 1) << list;
        for (int k = 1; k <= n; ++k) {
            const auto it = s->keys.find(std::to_string(k));
            EXPECT_NE(it, s->keys.end()) << list << " has no line " << k;
            if (it != s->keys.end()) {
                // The list writes "0x1400" and the section is named "1400", so the first two
                // characters are dropped before the search.
                EXPECT_NE(ini.find(it->second.substr(2)), nullptr) << "no section for " << it->second;
            }
        }
    }
    return ini;
}

struct Project : testing_support::TempProject {
    explicit Project(int product = 8) : TempProject(product) {}
    // A failed ASSERT returns from this method only; the calling test goes on.
    void write(const QString& path, const QByteArray& text) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Writes the file and reads it back as bytes. The default moment is fixed, so the header texts
    // can be compared exactly: 13:05 on 7 March 2026 gives 01:05PM and 03-07-2026. A file that
    // cannot be opened gives an empty array, which readBack reports.
    QByteArray eds(const QDateTime& at = QDateTime(QDate(2026, 3, 7), QTime(13, 5)))
    {
        const QString path = dir.filePath("out.eds");
        Write_EDS_File(state.ProductIndex, state.files, path, at, {QStringLiteral("Velmor"), QStringLiteral("0x00")});
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Wraps the rows of both tables in the root element; an empty argument leaves its group present
// but without rows.
QByteArray pdoFile(const QByteArray& receive, const QByteArray& transmit)
{
    return "<EtherNetIP_to_SDO_CANopen><Receive_PDO>" + receive + "</Receive_PDO><Transmit_PDO>" + transmit +
           "</Transmit_PDO></EtherNetIP_to_SDO_CANopen>";
}

// The same root element as pdoFile, with the read rows and the write rows in groups of their own.
QByteArray sdoFile(const QByteArray& read, const QByteArray& write)
{
    return "<EtherNetIP_to_SDO_CANopen><SDO_Read>" + read + "</SDO_Read><SDO_Write>" + write +
           "</SDO_Write></EtherNetIP_to_SDO_CANopen>";
}

// The numbers are passed as text, so a test can give decimal, hexadecimal or unreadable values.
QByteArray sdoRow(const char* index, const char* sub, const char* nByte)
{
    return QByteArray("<row Index=\"") + index + "\" SubIndex=\"" + sub + "\" NByte=\"" + nByte + "\"/>";
}
} // namespace

TEST(EdsWriter, NoTablesGiveTheFixedObjectsOnly)
{
    Project p(8);
    const QByteArray bytes = p.eds();
    const Ini ini = readBack(bytes);
    EXPECT_EQ(ini.value("OptionalObjects", "SupportedObjects"), "8");
    EXPECT_EQ(ini.value("ManufacturerObjects", "SupportedObjects"), "0");
    EXPECT_EQ(ini.value("DeviceInfo", "NrOfRXPDO"), "0");
    EXPECT_TRUE(bytes.endsWith("[1280sub3]\r\nParameterName=Node ID of the SDO Server\r\nObjectType=0x07\r\n"
                               "DataType=0x0005\r\nAccessType=rw\r\nPDOMapping=0\r\n\r\n"));
    // With no PDO or SDO object the file ends with one empty line; with either, one more follows.
    EXPECT_FALSE(bytes.endsWith("\r\n\r\n\r\n"));
    EXPECT_TRUE(bytes.startsWith("[FileInfo]\r\nFileName=PROFINET_CANopen.eds\r\nFileVersion=1\r\nFileRevision=0\r\n"
                                 "EDSVersion=4.0\r\nDescription=Converter PROFINET / CANopen\r\nCreationTime=01:05PM\r\n"
                                 "CreationDate=03-07-2026\r\nCreatedBy=Velmor\r\n"));
    EXPECT_EQ(ini.value("DeviceInfo", "ProductNumber"), "812");
    EXPECT_EQ(ini.value("DeviceInfo", "OrderCode"), "GX48812");
    EXPECT_EQ(ini.value("1018sub0", "ParameterName"), "number of entries");
    EXPECT_EQ(ini.value("1029sub0", "DefaultValue"), "1");
    // The section is there and only its default is left out; a missing section would give the
    // other marker text.
    EXPECT_EQ(ini.value("1018sub1", "DefaultValue"), "<no key DefaultValue>");
    EXPECT_EQ(ini.value("1014", "DefaultValue"), "$NODEID+0x80");
}

TEST(EdsWriter, ProductRows)
{
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        {24, "PROFINET_CANopen.eds", "Converter PROFINET / CANopen", "334"},
        {33, "CANopen_SNMP_Agent.eds", "Converter CANopen / SNMP Agent", "246"}};
    for (const auto& [product, file, name, number] : cases) {
        // A new project for each product, so no table or output file carries over.
        Project p(product);
        const Ini ini = readBack(p.eds());
        EXPECT_EQ(ini.value("FileInfo", "FileName"), file);
        EXPECT_EQ(ini.value("DeviceInfo", "ProductName"), name);
        EXPECT_EQ(ini.value("DeviceInfo", "ProductNumber"), number);
        EXPECT_EQ(ini.value("DeviceInfo", "OrderCode"), std::string("GX48") + number);
    }
}

TEST(EdsWriter, OneReceivePdo)
{
    Project p;
    p.write(p.state.files.FileName_PDO_CANopen, pdoFile("<row COB-ID=\"0x181\" Dimension=\"2\"/>", ""));
    const QByteArray bytes = p.eds();
    const Ini ini = readBack(bytes);
    // No empty line between the last fixed section and the first PDO; the last section's empty
    // line and one more end the file.
    EXPECT_TRUE(bytes.contains("[1280sub3]\r\nParameterName=Node ID of the SDO Server\r\nObjectType=0x07\r\n"
                               "DataType=0x0005\r\nAccessType=rw\r\nPDOMapping=0\r\n[1400]\r\n"));
    EXPECT_TRUE(bytes.endsWith("[7000sub2]\r\nParameterName=b2\r\nObjectType=0x07\r\nDataType=0x0005\r\n"
                               "AccessType=rww\r\nDefaultValue=0x00\r\nPDOMapping=1\r\n\r\n\r\n"));
    EXPECT_FALSE(bytes.endsWith("\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(ini.value("DeviceInfo", "NrOfRXPDO"), "1");
    EXPECT_EQ(ini.value("OptionalObjects", "SupportedObjects"), "11");
    EXPECT_EQ(ini.value("OptionalObjects", "9"), "0x1400");
    EXPECT_EQ(ini.value("OptionalObjects", "10"), "0x1600");
    EXPECT_EQ(ini.value("OptionalObjects", "11"), "0x7000");
    EXPECT_EQ(ini.value("1400", "ParameterName"), "Receive PDO Communication Parameter 1");
    EXPECT_EQ(ini.value("1400sub1", "DefaultValue"), "0x00000181");
    // Sub0 and one sub-section for each of the two mapped bytes make 3, while the value of sub0
    // below is 2, the count of mapped bytes alone.
    EXPECT_EQ(ini.value("1600", "SubNumber"), "3");
    EXPECT_EQ(ini.value("1600", "ParameterName"), "Receive PDO Mapping Parameter");
    EXPECT_EQ(ini.value("1600sub0", "DefaultValue"), "0x02");
    // A mapping entry is index, sub-index and length in bits: 0x7000, 0x01 and 0x08 give
    // 0x70000108. The second byte differs only in its sub-index.
    EXPECT_EQ(ini.value("1600sub1", "DefaultValue"), "0x70000108");
    EXPECT_EQ(ini.value("1600sub2", "DefaultValue"), "0x70000208");
    EXPECT_EQ(ini.value("7000", "ParameterName"), "RPDO1");
    EXPECT_EQ(ini.value("7000sub1", "ParameterName"), "b1");
    EXPECT_EQ(ini.value("7000sub2", "ParameterName"), "b2");
    EXPECT_EQ(ini.value("7000sub2", "AccessType"), "rww");
    EXPECT_EQ(ini.value("7000sub2", "PDOMapping"), "1");
}

TEST(EdsWriter, TransmitPdosNumberedFromNineAndNamedByPrefix)
{
    Project p;
    QByteArray rows;
    // QByteArray::number writes decimal, so the first COB-ID reaches the file as 641; the receive
    // test uses the hexadecimal form.
    for (int i = 0; i < 12; ++i) rows += "<row COB-ID=\"" + QByteArray::number(0x281 + i) + "\" Dimension=\"1\"/>";
    p.write(p.state.files.FileName_PDO_CANopen, pdoFile("", rows));
    const Ini ini = readBack(p.eds());
    EXPECT_EQ(ini.value("OptionalObjects", "9"), "0x1800");
    EXPECT_EQ(ini.value("OptionalObjects", "21"), "0x1A00");
    EXPECT_EQ(ini.value("OptionalObjects", "33"), "0x7050");
    EXPECT_EQ(ini.value("1A00", "ParameterName"), "Transmit PDO Mapping Parameter 1");
    // PDO 12 is offset 11, or 0x0B: mapping object 0x1A00 + 0x0B points at data object 0x7050 +
    // 0x0B = 0x705B.
    EXPECT_EQ(ini.value("1A0Bsub1", "DefaultValue"), "0x705B0108");
    EXPECT_EQ(ini.value("7050", "ParameterName"), "TPDO1");
    EXPECT_EQ(ini.value("7050sub0", "AccessType"), "rw");
    EXPECT_EQ(ini.value("7050sub1", "ParameterName"), "l1");
    EXPECT_EQ(ini.value("7050sub1", "AccessType"), "rwr");
    EXPECT_EQ(ini.value("705Asub1", "ParameterName"), "ca1");  // PDO 11
    EXPECT_EQ(ini.value("705Bsub1", "ParameterName"), "cb1");
}

TEST(EdsWriter, ReceivePrefixesAndLimits)
{
    Project p;
    QByteArray rows;
    // 31 rows: the 31st is not taken; row 20 has Dimension 9, which maps 8 bytes.
    for (int i = 1; i <= 31; ++i) rows += QByteArray("<row COB-ID=\"x\" Dimension=\"") + (i == 20 ? "9" : "1") + "\"/>";
    p.write(p.state.files.FileName_PDO_CANopen, pdoFile(rows, ""));
    const Ini ini = readBack(p.eds());
    EXPECT_EQ(ini.value("DeviceInfo", "NrOfRXPDO"), "30");
    EXPECT_EQ(ini.value("1400sub1", "DefaultValue"), "0x00000000");  // not a number: 0
    // The name prefixes do not follow the alphabet here: PDO 8 has j and PDO 10 has i. The checks
    // pin these names as they are.
    EXPECT_EQ(ini.value("7007sub1", "ParameterName"), "j1");  // PDO 8
    EXPECT_EQ(ini.value("7009sub1", "ParameterName"), "i1");  // PDO 10
    EXPECT_EQ(ini.value("700Asub1", "ParameterName"), "aa1"); // PDO 11
    // PDO 20 is offset 19, or 0x13. Its Dimension of 9 is cut to 8 bytes, and sub0 makes the ninth
    // entry.
    EXPECT_EQ(ini.value("7013", "SubNumber"), "9");           // PDO 20: 8 entries
    EXPECT_EQ(ini.value("7013sub8", "ParameterName"), "al8");
    EXPECT_EQ(ini.value("701Dsub1", "ParameterName"), "av1"); // PDO 30
    // 0x701E would be the data object of a 31st PDO.
    EXPECT_EQ(ini.find("701E"), nullptr);
}

TEST(EdsWriter, SdoObjects)
{
    Project p;
    // Rows out of order, sub-indexes in both notations, and 0x2000 sub 1 in both tables. Objects
    // must be listed in the order they first appear, read rows before write rows: 0x2001, 0x2000,
    // 0x2002, 0x2003. The rows with 1, 2 and 4 bytes give the data types 0x0005, 0x0006 and
    // 0x0007.
    p.write(p.state.files.FileName_SDO_Server_CANopen,
            sdoFile(sdoRow("0x2001", "10", "1") + sdoRow("0x2000", "1", "2") + sdoRow("0x2001", "3", "4") +
                        sdoRow("0x2002", "0x1E", "2"),
                    sdoRow("0x2000", "0", "4") + sdoRow("0x2000", "1", "1") + sdoRow("0x2003", "255", "1")));
    const QByteArray bytes = p.eds();
    const Ini ini = readBack(bytes);
    // A section's sub-index is hexadecimal, as every CANopen tool reads it. No key: the section is absent.
    const struct {
        const char* section;
        // Null means that the section must be absent: decimal 10 has to give "2001subA", so
        // "2001sub10" may not exist.
        const char* key;
        const char* value;
    } cases[] = {
        {"ManufacturerObjects", "SupportedObjects", "4"},
        {"ManufacturerObjects", "1", "0x2001"},
        {"ManufacturerObjects", "2", "0x2000"},
        {"ManufacturerObjects", "3", "0x2002"},
        {"ManufacturerObjects", "4", "0x2003"},
        {"2001", "SubNumber", "3"},
        {"2001", "ObjectType", "0x9"},
        {"2001sub0", "ParameterName", "Largest Sub-Index supported"},
        {"2001sub0", "DefaultValue", "0x0A"},
        {"2001sub3", "DataType", "0x0007"},
        {"2001subA", "HighLimit", "0xFF"},
        {"2001subA", "AccessType", "ro"},
        {"2001sub10", nullptr, nullptr},
        {"2002", "SubNumber", "2"},
        {"2002sub0", "DefaultValue", "0x1E"},
        {"2002sub1E", "DataType", "0x0006"},
        {"2002sub30", nullptr, nullptr},
        {"2003", "SubNumber", "2"},
        {"2003sub0", "DefaultValue", "0xFF"},
        {"2003subFF", "AccessType", "rw"},
        {"2003sub255", nullptr, nullptr},
        // One section for 0x2000 sub 1 although both tables name it: the read row's.
        {"2000", "SubNumber", "2"},
        {"2000sub0", "DataType", "0x0007"},
        {"2000sub0", "AccessType", "rw"},
        {"2000sub1", "DataType", "0x0006"},
        {"2000sub1", "AccessType", "ro"},
    };
    for (const auto& c : cases) {
        if (!c.key)
            EXPECT_EQ(ini.find(c.section), nullptr) << c.section;
        else
            EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << " " << c.key;
    }
    // Sub-indexes are sorted within an object: the table names 10 before 3, the file has 3 first.
    EXPECT_LT(bytes.indexOf("[2001sub3]"), bytes.indexOf("[2001subA]"));
    EXPECT_TRUE(bytes.endsWith("[2003subFF]\r\nParameterName=Application Variable\r\nObjectType=0x7\r\nDataType=0x0005\r\n"
                               "LowLimit=0x00\r\nHighLimit=0xFF\r\nDefaultValue=0x00\r\nAccessType=rw\r\nPDOMapping=0\r\n\r\n\r\n"));
}

TEST(EdsWriter, ClockTexts)
{
    // Noon and midnight are the edges of the 12-hour clock: 12:00 is 12:00PM and 0:15 is 12:15AM,
    // so hour 0 is never written as 00.
    const std::pair<QTime, const char*> times[] = {{QTime(12, 0), "12:00PM"}, {QTime(12, 30), "12:30PM"},
                                                   {QTime(13, 5), "01:05PM"}, {QTime(9, 7), "09:07AM"},
                                                   {QTime(0, 15), "12:15AM"}, {QTime(23, 59), "11:59PM"}};
    for (const auto& [t, text] : times) EXPECT_EQ(edsTime(t), QLatin1String(text)) << text;
    EXPECT_EQ(edsDate(QDate(2026, 3, 7)), "03-07-2026");
}

TEST(EdsWriter, BadSdoNumberLeavesTheOldFile)
{
    Project p;
    // The sub-index "one" is not a number, and the writer must throw for it instead of taking 0,
    // unlike an unreadable COB-ID.
    p.write(p.state.files.FileName_SDO_Server_CANopen, sdoFile(sdoRow("0x2000", "one", "1"), ""));
    const QString path = p.dir.filePath("out.eds");
    p.write(path, "old");
    // Called directly, since the helper eds() would read the file back and hide whether the old
    // one was left alone.
    EXPECT_THROW(Write_EDS_File(8, p.state.files, path, QDateTime::currentDateTime()), EdsError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST(EdsWriter, MissingGroupIsEmptyAndPdoRowNeedsItsAttributes)
{
    Project p;
    p.write(p.state.files.FileName_PDO_CANopen,
            "<EtherNetIP_to_SDO_CANopen><Transmit_PDO><row COB-ID=\"1\" Dimension=\"1\"/></Transmit_PDO></EtherNetIP_to_SDO_CANopen>");
    // This file has no Receive_PDO element at all, which must count the same as an empty one.
    const Ini ini = readBack(p.eds());
    EXPECT_EQ(ini.value("DeviceInfo", "NrOfRXPDO"), "0");
    EXPECT_EQ(ini.value("DeviceInfo", "NrOfTXPDO"), "1");
    // Replaces the table of the first half. Dimension is missing, and that is an error, not a
    // length of 0.
    p.write(p.state.files.FileName_PDO_CANopen, pdoFile("<row COB-ID=\"1\"/>", ""));
    EXPECT_THROW(p.eds(), EdsError);
}

TEST(EdsWriter, StepWritesTheChosenFileAndCancelWritesNothing)
{
    Project p(24);
    Build_EDS_File(p.state);  // the script cancels
    EXPECT_FALSE(QFile::exists(p.dir.filePath("x.eds")));
    // An ASSERT, because the lines below index the first request.
    ASSERT_EQ(p.ui.fileRequests.size(), 1u);
    EXPECT_EQ(p.ui.fileRequests[0].filter, "Electronic Data Sheet (*.eds)|*.eds");
    EXPECT_EQ(p.ui.fileRequests[0].defaultExt, "*.eds");  // "plant" is saved as "plant.eds"
    EXPECT_FALSE(p.ui.fileRequests[0].overwritePrompt);
    EXPECT_EQ(p.ui.fileRequests[0].folder, p.state.Project_Path);
    // The scripted answer for the second dialog; the first found none and so counted as cancelled.
    p.ui.files.push_back(p.dir.filePath("x.eds"));
    Build_EDS_File(p.state);
    QFile f(p.dir.filePath("x.eds"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Called for its checks alone; the sections it returns are not needed.
    readBack(f.readAll());
    EXPECT_TRUE(p.ui.errors().isEmpty());
}
