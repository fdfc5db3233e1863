/*
 * Writes random project files for one product: first its parameter file, then an XML document for
 * each table schema that has a path. The fill functions build a document from groups down to rows
 * and attributes, and writeDocument turns it into text, sometimes damaged on purpose. All choices
 * are drawn from the one Random passed in, so adding, dropping or moving a draw changes everything
 * generated after it. The flag rough is shared by the whole file and must be set before a document
 * is filled, as the value and fill functions read it.
 */
#include "tools/projgen/generator.h"

#include "editors/can/can_frames_table.h"
#include "editors/canopen/canopen_tables.h"
#include "editors/devicenet/dnet_net_table.h"
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/modbus/set_access_table.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/snmp/snmp_trap_table.h"
#include "settings/pargen_model.h"
#include "tables/can_frames.h"
#include "tables/can_info.h"
#include "tables/canopen.h"
#include "tables/dmx_default_values.h"
#include "tables/dnetm_defoff.h"
#include "tables/dnetm_net.h"
#include "tables/mbus.h"
#include "tables/pgn_frames.h"
#include "tables/set_access.h"
#include "tables/snmp_trap.h"
#include "tables/tcp_set_access.h"

#include <QFile>
#include <map>
#include <set>
#include <string>

namespace projgen {

// One step of SplitMix64. The state only moves on by a fixed odd constant, so it passes through
// all 64-bit values before it repeats; the shifts and multiplications scramble a copy. Changing
// any constant changes the whole sequence.
uint64_t Random::next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

using Schemas = std::vector<const tables::Schema*>;

// generateProject walks this list in order with one random sequence, so a new or moved entry
// changes the files that follow it.
const Schemas& allSchemas()
{
    static const Schemas s = {
        &tables::can_frames::receiveSchema(), &tables::can_frames::sendSchema(),
        &tables::can_info::receiveSchema(),   &tables::can_info::sendSchema(),
        &tables::canopen::sdoServer(),        &tables::canopen::sdoClient(),
        &tables::canopen::pdo(),              &tables::canopen::restart(),
        &tables::canopen::nodeGuard(),        &tables::dmx_default_values::schema(),
        &tables::dnetm_defoff::schema(),      &tables::dnetm_net::schema(),
        &tables::mbus::schema(),              &tables::pgn::j1939Receive(),
        &tables::pgn::j1939Send(),     &tables::pgn::nmeaReceive(),
        &tables::pgn::nmeaSend(),      &tables::set_access::schema(),
        &tables::snmp_trap::schema(),         &tables::tcp_set_access::schema(),
    };
    return s;
}

// The texts the editors offer for an attribute (list items, check boxes), by attribute name.
const std::map<std::string, QStringList>& editorChoices()
{
    // Built once, at the first call. The texts are merged by attribute name alone, so a table can
    // also be given a text that another table's editor offers for an attribute of the same name.
    static const std::map<std::string, QStringList> choices = [] {
        std::map<std::string, QStringList> out;
        const editors::FileSpec* specs[] = {
            &editors::can::receiveFramesFile(), &editors::can::sendFramesFile(),
            &editors::canopen::sdoServerFile(), &editors::canopen::sdoClientFile(),
            &editors::canopen::pdoFile(),       &editors::canopen::restartFile(),
            &editors::canopen::nodeGuardFile(), &editors::devicenet::dnetNetFile(),
            &editors::dmx::dmxDefaultValuesFile(), &editors::modbus::setAccessFile(),
            &editors::modbus::tcpSetAccessFile(),  &editors::pgn::j1939ReceiveFile(),
            &editors::pgn::j1939SendFile(),        &editors::pgn::nmeaReceiveFile(),
            &editors::pgn::nmeaSendFile(),         &editors::snmp::snmpTrapFile(),
        };
        for (const editors::FileSpec* f : specs)
            for (const editors::TableSpec& t : f->tables)
                for (const editors::ColumnSpec& c : t.columns) {
                    // Without an attribute name there is no key to store the items under.
                    if (!c.attribute) continue;
                    QStringList& list = out[c.attribute];
                    QStringList items = c.items;
                    if (c.kind == editors::CellKind::Check || c.kind == editors::CellKind::ReadOnly)
                        items << QStringLiteral("Y") << QStringLiteral("N");
                    if (!c.initial.isEmpty()) items << c.initial;
                    // Each text is kept once; otherwise one that many tables share would be drawn
                    // more often than the rest.
                    for (const QString& i : items)
                        if (!list.contains(i)) list << i;
                }
        return out;
    }();
    return choices;
}

// Limits of 8, 16 and 32-bit integers, hexadecimal spellings, stray blanks, and characters that
// XML must escape. The draws use the array's size, so an entry can be added without touching other
// code.
const char* const kEdges[] = {
    "", " ", "abc", "0x1F", "0X7FF", "$FF", "x10", "-1", "-32768", "255", "256", "65535", "65536",
    "2147483647", "2147483648", "4294967295", "4294967296", "99999999999", "1.5", "1e3", " 12", "12 ",
    "+7", "0x", "Y", "N", "None", "y", "&<>\"'",
};

// The range is drawn before the number, which keeps small values common. A single draw below 65536
// would give one digit about once in 6500 times; here a quarter of the draws do so by the first
// case alone.
QString number(Random& r)
{
    switch (r.below(4)) {
    case 0: return QString::number(r.below(10));
    case 1: return QString::number(r.below(256));
    case 2: return QString::number(r.below(65536));
    default: return QStringLiteral("0x%1").arg(r.below(0x1000), 0, 16);
    }
}

// Most files are clean (every attribute, no edge values) so that most builds get through; the others
// are rough.
bool rough = false;

QString value(Random& r, const char* attribute)
{
    // 0 to 39 takes an editor's text, 40 to 84 a number or an IP address, 85 to 99 an edge value.
    // A clean document draws no higher than 84 and so gets no edge values. An attribute without
    // editor texts falls through from the first range to the second.
    const int pick = r.below(rough ? 100 : 85);
    const auto it = editorChoices().find(attribute);
    if (pick < 40 && it != editorChoices().end() && !it->second.isEmpty()) return it->second[r.below(int(it->second.size()))];
    if (pick < 85) {
        if (QByteArray(attribute).contains("IP")) return QStringLiteral("127.0.%1.%2").arg(r.below(3)).arg(r.below(256));
        return number(r);
    }
    return QString::fromLatin1(kEdges[r.below(int(std::size(kEdges)))]);
}

int rowCount(Random& r, const tables::Group& g)
{
    // The cap is the fixed row count, else parGenMax, else 64. With a cap of 64, a usual table
    // gets 0 to 7 rows, an occasional one 0 to 64, and a rough one may get 65 or 66.
    const int cap = g.rows.fixed > 0 ? g.rows.fixed : (g.rows.parGenMax > 0 ? g.rows.parGenMax : 64);
    if (rough && r.chance(8)) return cap + 1 + r.below(2);  // more rows than the grid holds
    if (r.chance(10)) return r.below(cap + 1);
    return r.below(std::min(cap, 7) + 1);
}

void fillRow(Random& r, pugi::xml_node row, const tables::Group& g)
{
    for (const tables::Attribute& a : g.attributes) {
        // rough is tested first, so a clean document spends no draw on this question.
        if (rough && r.chance(6)) continue;  // missing
        row.append_attribute(a.name).set_value(value(r, a.name).toUtf8().constData());
    }
    if (rough && r.chance(5)) row.append_attribute("Extra").set_value(value(r, "Extra").toUtf8().constData());
}

void fillGroup(Random& r, pugi::xml_node parent, const tables::Group& g, int rows)
{
    // A group without an element of its own has its rows directly under the parent.
    pugi::xml_node holder = g.element ? parent.append_child(g.element) : parent;
    for (int i = 0; i < rows; ++i) fillRow(r, holder.append_child(g.rowElement), g);
}

void fillSchema(Random& r, pugi::xml_node root, const tables::Schema& s)
{
    // Two schemas nest their rows deeper than a group below the root. They are recognised by the
    // root name and built separately; the others take the loop at the end.
    const std::string name = s.root;
    if (name == tables::dnetm_defoff::schema().root) {
        // One element per slave, each holding the byte groups.
        const int slaves = r.below(5);
        for (int k = 0; k < slaves; ++k) {
            pugi::xml_node slave = root.append_child(("Slave_" + std::to_string(k + 1)).c_str());
            for (const tables::Group& g : s.groups) fillGroup(r, slave, g, r.below(6));
        }
        return;
    }
    if (name == tables::mbus::schema().root) {
        const tables::Group& nodes = s.groups[tables::mbus::kNodes];
        const tables::Group& vars = s.groups[tables::mbus::kVariables];
        const int n = r.below(5);
        for (int k = 0; k < n; ++k) {
            pugi::xml_node node = root.append_child(nodes.rowElement);
            fillRow(r, node, nodes);
            // Variables are children of their own node's row, so the two groups are filled
            // together, with 0 to 5 variables for each node.
            const int v = r.below(6);
            for (int j = 0; j < v; ++j) fillRow(r, node.append_child(vars.rowElement), vars);
        }
        return;
    }
    for (const tables::Group& g : s.groups) {
        if (rough && r.chance(10)) continue;  // the group is missing
        fillGroup(r, root, g, rowCount(r, g));
    }
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// A document of the file, sometimes malformed, sometimes without its version comment.
void writeDocument(Random& r, const QString& path, pugi::xml_document& doc, const QString& version)
{
    // The root is already in the document, so the version comment comes after it in the file.
    if (!r.chance(10)) doc.append_child(pugi::node_comment).set_value(("SW_VERSION = " + version).toUtf8().constData());
    std::string text;
    // Collects the output in memory, so that the text can still be cut before it goes to disk.
    struct Sink : pugi::xml_writer {
        std::string* out;
        void write(const void* data, size_t size) override { out->append(static_cast<const char*>(data), size); }
    } sink;
    sink.out = &text;
    // pugixml puts a declaration in front by default, so it is switched off here and comes back
    // only when the flag is cleared below.
    unsigned format = (r.chance(50) ? pugi::format_indent : pugi::format_raw) | pugi::format_no_declaration;
    if (rough && r.chance(10)) format &= ~pugi::format_no_declaration;  // a declaration ahead of the root
    doc.save(sink, " ", format, pugi::encoding_utf8);
    if (r.chance(2)) text.resize(text.size() / 2);  // cut short: malformed
    write(path, QByteArray::fromStdString(text));
}

// Keys every product writes, for one product's file to hold another's keys now and then.
const std::vector<std::string>& everyKey()
{
    static const std::vector<std::string> keys = [] {
        // The set merges keys that several products share and sorts them, so a drawn index does
        // not depend on the order of the product table.
        std::set<std::string> all;
        for (const products::ProductRow& row : products::productTable())
            for (const settings::KeySpec& k : settings::productKeys(row.index)) all.insert(k.key);
        return std::vector<std::string>(all.begin(), all.end());
    }();
    return keys;
}

QString keyValue(Random& r, const settings::KeySpec& k)
{
    const QStringList& items = settings::choiceItems(k.control);
    // 0 to 19 gives the key's missing value. Up to 59, a key with a choice list gets an item or an
    // index; up to 79, the flag-like forms get 0, 1 or 2. What is left below 90 becomes a number,
    // and 90 to 99, drawn only in a rough file, an edge value.
    const int pick = r.below(rough ? 100 : 90);
    if (pick < 20) return k.missing;
    if (!items.isEmpty() && pick < 60) {
        if (k.form == settings::Form::ItemText) return items[r.below(int(items.size()))];
        // The index may be one past the last item: a list of three gives 0 to 3.
        return QString::number(r.below(int(items.size()) + 1));
    }
    if ((k.form == settings::Form::Flag || k.form == settings::Form::Radio || k.form == settings::Form::OneHot) && pick < 80)
        return QString::number(r.below(3));
    if (pick < 90) return number(r);
    return QString::fromLatin1(kEdges[r.below(int(std::size(kEdges)))]);
}

void writeParGen(Random& r, int product, const QString& path)
{
    if (r.chance(3)) return;  // no file
    rough = r.chance(25);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    for (const settings::KeySpec& k : settings::productKeys(product)) {
        if (rough && r.chance(5)) continue;
        root.append_child(k.key.c_str()).text().set(keyValue(r, k).toUtf8().constData());
    }
    // These keys are drawn from all products, this one included, so a key may appear twice in the
    // file.
    const int others = r.chance(20) ? r.below(6) : 0;
    for (int i = 0; i < others; ++i) {
        const std::string& key = everyKey()[size_t(r.below(int(everyKey().size())))];
        root.append_child(key.c_str()).text().set(value(r, key.c_str()).toUtf8().constData());
    }
    writeDocument(r, path, doc, settings::versionOf(product));
}

} // namespace

void generateProject(int productIndex, const products::ProjectFiles& files, Random& random)
{
    writeParGen(random, productIndex, files.FileName_ParGen);
    for (const tables::Schema* s : allSchemas()) {
        // s->path is a pointer to member that selects the ProjectFiles field holding this schema's
        // file path.
        const QString path = files.*s->path;
        if (path.isEmpty() || random.chance(3)) continue;  // the family has no such file, or it is missing
        // Drawn anew for each document, so one project can mix clean and rough files.
        rough = random.chance(25);
        pugi::xml_document doc;
        fillSchema(random, doc.append_child(s->root), *s);
        writeDocument(random, path, doc, s->version(productIndex));
    }
}

} // namespace projgen
