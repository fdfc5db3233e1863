/*
 * Reads, writes and measures the M-Bus network; the header's field tables drive the schema, the
 * reader and the writer alike. On reading, a GroupReading resolves the columns once per file and a
 * Reader turns each row's cells into members, noting the first required one that failed. In strict
 * mode read() stops at that row and returns what it has. Writing walks the same fields in the same
 * order, so one column number fits the schema's group both ways. The byte counts work on the
 * model, not on the file.
 */
#include "tables/mbus.h"

#include "common/text.h"
#include "common/xml.h"
#include "products/products.h"
#include "tables/row_reader.h"
#include "tables/table_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tables::mbus {

namespace {
const QString k0 = QStringLiteral("0");
const QString k1 = QStringLiteral("1");

products::ProductSet agent() { return products::ProductSet::of(products::Family::MBus, products::EthernetSide::SnmpAgent); }

// Null must stay distinct from "": without a default the attribute is required, with an empty one
// it may be missing.
std::optional<QString> absentText(const char* absent)
{
    if (!absent) return std::nullopt;
    return *absent ? QString::fromLatin1(absent) : QString();
}

// The group's attributes in column order: the fields, then each SNMP entry's seven.
template <class Row, size_t N, size_t M>
Group group(const char* rowElement, const Field<Row> (&fields)[N], const SnmpFields<Row> (&snmp)[M])
{
    // A node group gets 13 + 2 * 7 = 27 attributes and a variable group 19 + 7 = 26, for every
    // product. onlyFor marks those that some products lack, so column numbers do not shift between
    // products.
    Group g{.rowElement = rowElement};
    for (const Field<Row>& f : fields)
        g.attributes.push_back({.name = f.name, .absent = absentText(f.absent), .onlyFor = f.agentOnly ? agent() : products::ProductSet::all()});
    for (const SnmpFields<Row>& e : snmp)
        for (size_t i = 0; i < std::size(kSnmpFields); ++i)
            g.attributes.push_back({.name = (*e.names)[i], .absent = absentText(kSnmpFields[i].absent), .onlyFor = agent()});
    return g;
}

QString flag(bool b) { return b ? k1 : k0; }
QString num(int64_t v) { return QString::number(v); }

// What a file's rows of one group are read by, made once per file: the columns, and whether the
// product's file has each attribute.
struct GroupReading {
    GroupReading(const Group& g, int product, std::initializer_list<const char*> extra = {}) : group(g), columns(g, extra)
    {
        // Both vectors grow in step with the group's attributes, so one column number indexes all
        // three. Extra names get no entry here and must be read through Reader::extra().
        for (const Attribute& a : g.attributes) {
            inFile.push_back(a.inFile(product));
            absentNumber.push_back(common::parseInt(a.absent.value_or(QString())));
        }
    }
    // Held by reference, so the group must outlive this object; the static schema's groups do.
    const Group& group;
    Columns columns;
    std::vector<bool> inFile;
    std::vector<std::optional<int32_t>> absentNumber;  // the number a missing attribute's text is, if any
};

// Reads one row's attributes with the schema's defaults; the first required one that fails is kept.
// The row's attributes are found in one pass; numbers are read from their bytes.
class Reader {
public:
    Reader(pugi::xml_node row, const GroupReading& g, Mode mode) : g_(g), cells_(row, g.columns), mode_(mode) {}

