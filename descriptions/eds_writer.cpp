/*
 * Writes the CANopen electronic data sheet of a converter from the project's PDO and SDO server
 * tables. readEdsData turns table rows into plain lists, edsDocument renders them together with
 * the fixed objects, and the finished bytes go to the file in one write. The section writers
 * append to one shared Lines object, so the order of their calls is the order of the sections. A
 * PDO's place in its list gives its object indexes everywhere, so the object lists, parameters,
 * mappings and data objects must use the same bases. A table fault throws before the file is
 * touched.
 */
#include "descriptions/eds_writer.h"

#include "tables/canopen.h"
#include "tables/row_reader.h"
#include "tables/table_file.h"

#include <QStringList>
#include <algorithm>

namespace descriptions {

namespace {
namespace co = tables::canopen;

// The first entry also serves as the fallback for a product index that is not listed.
const EdsProduct kProducts[] = {
    {.index = 8, .fileName = "PROFINET_CANopen.eds", .productName = "Converter PROFINET / CANopen"},
    {.index = 24, .fileName = "PROFINET_CANopen.eds", .productName = "Converter PROFINET / CANopen"},
    {.index = 33, .fileName = "CANopen_SNMP_Agent.eds", .productName = "Converter CANopen / SNMP Agent"},
};

// Upper-case digits without the 0x, filled with zeros up to `width` but never cut: hex(0x181, 8)
// gives 00000181, and width 0 adds no zeros.
QString hex(uint32_t v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper(); }
QString num(long long v) { return QString::number(v); }
// A sub-entry's section, "[iiiisubS]": CANopen tools read S as hexadecimal, so sub-index 10 is "subA".
QString subSection(const QString& index, uint32_t sub) { return index + QStringLiteral("sub") + hex(sub, 0); }

// A parsed table file, or none when it does not exist.
struct Source {
    // Owns the nodes: root and every row taken from it are valid only while this Source lives.
    pugi::xml_document doc;
    pugi::xml_node root;
    // The file name without its folder, for the error messages.
    QString name;
};

// Returns false for a missing table, which is no fault: the caller keeps its empty lists. A file
// that loads but has no root element is refused like one that cannot be parsed.
bool open(const tables::Schema& schema, const products::ProjectFiles& files, Source& s)
{
    const QString path = files.*schema.path;
    s.name = path.section(u'/', -1);
    const common::XmlLoadResult r = tables::load(path, s.doc);
    if (r.status == common::XmlLoad::Missing) return false;
    s.root = tables::root(s.doc);
    if (!r || !s.root) throw EdsError(QStringLiteral("%1 cannot be read").arg(s.name).toStdString());
    return true;
}

// Checks presence only. An attribute that is there but empty or not numeric passes, and the caller
// decides what its text means.
pugi::xml_attribute need(const Source& s, pugi::xml_node row, const char* name)
{
    const pugi::xml_attribute a = row.attribute(name);
    if (!a) throw EdsError(QStringLiteral("%1: a row has no %2").arg(s.name, QLatin1String(name)).toStdString());
    return a;
}

// The first 30 rows of a group; the editor never writes more.
std::vector<EdsPdo> pdos(const Source& s, const tables::Group& g)
{
    std::vector<EdsPdo> list;
    const pugi::xml_node holder = tables::holder(s.root, g);
    if (!holder) return list;
    for (pugi::xml_node row : holder.children()) {
        // Comments and other non-element nodes are passed over before the limit is tested, so they
        // do not use up one of the places.
        if (row.type() != pugi::node_element) continue;
        if (list.size() == kEdsMaxPdos) break;
        // The attribute must exist, but text that is no number counts as 0. The cast keeps all 32
        // bits, so -1 would be written as 0xFFFFFFFF.
        const uint32_t cob = uint32_t(tables::attrInt(need(s, row, co::COB_ID)).value_or(0));
        // Text that is no number counts as 8 here. Numbers are then clamped below: 12 becomes 8
        // and -3 becomes 0.
        const int dimension = tables::attrInt(need(s, row, co::Dimension)).value_or(8);
        // A PDO carries at most 8 bytes, so the mapping has at most 8 entries.
        list.push_back({cob, std::clamp(dimension, 0, 8)});
    }
    return list;
}

// Stricter than the PDO columns, which fall back to a default: a substituted index or sub-index
// would file the entry under another object.
int32_t sdoNumber(const Source& s, pugi::xml_node row, const char* name)
{
    const std::optional<int32_t> v = tables::attrInt(need(s, row, name));
    if (!v) throw EdsError(QStringLiteral("%1: %2 is not a number").arg(s.name, QLatin1String(name)).toStdString());
    return *v;
}

// Objects keep the order in which the rows first name them. An object is created together with its
// first entry, so `subs` is never empty, and manufacturerObjects relies on that when it takes the
// front and the back.
void addSdo(std::vector<EdsObject>& objects, uint16_t index, EdsSub entry)
{
    auto it = std::ranges::find(objects, index, &EdsObject::index);
    if (it == objects.end()) {
        objects.push_back({index, {entry}});
        return;
    }
    // One section per sub-index: the first row that names it describes it.
    if (std::ranges::find(it->subs, entry.sub, &EdsSub::sub) == it->subs.end()) it->subs.push_back(entry);
}
} // namespace

// Returns a reference into the static table, so it stays valid for the whole run.
const EdsProduct& edsProduct(int productIndex)
{
    for (const EdsProduct& p : kProducts)
        if (p.index == productIndex) return p;
    return kProducts[0];
}

// Both macros must expand to string literals, as QStringLiteral accepts nothing else.
EdsVendor EdsVendor::build() { return {QStringLiteral(MEKANOR_EDS_VENDOR_NAME), QStringLiteral(MEKANOR_EDS_VENDOR_NUMBER)}; }

// The two tables are independent: without one of the files its lists stay empty and the other is
// still read.
EdsData readEdsData(const products::ProjectFiles& files)
{
    EdsData d;
    Source pdo;
    if (open(co::pdo(), files, pdo)) {
        d.rx = pdos(pdo, co::pdo().groups[co::kReceive]);
        d.tx = pdos(pdo, co::pdo().groups[co::kTransmit]);
    }
    Source sdo;
    if (open(co::sdoServer(), files, sdo)) {
        // Read rows come first, and addSdo keeps the first row of a sub-index. An entry found in
        // both groups is therefore described by its read row, as read-only.
        for (int g : {co::kRead, co::kWrite}) {
            const pugi::xml_node holder = tables::holder(sdo.root, co::sdoServer().groups[size_t(g)]);
            if (!holder) continue;
            for (pugi::xml_node row : holder.children()) {
                if (row.type() != pugi::node_element) continue;
                const auto index = uint16_t(sdoNumber(sdo, row, co::Index));
                const auto sub = uint8_t(sdoNumber(sdo, row, co::SubIndex));
                const auto quantity = uint8_t(sdoNumber(sdo, row, co::NByte));
                addSdo(d.objects, index, {sub, quantity, g == co::kRead});
            }
        }
    }
    // Sorted so that the front holds the smallest sub-index and the back the largest, which
    // manufacturerObjects uses for sub-index 0. The objects themselves keep their order.
    for (EdsObject& o : d.objects) std::ranges::stable_sort(o.subs, {}, &EdsSub::sub);
    return d;
}

// No space before the suffix: 00:05 gives 12:05AM, 12:00 gives 12:00PM and 15:07 gives 03:07PM.
QString edsTime(QTime t)
{
    const int h = t.hour();
    const int hour = h % 12 == 0 ? 12 : h % 12;  // a 12-hour clock: noon and midnight are 12
    return QStringLiteral("%1:%2%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(h >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

// Month first: 5 March 2024 gives 03-05-2024.
QString edsDate(QDate d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

namespace {
// A fixed object: a variable when `subNumber` is 0, else the header of a record or array.
struct FixedObject {
    const char* section;
    const char* name;
    const char* objectType;
    // Counts the sub-entries including sub-index 0: 1016 has 3, for sub0 to sub2. When it is not 0
    // the three fields below are not read, so the headers leave them null.
    int subNumber;
    const char* dataType;
    const char* access;
    const char* value;  // nullptr: no DefaultValue line
};

// Written in this order, each header directly before its sub-entries, with the values copied as
// text. The indexes must also stand in the mandatory list of edsDocument or at the start of
// optionalObjects, otherwise the file describes an object that its lists do not name.
const FixedObject kFixed[] = {
    {"1000", "Device Type", "0x07", 0, "0x0007", "const", "0x000101A4"},
    {"1001", "Error Register", "0x07", 0, "0x0005", "ro", "0x00"},
    {"1005", "COB-ID SYNC", "0x07", 0, "0x0007", "rw", "0x80000080"},
    {"1006", "Communication Cycle Period", "0x07", 0, "0x0007", "rw", "0x00000000"},
    {"1008", "Manufacturer Device Name", "0x07", 0, "0x0009", "const", "s1"},
    {"1014", "COB-ID EMCY", "0x07", 0, "0x0007", "ro", "$NODEID+0x80"},
    {"1016", "Heartbeat Consumer Entries", "0x08", 3, nullptr, nullptr, nullptr},
    {"1016sub0", "Number of Entries", "0x07", 0, "0x0005", "ro", "0x02"},
    {"1016sub1", "Consumer Heartbeat Time 1", "0x07", 0, "0x0007", "rw", "0x00000000"},
    {"1016sub2", "Consumer Heartbeat Time 2", "0x07", 0, "0x0007", "rw", "0x00000000"},
    {"1017", "Producer Heartbeat Time", "0x07", 0, "0x0006", "rw", "0x000003E8"},
    {"1018", "Identity Object", "0x09", 5, nullptr, nullptr, nullptr},
    {"1018sub0", "number of entries", "0x07", 0, "0x0005", "ro", "0x4"},
    {"1018sub1", "Vendor Id", "0x07", 0, "0x0007", "ro", nullptr},
    {"1018sub2", "Product Code", "0x07", 0, "0x0007", "ro", nullptr},
    {"1018sub3", "Revision number", "0x07", 0, "0x0007", "ro", nullptr},
    {"1018sub4", "Serial number", "0x07", 0, "0x0007", "ro", nullptr},
    {"1029", "Error Behaviour", "0x08", 2, nullptr, nullptr, nullptr},
    {"1029sub0", "Number of Entries", "0x07", 0, "0x0005", "ro", "1"},
    {"1029sub1", "Communication Error", "0x07", 0, "0x0005", "rw", "0x0"},
    {"1280", "Client SDO Parameter 1", "0x09", 4, nullptr, nullptr, nullptr},
    {"1280sub0", "Number of Entries", "0x07", 0, "0x0005", "ro", "0x03"},
    {"1280sub1", "COB-ID Client -> Server", "0x07", 0, "0x0007", "rw", nullptr},
    {"1280sub2", "COB-ID Server -> Client", "0x07", 0, "0x0007", "rw", nullptr},
    {"1280sub3", "Node ID of the SDO Server", "0x07", 0, "0x0005", "rw", nullptr},
};

// Second letters of the PDO data entries' prefixes from PDO 11 on.
constexpr const char* kSecondLetters = "abcdefghilmnopqrstuv";

// Gives the letters that start the names of a PDO's data bytes, with n counted from 1. Receive PDO
// 1 gets b, PDO 10 gets i, PDO 11 gets aa and PDO 30 gets av; the transmit side has l, u, ca and
// cv. There are 20 second letters, so n must not exceed 30. A digit follows the prefix, so c1 and
// ca1 stay distinct.
QString prefix(bool transmit, int n)
{
    // Indexed by the flag: the first string is for receive, the second for transmit.
    static const char* const kFirstTen[2] = {"bcdefghjki", "lmnopqrstu"};
    if (n <= 10) return QString(QLatin1Char(kFirstTen[transmit][n - 1]));
    return QString(QLatin1Char(transmit ? 'c' : 'a')) + QLatin1Char(kSecondLetters[n - 11]);
}

// Collects the document line by line without line ends; an empty string is the blank line that
// closes a section.
class Lines {
public:
    void add(const QString& line) { lines_.append(line); }
    void blank() { lines_.append(QString()); }
    // Removes one blank line at most, and does nothing when the last line has text or there is
    // none.
    void dropBlank()
    {
        if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    }
    void header(const QString& index, int subNumber, const QString& name, const char* objectType)
    {
        add(u'[' + index + u']');
        add(QStringLiteral("SubNumber=") + num(subNumber));
        add(QStringLiteral("ParameterName=") + name);
        add(QStringLiteral("ObjectType=") + QLatin1String(objectType));
        blank();
    }
    // A sub-entry or variable: name, type, access, default value, PDO mapping, then a blank line.
    void entry(const QString& section, const QString& name, const char* objectType, const QString& dataType,
               const char* access, const QString& value, bool mapped = false)
    {
        add(u'[' + section + u']');
        add(QStringLiteral("ParameterName=") + name);
        add(QStringLiteral("ObjectType=") + QLatin1String(objectType));
        add(QStringLiteral("DataType=") + dataType);
        add(QStringLiteral("AccessType=") + QLatin1String(access));
        // Tests for null, not for empty: a null string leaves the line out, while an empty one
        // would still write "DefaultValue=".
        if (!value.isNull()) add(QStringLiteral("DefaultValue=") + value);
        add(mapped ? QStringLiteral("PDOMapping=1") : QStringLiteral("PDOMapping=0"));
        blank();
    }
    // Entries are numbered from 1, so the mandatory list starts with 1=0x1000. An empty list still
    // gets its section, with SupportedObjects=0.
    void objectList(const char* section, const std::vector<uint32_t>& indexes)
    {
        add(QLatin1Char('[') + QLatin1String(section) + QLatin1Char(']'));
        add(QStringLiteral("SupportedObjects=") + num(qsizetype(indexes.size())));
        for (size_t k = 0; k < indexes.size(); ++k) add(num(qsizetype(k + 1)) + QStringLiteral("=0x") + hex(indexes[k], 4));
        blank();
    }
    QByteArray bytes() const
    {
        QByteArray out;
        // Every line ends in CR LF, the last one too. The text goes out as Latin-1, so characters
        // outside that set are not preserved.
        for (const QString& l : lines_) out += l.toLatin1() + "\r\n";
        return out;
    }

private:
    QStringList lines_;
};

void fixedObjects(Lines& l)
{
    for (const FixedObject& f : kFixed) {
        if (f.subNumber) {
            l.header(QLatin1String(f.section), f.subNumber, QLatin1String(f.name), f.objectType);
            continue;
        }
        // A null value in the table must become a null QString, since that is what makes entry()
        // omit the default.
        l.entry(QLatin1String(f.section), QLatin1String(f.name), f.objectType, QLatin1String(f.dataType), f.access,
                f.value ? QString::fromLatin1(f.value) : QString());
    }
    // The last fixed section runs straight into the next one.
    l.dropBlank();
}

// Writes one record per PDO at base + i, so the third receive PDO is section 1402. The header
// counts 4 sub-entries, while sub-index 0 holds 0x03, the highest one.
void communication(Lines& l, const std::vector<EdsPdo>& list, uint32_t base, const char* what)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const QString index = hex(base + uint32_t(i), 4);
        l.header(index, 4, QLatin1String(what) + QStringLiteral(" PDO Communication Parameter ") + num(qsizetype(i + 1)), "0x09");
        l.entry(subSection(index, 0), QStringLiteral("Number of Entries"), "0x07", QStringLiteral("0x0005"), "ro", QStringLiteral("0x03"));
        // Always eight digits: a table value of 385 is written as 0x00000181.
        l.entry(subSection(index, 1), QStringLiteral("COB-ID"), "0x07", QStringLiteral("0x0007"), "rw",
                QStringLiteral("0x") + hex(list[i].cobId, 8));
        l.entry(subSection(index, 2), QStringLiteral("Transmission Type"), "0x07", QStringLiteral("0x0005"), "rw", QStringLiteral("0xFE"));
        l.entry(subSection(index, 3), QStringLiteral("Inhibit Time"), "0x07", QStringLiteral("0x0006"), "rw", QStringLiteral("0x0"));
    }
}

// Describes which data bytes each PDO carries. `dataBase` must be the base that dataObjects gets
// for the same list, because the entries point at those objects.
void mapping(Lines& l, const std::vector<EdsPdo>& list, uint32_t base, uint32_t dataBase, bool transmit)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const int d = list[i].dimension;
        const QString index = hex(base + uint32_t(i), 4);
        // One more than the dimension, for sub-index 0. A PDO of dimension 0 has a header count of
        // 1 and only that sub-entry.
        l.header(index, d + 1,
                 transmit ? QStringLiteral("Transmit PDO Mapping Parameter ") + num(qsizetype(i + 1))
                          : QStringLiteral("Receive PDO Mapping Parameter"),
                 "0x09");
        l.entry(subSection(index, 0), QStringLiteral("Number of Entries"), "0x07", QStringLiteral("0x0005"), "ro",
                QStringLiteral("0x") + hex(uint32_t(d), 2));
        // An entry packs the object index, the sub-index and the length in bits, here 8. Byte 3 of
        // receive PDO 2 becomes 0x7001, 03 and 08, written as 0x70010308.
        for (int j = 1; j <= d; ++j)
            l.entry(subSection(index, uint32_t(j)), QStringLiteral("Mapping Entry ") + num(j), "0x07",
                    QStringLiteral("0x0007"), "ro",
                    QStringLiteral("0x") + hex(dataBase + uint32_t(i), 4) + hex(uint32_t(j), 2) + QStringLiteral("08"));
    }
}

// Writes one array per PDO with a sub-entry for each byte. Transmit PDO 2 with dimension 3 becomes
// object 7051 with the entries m1, m2 and m3. With at most 30 PDOs the receive objects end at
// 701D, well below the transmit ones at 7050.
void dataObjects(Lines& l, const std::vector<EdsPdo>& list, uint32_t base, bool transmit)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const int d = list[i].dimension;
        const int n = int(i + 1);
        const QString index = hex(base + uint32_t(i), 4);
        l.header(index, d + 1, (transmit ? QStringLiteral("TPDO") : QStringLiteral("RPDO")) + num(n), "0x08");
        l.entry(subSection(index, 0), QStringLiteral("Number of Entries"), "0x07", QStringLiteral("0x0005"),
                transmit ? "rw" : "ro", QStringLiteral("0x") + hex(uint32_t(d), 2));
        // Only these entries are written with PDOMapping=1, as they are what the mapping
        // parameters refer to. The access type also carries the direction: rwr for transmit, rww
        // for receive.
        for (int j = 1; j <= d; ++j)
            l.entry(subSection(index, uint32_t(j)), prefix(transmit, n) + num(j), "0x07", QStringLiteral("0x0005"),
                    transmit ? "rwr" : "rww", QStringLiteral("0x00"), true);
    }
}

