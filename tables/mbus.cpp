#include "tables/mbus.h"

#include "common/text.h"
#include "common/xml.h"
#include "products/products.h"
#include "tables/row_reader.h"
#include "tables/table_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace tables::mbus {

namespace {
const QString k0 = QStringLiteral("0");
const QString k1 = QStringLiteral("1");

products::ProductSet agent() { return products::ProductSet::of(products::Family::MBus, products::EthernetSide::SnmpAgent); }

// The seven SNMP attributes of an entry, `prefix` NS_, IN_ or Var_.
std::vector<Attribute> snmpAttributes(const char* const (&names)[7])
{
    const QString absent[7] = {{}, k1, k1, k0, {}, {}, {}};
    std::vector<Attribute> out;
    for (int i = 0; i < 7; ++i) out.push_back({.name = names[i], .absent = absent[i], .onlyFor = agent()});
    return out;
}

Group nodeGroup()
{
    Group g{
        .rowElement = "Nodo",
        .attributes = {{.name = Enable_Node, .absent = k1}, {.name = ID_Primary, .absent = k1},
                       {.name = ID_Secondary, .absent = k1}, {.name = Descrizione},
                       {.name = Send_SND_NKE, .absent = k0}, {.name = Reset_App, .absent = k0},
                       {.name = Node_State, .absent = k0}, {.name = Ident_Num, .absent = k0},
                       {.name = BCDtoINT_IN, .absent = k0}, {.name = Swap_IN, .absent = k0},
                       {.name = Node_ID_Type, .absent = k0}, {.name = Var_List_Type, .absent = k0},
                       {.name = Cut_After, .absent = k0}},
    };
    for (auto* names : {&kNsNames, &kInNames})
        for (Attribute& a : snmpAttributes(*names)) g.attributes.push_back(a);
    return g;
}

Group variableGroup()
{
    Group g{
        .rowElement = "Variabile",
        .attributes = {{.name = Enable, .absent = k0}, {.name = Desc}, {.name = Type}, {.name = Fun_Field},
                       {.name = Dim}, {.name = Unit, .absent = k0}, {.name = Scale, .absent = k0},
                       {.name = StoNumber, .absent = k0}, {.name = Tariff, .absent = k0},
                       {.name = VIFE, .absent = k0}, {.name = BCDtoINT, .absent = k0},
                       {.name = SWAP, .absent = k0}, {.name = VIF_ASCII, .absent = QString()},
                       {.name = Length, .absent = k0}, {.name = TP_Mod_Regs, .absent = k0},
                       {.name = ForceInteger32, .absent = k0}, {.name = Position, .absent = k1},
                       {.name = Post_Operation, .absent = k0},
                       {.name = Conv_Float, .absent = k0, .onlyFor = agent()}},
    };
    for (Attribute& a : snmpAttributes(kVarNames)) g.attributes.push_back(a);
    return g;
}

QString flag(bool b) { return b ? k1 : k0; }
QString num(int64_t v) { return QString::number(v); }

// What a file's rows of one group are read by, made once per file: the columns, and whether the
// product's file has each attribute.
struct GroupReading {
    GroupReading(const Group& g, int product, std::initializer_list<const char*> extra = {}) : group(g), columns(g, extra)
    {
        for (const Attribute& a : g.attributes) {
            inFile.push_back(a.inFile(product));
            absentNumber.push_back(common::parseInt(a.absent.value_or(QString())));
        }
    }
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