    // The field of a column, into its member, where the product's file has it.
    template <class Row>
    void read(int column, const Member<Row>& member, Row& row)
    {
        // The member then keeps its initial value and cannot fail, even in strict mode: convFloat
        // stays false where the file has no Conv_Float.
        if (!g_.inFile[size_t(column)]) return;
        // The member pointer's type picks the conversion; row.*p is an lvalue, so its decltype is
        // a reference that has to be stripped first.
        std::visit([&](auto Row::* p) { row.*p = value<std::remove_reference_t<decltype(row.*p)>>(column); }, member);
    }
    // An attribute beyond the group's (a node's ID).
    pugi::xml_attribute extra(const char* name) const { return cells_[g_.columns[name]]; }
    const QString& failed() const { return failed_; }

private:
    template <class T>
    T value(int column)
    {
        // A uint32_t is read through 64 bits, so a storage number such as 4294967295, too large
        // for an int, is kept.
        if constexpr (std::is_same_v<T, bool>) return boolean(column);
        else if constexpr (std::is_same_v<T, int>) return number(column);
        else if constexpr (std::is_same_v<T, uint32_t>) return uint32_t(number64(column).value_or(0));
        else return text(column);
    }
    QString text(int c)
    {
        // An attribute that is present but empty counts as a value; just a missing one takes the
        // default or fails.
        if (const pugi::xml_attribute a = cells_[c]) return common::xmlString(a.value());
        return missing(c);
    }
    int number(int c)
    {
        const Attribute& a = attribute(c);
        const pugi::xml_attribute x = cells_[c];
        if (x) {
            // A Position of "x" falls through to its default 1, as a missing one does. A Type of
            // "x" has no default, so it fails in strict mode and reads as 0 in lenient mode.
            if (const auto v = attrInt(x)) return *v;
        } else {
            fail(a);
            if (const std::optional<int32_t> v = g_.absentNumber[size_t(c)]) return *v;
        }
        fail(a);
        return common::strToIntDef(a.absent.value_or(k0), 0);
    }
    // No default: none when missing or not a number.
    std::optional<int64_t> number64(int c)
    {
        // Text that is present but not a number gives none without trying the default, and value()
        // turns that into 0.
        if (const pugi::xml_attribute a = cells_[c]) return attrInt64(a);
        return common::parseInt64(missing(c));
    }
    // A flag that defaults to true is cleared only by "0", one that defaults to false set only by "1".
    bool boolean(int c)
    {
        // A "2" therefore reads as true for Enable_Node, whose default is "1", but as false for
        // Enable, whose default is "0".
        const bool byDefault = attribute(c).absent == k1;
        if (const pugi::xml_attribute a = cells_[c]) return byDefault ? std::strcmp(a.value(), "0") != 0 : std::strcmp(a.value(), "1") == 0;
        const QString t = missing(c);
        return byDefault ? t != k0 : t == k1;
    }
    const Attribute& attribute(int column) const { return g_.group.attributes[size_t(column)]; }
    // The text a missing attribute takes; a required one is the failure, unless one came first.
    QString missing(int column)
    {
        const Attribute& a = attribute(column);
        fail(a);
        return a.absent.value_or(QString());
    }
    // Has no effect in lenient mode, for an attribute with a default or once a name is held, so
    // repeated calls for one column do no harm. Reading goes on to the end of the row; the caller
    // checks failed() afterwards.
    void fail(const Attribute& a)
    {
        if (a.required() && mode_ == Mode::Strict && failed_.isEmpty()) failed_ = QString::fromLatin1(a.name);
    }