// The texts that go with one data size: limits and default have as many digits as the type needs.
struct SdoType {
    const char* dataType;
    const char* low;
    const char* high;
    const char* value;
};

// One byte gives the 8-bit type and two the 16-bit type; any other quantity, 0 and 3 included, is
// described as 32 bits.
const SdoType& sdoType(uint8_t quantity)
{
    static const SdoType kTypes[] = {{"0x0005", "0x00", "0xFF", "0x00"},
                                     {"0x0006", "0x0000", "0xFFFF", "0x0000"},
                                     {"0x0007", "0x00000000", "0xFFFFFFFF", "0x00000000"}};
    return kTypes[quantity == 1 ? 0 : quantity == 2 ? 1 : 2];
}

// Needs at least one entry per object, sorted by sub-index, as readEdsData delivers them.
void manufacturerObjects(Lines& l, const std::vector<EdsObject>& objects)
{
    for (const EdsObject& o : objects) {
        const QString index = hex(o.index, 4);
        // Sub-index 0 is added only when the table has none. Sub-indexes 1, 2 and 5 give
        // SubNumber=4 and an added sub-index 0 with the value 0x05; a sub-index 0 from the table
        // is written like the other entries.
        const bool addSub0 = o.subs.front().sub != 0;
        l.header(index, int(o.subs.size()) + (addSub0 ? 1 : 0), QStringLiteral("App Vars"), "0x9");
        if (addSub0)
            l.entry(subSection(index, 0), QStringLiteral("Largest Sub-Index supported"), "0x7", QStringLiteral("0x0005"),
                    "ro", QStringLiteral("0x") + hex(o.subs.back().sub, 2));
        for (const EdsSub& s : o.subs) {
            const SdoType& t = sdoType(s.quantity);
            // Built line by line because entry() has no place for the two limits and writes the
            // access type before the default value.
            l.add(u'[' + subSection(index, s.sub) + u']');
            l.add(QStringLiteral("ParameterName=Application Variable"));
            l.add(QStringLiteral("ObjectType=0x7"));
            l.add(QStringLiteral("DataType=") + QLatin1String(t.dataType));
            l.add(QStringLiteral("LowLimit=") + QLatin1String(t.low));
            l.add(QStringLiteral("HighLimit=") + QLatin1String(t.high));
            l.add(QStringLiteral("DefaultValue=") + QLatin1String(t.value));
            l.add(s.readOnly ? QStringLiteral("AccessType=ro") : QStringLiteral("AccessType=rw"));
            l.add(QStringLiteral("PDOMapping=0"));
            l.blank();
        }
    }
}