    QString text(const char* name)
    {
        const int c = g_.columns[name];
        if (const pugi::xml_attribute a = cells_[c]) return common::xmlString(a.value());
        return missing(c);
    }
    int number(const char* name)
    {
        const int c = g_.columns[name];
        const Attribute& a = attribute(c);
        const pugi::xml_attribute x = cells_[c];
        if (x) {
            if (const auto v = attrInt(x)) return *v;
        } else {
            fail(a, name);
            if (const std::optional<int32_t> v = g_.absentNumber[size_t(c)]) return *v;
        }
        fail(a, name);
        return common::strToIntDef(a.absent.value_or(k0), 0);
    }
    // No default: none when missing or not a number.
    std::optional<int64_t> number64(const char* name)
    {
        const int c = g_.columns[name];
        if (const pugi::xml_attribute a = cells_[c]) return attrInt64(a);
        return common::parseInt64(missing(c));
    }
    // A flag that defaults to true is cleared only by "0", one that defaults to false set only by "1".
    bool boolean(const char* name)
    {
        const int c = g_.columns[name];
        const bool byDefault = attribute(c).absent == k1;
        if (const pugi::xml_attribute a = cells_[c]) return byDefault ? std::strcmp(a.value(), "0") != 0 : std::strcmp(a.value(), "1") == 0;
        const QString t = missing(c);
        return byDefault ? t != k0 : t == k1;
    }
    void snmp(const char* const (&names)[7], SnmpEntry& e)
    {
        if (!inFile(names[0])) return;
        e = {text(names[0]), boolean(names[1]), boolean(names[2]), number(names[3]), text(names[4]), text(names[5]), text(names[6])};
    }
    bool inFile(const char* name) const { return g_.inFile[size_t(g_.columns[name])]; }
    // An attribute beyond the group's (a node's ID).
    pugi::xml_attribute extra(const char* name) const { return cells_[g_.columns[name]]; }
    const QString& failed() const { return failed_; }

private:
    const Attribute& attribute(int column) const { return g_.group.attributes[size_t(column)]; }
    // The text a missing attribute takes; a required one is the failure, unless one came first.
    QString missing(int column)
    {
        const Attribute& a = attribute(column);
        fail(a, a.name);
        return a.absent.value_or(QString());
    }
    void fail(const Attribute& a, const char* name)
    {
        if (a.required() && mode_ == Mode::Strict && failed_.isEmpty()) failed_ = QString::fromLatin1(name);
    }

    const GroupReading& g_;
    Cells cells_;
    Mode mode_;
    QString failed_;
};

Variable readVariable(Reader& r)
{
    Variable v;
    v.enable = r.boolean(Enable);
    v.description = r.text(Desc);
    v.typeOfData = r.number(Type);
    v.functionField = r.number(Fun_Field);
    v.dimension = r.number(Dim);
    v.unita = r.number(Unit);
    v.scale = r.boolean(Scale);
    v.storageNumber = uint32_t(r.number64(StoNumber).value_or(0));
    v.tariff = r.number(Tariff);
    v.vife = r.number(VIFE);
    v.bcdToInt = r.boolean(BCDtoINT);
    v.swap = r.number(SWAP);
    v.vifAscii = r.text(VIF_ASCII);
    v.length = r.number(Length);
    v.tpModRegs = r.boolean(TP_Mod_Regs);
    v.forceInteger32 = r.boolean(ForceInteger32);
    v.position = r.number(Position);
    v.postOperation = r.number(Post_Operation);
    if (r.inFile(Conv_Float)) v.convFloat = r.boolean(Conv_Float);
    r.snmp(kVarNames, v.snmp);
    return v;
}

Node readNode(Reader& r)
{
    Node n;
    n.enable = r.boolean(Enable_Node);
    n.description = r.text(Descrizione);
    n.sendSnk = r.number(Send_SND_NKE);
    n.resetApp = r.number(Reset_App);
    n.nodeState = r.number(Node_State);
    n.identNum = r.number(Ident_Num);
    n.bcdToIntIn = r.number(BCDtoINT_IN);
    n.swapIdent = r.number(Swap_IN);
    n.idType = r.number(Node_ID_Type);
    n.varListType = r.number(Var_List_Type);
    n.cutAfter = r.number(Cut_After);
    const auto id = attrInt(r.extra(ID));
    if (id && n.idType == 0) {
        n.idPrimary = *id;
        n.idSecondary = 1;
    } else if (id) {
        n.idSecondary = *id;
        n.idPrimary = 1;
    } else {
        n.idPrimary = r.number(ID_Primary);
        n.idSecondary = r.number(ID_Secondary);
    }
    r.snmp(kNsNames, n.ns);
    r.snmp(kInNames, n.in);
    return n;
}

QString failure(const char* element, int number, const QString& attribute)
{
    return QStringLiteral("M_Bus.xml: %1 %2: \"%3\" is missing or not a number").arg(QLatin1String(element)).arg(number).arg(attribute);
}

void writeRow(pugi::xml_node row, const Group& g, int product, const std::function<QString(std::string_view)>& value)
{
    for (const Attribute& a : g.attributes)
        if (a.inFile(product)) common::setAttr(row, a.name, value(a.name));
}

QString snmpValue(std::string_view name, const char* const (&names)[7], const SnmpEntry& e)
{
    const QString values[7] = {e.commName, flag(e.onChange), flag(e.onTimer), num(e.timer), e.desc, e.ipAdd, e.mnemonic};
    for (int i = 0; i < 7; ++i)
        if (name == names[i]) return values[i];
    return {};
}
} // namespace