    const GroupReading& g_;
    Cells cells_;
    Mode mode_;
    QString failed_;
};

// Calls f(column, member, holder) for a row's fields in column order: its own, then its SNMP entries'.
template <class Row, size_t N, size_t M, class Holder, class F>
void forEachField(Holder& row, const Field<Row> (&fields)[N], const SnmpFields<Row> (&snmp)[M], F&& f)
{
    // Holder is deduced apart from Row, so the reader can pass a mutable row and the writer a
    // const one.
    for (size_t i = 0; i < N; ++i) f(int(i), fields[i].member, row);
    // The count must match the order in group(): a node's second entry, third field, is column 13
    // + 1 * 7 + 2 = 22, IN_OnTimer.
    for (size_t e = 0; e < M; ++e)
        for (size_t i = 0; i < std::size(kSnmpFields); ++i)
            f(int(N + e * std::size(kSnmpFields) + i), kSnmpFields[i].member, row.*snmp[e].entry);
}

template <class Row, size_t N, size_t M>
Row readRow(Reader& r, const Field<Row> (&fields)[N], const SnmpFields<Row> (&snmp)[M])
{
    Row row;
    forEachField(row, fields, snmp, [&](int column, const auto& member, auto& to) { r.read(column, member, to); });
    return row;
}

Node readNode(Reader& r)
{
    // The row comes first because the ID below needs idType and overrides both addresses. An ID of
    // 5 gives primary 5 and secondary 1 when idType is 0, and the reverse otherwise.
    Node n = readRow(r, kNodeFields, kNodeSnmp);
    // An ID some files carry is the address of the node's type; the other one is 1 then.
    if (const auto id = attrInt(r.extra(ID))) {
        n.idPrimary = n.idType == 0 ? *id : 1;
        n.idSecondary = n.idType == 0 ? 1 : *id;
    }
    return n;
}

QString failure(const char* element, int number, const QString& attribute)
{
    return QStringLiteral("M_Bus.xml: %1 %2: \"%3\" is missing or not a number").arg(QLatin1String(element)).arg(number).arg(attribute);
}

QString text(bool b) { return flag(b); }
QString text(int v) { return num(v); }
// Widened to 64 bits on the way, so a storage number above 2147483647 is not written as a negative
// one.
QString text(uint32_t v) { return num(v); }
QString text(const QString& v) { return v; }

// Where the product's file has them, in column order.
template <class Row, size_t N, size_t M>
void writeRow(pugi::xml_node out, const Group& g, int product, const Row& row, const Field<Row> (&fields)[N],
              const SnmpFields<Row> (&snmp)[M])
{
    forEachField(row, fields, snmp, [&](int column, const auto& member, const auto& from) {
        const Attribute& a = g.attributes[size_t(column)];
        // A column the product's file lacks is left out, not written empty, but still counts, so
        // the later ones keep their index.
        if (a.inFile(product)) std::visit([&](auto p) { common::setAttr(out, a.name, text(from.*p)); }, member);
    });
}
} // namespace

const Schema& schema()
{
    // The groups must keep this order, as kNodes and kVariables index them.
    static const Schema s{
        .root = "M-Bus_Network",
        .path = &products::ProjectFiles::FileName_M_Bus,
        .groups = {group("Nodo", kNodeFields, kNodeSnmp), group("Variabile", kVariableFields, kVariableSnmp)},
        .versions = {{.products = products::ProductSet::of(products::Family::MBus), .version = "1.310"}},
    };
    return s;
}

LoadResult read(const pugi::xml_document& doc, int productIndex, Mode mode)
{
    LoadResult result;
    const Schema& s = schema();
    // ID is an extra column of the node rows, outside the schema's attributes.
    const GroupReading nodes(s.groups[kNodes], productIndex, {ID}), variables(s.groups[kVariables], productIndex);
    int nodeNumber = 0;
    for (pugi::xml_node row = tables::root(doc).first_child(); row; row = row.next_sibling()) {
        // Nodes that are not elements, such as comments, are skipped before counting, so the
        // numbers in messages are 1-based positions among the elements. The element's name is not
        // checked.
        if (row.type() != pugi::node_element) continue;
        ++nodeNumber;
        Reader r(row, nodes, mode);
        Node node = readNode(r);
        // A node that fails on its own attributes is dropped; those before it stay in the result.
        if (!r.failed().isEmpty()) {
            result.error = failure("Nodo", nodeNumber, r.failed());
            return result;
        }
        int varNumber = 0;
        for (pugi::xml_node vrow = row.first_child(); vrow; vrow = vrow.next_sibling()) {
            if (vrow.type() != pugi::node_element) continue;
            ++varNumber;
            Reader vr(vrow, variables, mode);
            Variable v = readRow(vr, kVariableFields, kVariableSnmp);
            if (!vr.failed().isEmpty()) {
                // The node is kept with the variables read before the failing one: if the third
                // variable of Nodo 2 fails, the result holds Nodo 1 whole and Nodo 2 with two
                // variables.
                result.network.nodes.push_back(std::move(node));
                result.error = failure("Variabile", varNumber, vr.failed()) + QStringLiteral(" (Nodo %1)").arg(nodeNumber);
                return result;
            }
            node.vars.push_back(std::move(v));
        }
        result.network.nodes.push_back(std::move(node));
    }
    return result;
}