// Lists the fixed objects first, then three objects per PDO: communication, mapping and data. With
// one receive and one transmit PDO that makes 8 + 6 = 14. The bases must match those edsDocument
// passes to the section writers.
std::vector<uint32_t> optionalObjects(const EdsData& d)
{
    std::vector<uint32_t> list = {0x1005, 0x1006, 0x1008, 0x1014, 0x1016, 0x1017, 0x1029, 0x1280};
    const auto each = [&](const std::vector<EdsPdo>& pdos, uint32_t base) {
        for (size_t i = 0; i < pdos.size(); ++i) list.push_back(base + uint32_t(i));
    };
    each(d.rx, 0x1400);
    each(d.rx, 0x1600);
    each(d.tx, 0x1800);
    each(d.tx, 0x1A00);
    each(d.rx, 0x7000);
    each(d.tx, 0x7050);
    return list;
}
} // namespace

// Reads neither the project files nor the clock: the caller supplies the data and the time, so the
// same input gives the same bytes.
QByteArray edsDocument(const EdsProduct& product, const EdsData& data, const QDateTime& now, const EdsVendor& vendor)
{
    // The sheet is made anew each time, so the creation and modification stamps are the same.
    const QString time = edsTime(now.time());
    const QString date = edsDate(now.date());
    const QString name = QLatin1String(product.productName);
    // The order code is this code whole; the product number is the same text without its first
    // four characters, and empty if there are no more than four.
    const QString deviceCode = QString::fromLatin1(products::product(product.index).Device_Code);
    Lines l;
    for (const QString& line : {QStringLiteral("[FileInfo]"), QStringLiteral("FileName=") + QLatin1String(product.fileName),
                                QStringLiteral("FileVersion=1"), QStringLiteral("FileRevision=0"), QStringLiteral("EDSVersion=4.0"),
                                QStringLiteral("Description=") + name, QStringLiteral("CreationTime=") + time,
                                QStringLiteral("CreationDate=") + date, QStringLiteral("CreatedBy=") + vendor.name,
                                QStringLiteral("ModificationTime=") + time, QStringLiteral("ModificationDate=") + date,
                                QStringLiteral("ModifiedBy=") + vendor.name})
        l.add(line);
    l.blank();
    for (const QString& line :
         {QStringLiteral("[DeviceInfo]"), QStringLiteral("VendorName=") + vendor.name, QStringLiteral("VendorNumber=") + vendor.number,
          QStringLiteral("ProductName=") + name, QStringLiteral("ProductNumber=") + deviceCode.mid(4),
          QStringLiteral("RevisionNumber=0x0"), QStringLiteral("OrderCode=") + deviceCode})
        l.add(line);
    for (const char* line : {"BaudRate_10=1", "BaudRate_20=1", "BaudRate_50=1", "BaudRate_125=1", "BaudRate_250=1",
                             "BaudRate_500=1", "BaudRate_800=0", "BaudRate_1000=1", "DynamicChannelsSupported=0",
                             "GroupMessaging=0", "LSS_Supported=0", "Granularity=0", "SimpleBootUpSlave=1",
                             "SimpleBootUpMaster=0"})
        l.add(QLatin1String(line));
    // Taken from the same lists that the sections below walk, so the counts agree with the PDOs
    // described.
    l.add(QStringLiteral("NrOfRXPDO=") + num(qsizetype(data.rx.size())));
    l.add(QStringLiteral("NrOfTXPDO=") + num(qsizetype(data.tx.size())));
    l.blank();
    l.add(QStringLiteral("[Comments]"));
    l.add(QStringLiteral("Lines=0"));
    l.blank();
    l.add(QStringLiteral("[DummyUsage]"));
    for (int k = 1; k <= 7; ++k) l.add(QStringLiteral("Dummy000%1=0").arg(k));
    l.blank();
    l.objectList("MandatoryObjects", {0x1000, 0x1001, 0x1018});
    l.objectList("OptionalObjects", optionalObjects(data));
    std::vector<uint32_t> manufacturer;
    // Keeps the order of data.objects, the same in which manufacturerObjects writes their
    // sections.
    for (const EdsObject& o : data.objects) manufacturer.push_back(o.index);
    l.objectList("ManufacturerObjects", manufacturer);
    fixedObjects(l);
    // Each PDO list is passed twice here and once to dataObjects. 0x7000 and 0x7050 appear in both
    // mapping and data calls and must change together.
    communication(l, data.rx, 0x1400, "Receive");
    mapping(l, data.rx, 0x1600, 0x7000, false);
    communication(l, data.tx, 0x1800, "Transmit");
    mapping(l, data.tx, 0x1A00, 0x7050, true);
    dataObjects(l, data.rx, 0x7000, false);
    dataObjects(l, data.tx, 0x7050, true);
    manufacturerObjects(l, data.objects);
    l.blank();  // one more empty line ends the file
    return l.bytes();
}

void Write_EDS_File(int productIndex, const products::ProjectFiles& files, const QString& path, const QDateTime& now,
                    const EdsVendor& vendor)
{
    // The tables are read and the text is complete before the write begins, so a fault in a table
    // leaves an existing file as it was.
    writeDescriptionFile(path, edsDocument(edsProduct(productIndex), readEdsData(files), now, vendor));
}

// Fills in the shared save step. No overwrite question is set, and writeReadsProject keeps its
// default of true, so the project is settled again after the dialog and held while the tables are
// read.
void Build_EDS_File(state::AppState& state)
{
    DescriptionSave save;
    save.dialog.folder = state.Project_Path;
    save.dialog.filter = QStringLiteral("Electronic Data Sheet (*.eds)|*.eds");
    save.dialog.defaultExt = QStringLiteral("*.eds");
    // Capturing by reference works because saveDescription calls this before it returns. The time
    // is taken at the write, not when the dialog opens.
    save.write = [&](const QString& path) { Write_EDS_File(state.ProductIndex, state.files, path, QDateTime::currentDateTime()); };
    saveDescription(state, save);
}

} // namespace descriptions