const Schema& schema()
{
    static const Schema s{
        .root = "M-Bus_Network",
        .path = &products::ProjectFiles::FileName_M_Bus,
        .groups = {nodeGroup(), variableGroup()},
        .versions = {{.products = products::ProductSet::of(products::Family::MBus), .version = "1.310"}},
    };
    return s;
}

LoadResult read(const pugi::xml_document& doc, int productIndex, Mode mode)
{
    LoadResult result;
    const Schema& s = schema();
    const GroupReading nodes(s.groups[kNodes], productIndex, {ID}), variables(s.groups[kVariables], productIndex);
    int nodeNumber = 0;
    for (pugi::xml_node row = tables::root(doc).first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        ++nodeNumber;
        Reader r(row, nodes, mode);
        Node node = readNode(r);
        if (!r.failed().isEmpty()) {
            result.error = failure("Nodo", nodeNumber, r.failed());
            return result;
        }
        int varNumber = 0;
        for (pugi::xml_node vrow = row.first_child(); vrow; vrow = vrow.next_sibling()) {
            if (vrow.type() != pugi::node_element) continue;
            ++varNumber;
            Reader vr(vrow, variables, mode);
            Variable v = readVariable(vr);
            if (!vr.failed().isEmpty()) {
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
    if (r.status == common::XmlLoad::Missing) return;
    if (!r) {
        error_ = path + QStringLiteral(": ") + r.message;
        return;
    }
    exists_ = true;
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

void write(pugi::xml_document& doc, const Network& network, int productIndex)
{
    const Schema& s = schema();
    const pugi::xml_node root = tables::newDocument(s, productIndex, doc);
    for (const Node& n : network.nodes) {
        const pugi::xml_node row = tables::appendRow(root, s.groups[kNodes]);
        writeRow(row, s.groups[kNodes], productIndex, [&](std::string_view a) -> QString {
            const std::pair<const char*, QString> values[] = {
                {Enable_Node, flag(n.enable)}, {ID_Primary, num(n.idPrimary)}, {ID_Secondary, num(n.idSecondary)},
                {Descrizione, n.description}, {Send_SND_NKE, num(n.sendSnk)}, {Reset_App, num(n.resetApp)},
                {Node_State, num(n.nodeState)}, {Ident_Num, num(n.identNum)}, {BCDtoINT_IN, num(n.bcdToIntIn)},
                {Swap_IN, num(n.swapIdent)}, {Node_ID_Type, num(n.idType)}, {Var_List_Type, num(n.varListType)},
                {Cut_After, num(n.cutAfter)}};
            for (const auto& [name, value] : values)
                if (a == name) return value;
            return a.starts_with("NS_") ? snmpValue(a, kNsNames, n.ns) : snmpValue(a, kInNames, n.in);
        });
        for (const Variable& v : n.vars) {
            const pugi::xml_node vrow = tables::appendRow(row, s.groups[kVariables]);
            writeRow(vrow, s.groups[kVariables], productIndex, [&](std::string_view a) -> QString {
                const std::pair<const char*, QString> values[] = {
                    {Enable, flag(v.enable)}, {Desc, v.description}, {Type, num(v.typeOfData)},
                    {Fun_Field, num(v.functionField)}, {Dim, num(v.dimension)}, {Unit, num(v.unita)},
                    {Scale, flag(v.scale)}, {StoNumber, num(v.storageNumber)}, {Tariff, num(v.tariff)},
                    {VIFE, num(v.vife)}, {BCDtoINT, flag(v.bcdToInt)}, {SWAP, num(v.swap)},
                    {VIF_ASCII, v.vifAscii}, {Length, num(v.length)}, {TP_Mod_Regs, flag(v.tpModRegs)},
                    {ForceInteger32, flag(v.forceInteger32)}, {Position, num(v.position)},
                    {Post_Operation, num(v.postOperation)}, {Conv_Float, flag(v.convFloat)}};
                for (const auto& [name, value] : values)
                    if (a == name) return value;
                return snmpValue(a, kVarNames, v.snmp);
            });
        }
    }
}

int valueBytes(const Variable& v)
{
    static const int kWidths[] = {1, 2, 4, 8, 3, 6, 4};
    if (v.typeOfData == kTimePoint && v.tpModRegs) return 6;
    if (v.forceInteger32 || v.convFloat) return 4;
    if (v.dimension == kVariableLength) return v.length;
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
        if (!inImage(n)) continue;
        sum += (n.nodeState == 1 ? 1 : 0) + (n.identNum == 1 ? 4 : 0);
        for (const Variable& v : n.vars)
            if (v.enable) sum += valueBytes(v) + scaleBytes(v, productIndex);
    }
    return sum == 0 ? 1 : sum;
}

} // namespace tables::mbus