RawFile::RawFile(const QString& path)
    : nodeColumns_(schema().groups[kNodes], {ID}), variableColumns_(schema().groups[kVariables])
{
    const common::XmlLoadResult r = tables::load(path, doc_);
    // A missing file leaves error_ empty and an unreadable one sets it; exists() is false for
    // both, so error() tells them apart.
    if (r.status == common::XmlLoad::Missing) return;
    if (!r) {
        error_ = path + QStringLiteral(": ") + r.message;
        return;
    }
    exists_ = true;
    // These are handles into doc_, valid only as long as this object lives.
    nodes_ = tables::elements(tables::root(doc_));
}

LoadResult load(const QString& path, int productIndex, Mode mode)
{
    pugi::xml_document doc;
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return {};
    if (!r) return {{}, path + QStringLiteral(": ") + r.message};
    return read(doc, productIndex, mode);
}

// An ID that was read comes out as ID_Primary or ID_Secondary, since ID itself is not among the
// group's attributes.
void write(pugi::xml_document& doc, const Network& network, int productIndex)
{
    const Schema& s = schema();
    const pugi::xml_node root = tables::newDocument(s, productIndex, doc);
    for (const Node& n : network.nodes) {
        const pugi::xml_node row = tables::appendRow(root, s.groups[kNodes]);
        writeRow(row, s.groups[kNodes], productIndex, n, kNodeFields, kNodeSnmp);
        for (const Variable& v : n.vars)
            writeRow(tables::appendRow(row, s.groups[kVariables]), s.groups[kVariables], productIndex, v, kVariableFields, kVariableSnmp);
    }
}

int valueBytes(const Variable& v)
{
    static const int kWidths[] = {1, 2, 4, 8, 3, 6, 4};
    // The order of the tests decides: a time point with tpModRegs takes 6 bytes even if
    // forceInteger32 is set, and a forced or converted value takes 4 even if its dimension is
    // kVariableLength.
    if (v.typeOfData == kTimePoint && v.tpModRegs) return 6;
    if (v.forceInteger32 || v.convFloat) return 4;
    if (v.dimension == kVariableLength) return v.length;
    // Dimensions 0 to 6 index the table, so 3 gives 8 bytes; one outside the table that is not
    // kVariableLength counts as 2.
    return v.dimension >= 0 && v.dimension < 7 ? kWidths[v.dimension] : 2;
}

int scaleBytes(const Variable& v, int productIndex) { return v.scale && !products::isSnmpAgent(productIndex) ? 1 : 0; }

bool inImage(const Node& n)
{
    return n.enable && std::any_of(n.vars.begin(), n.vars.end(), [](const Variable& v) { return v.enable; });
}

int bytesUsed(const Network& network, int productIndex)
{
    int sum = 0;
    for (const Node& n : network.nodes) {
        // A node without an enabled variable adds nothing, not even its state or identification
        // number.
        if (!inImage(n)) continue;
        // With both set to 1, one enabled variable of dimension 2 and a scale byte, a node takes 1
        // + 4 + 4 + 1 = 10 bytes.
        sum += (n.nodeState == 1 ? 1 : 0) + (n.identNum == 1 ? 4 : 0);
        for (const Variable& v : n.vars)
            if (v.enable) sum += valueBytes(v) + scaleBytes(v, productIndex);
    }
    return sum == 0 ? 1 : sum;
}

} // namespace tables::mbus
