#include "descriptions/snmp_mib.h"

#include "common/text.h"
#include "tables/row_reader.h"
#include "tables/snmp_trap.h"
#include "tables/table_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace descriptions {

namespace {
namespace st = tables::snmp_trap;

// The longest identifier SMI allows.
constexpr size_t kNameWidth = 64;

// Names the module defines itself, and words a row name may not take.
const char* const kFixedNames[] = {
    "identity", "velmor", "gateway", "application", "data", "hellostring", "countin", "countout", "bufferin",
    "bufferinval", "bufferout", "bufferoutval", "traps", "trapsval", "enterprises", "displayString",
    "timeStamp", "current", "deprecated", "obsolete", "mandatory", "optional", "iso", "org", "dod",
    "internet", "private", "zeroDotZero",
};

// The three attributes read, each looked up in its row by name.
std::vector<MibObject> objectsOf(pugi::xml_node holder, const tables::Group& group)
{
    const tables::Columns columns = tables::Columns::of(group, {st::Enable, st::Description, st::Type});
    const int enable = columns[st::Enable], description = columns[st::Description], type = columns[st::Type];
    tables::Cells cells;
    std::vector<MibObject> out;
    out.reserve(size_t(tables::rowCount(holder)));
    for (pugi::xml_node row : holder.children()) {
        if (row.type() != pugi::node_element) continue;
        cells.read(row, columns);
        if (!tables::upperIs(cells[enable], "Y")) continue;
        out.push_back({cells[description].value(), tables::upperIs(cells[type], "INT")});
    }
    return out;
}

bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A code unit of a description: UTF-16 of text outside ASCII, a byte of ASCII text.
char16_t unitOf(QChar q) { return q.unicode(); }
char16_t unitOf(char c) { return char16_t(uint8_t(c)); }

// A row's description as the module takes it apart: its bytes when they are ASCII, else the UTF-16 text
// they stand for (one "?" per unit of it outside printable ASCII, as it always was).
class Description {
public:
    explicit Description(const std::string& utf8) : bytes_(utf8)
    {
        if (!std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; }))
            wide_ = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    // Calls f with the text's units: a std::string_view or a QStringView.
    template <typename F>
    void visit(F&& f) const
    {
        if (wide_.isNull()) f(bytes_);
        else f(QStringView(wide_));
    }

private:
    std::string_view bytes_;
    QString wide_;  // null for ASCII text
};

// Decimal digits of n, without an allocation.
struct Number {
    explicit Number(uint64_t n) { size = size_t(std::to_chars(digits, digits + sizeof digits, n).ptr - digits); }
    operator std::string_view() const { return {digits, size}; }
    char digits[20];
    size_t size;
};

// A name as the module spells it: at most kNameWidth characters, kept without an allocation.
struct Name {
    char text[kNameWidth];
    size_t size = 0;
    operator std::string_view() const { return {text, size}; }
    // Appends what of `s` fits.
    void append(std::string_view s)
    {
        const size_t n = std::min(s.size(), kNameWidth - size);
        if (n == 0) return;  // an empty view may carry no pointer, and memcpy takes none
        std::memcpy(text + size, s.data(), n);
        size += n;
    }
};

// Gives each row a valid identifier that no other name of the module takes (compared without case,
// as the tools do): the description when it already is one, else its letters and digits starting with a
// lower-case letter, else the numbered default. The names taken lie lower-cased one after the other in
// one buffer, found through an open-addressed table: no allocation per name.
class Names {
public:
    explicit Names(size_t rows)
    {
        // Every name the module can take: the fixed ones, the data blocks, a notification per read row, the rows.
        const size_t most = std::size(kFixedNames) + 16 + 2 * rows;
        size_t capacity = 64;
        while (capacity < 2 * most) capacity *= 2;
        slots_.resize(capacity);
        keys_.reserve(512 + rows * 16);
        for (const char* n : kFixedNames) insert(joined(n, {}));
        for (int k = 1; k <= 8; ++k) {
            const Number n{uint64_t(k)};
            insert(joined("bufferinblk", n));
            insert(joined("bufferoutblk", n));
        }
    }
    // Notification names are fixed: reserve them before any row is named.
    void reserve(const Name& name) { insert(name); }

    // The row's name into `name`.
    template <typename Units>
    void take(const Units& description, std::string_view fallback, Name& name)
    {
        Name& base = name;
        base.size = 0;
        bool first = true;
        for (const auto unit : description) {
            char16_t c = unitOf(unit);
            if (!isLower(c) && !isUpper(c) && !isDigit(c)) continue;
            if (first) {
                first = false;
                if (isUpper(c)) c = char16_t(c - u'A' + u'a');
                else if (isDigit(c)) base.append(fallback);
            }
            if (base.size == kNameWidth) break;
            base.text[base.size++] = char(c);
        }
        if (base.size == 0) base.append(fallback);
        if (insert(base)) return;
        // The suffixes grow, so each is written past what the later tries keep of the base.
        const size_t width = base.size;
        for (uint64_t k = 2;; ++k) {
            const Number suffix(k);
            name.size = std::min(width, kNameWidth - std::string_view(suffix).size());
            name.append(suffix);
            if (insert(name)) return;
        }
    }

    static Name joined(std::string_view a, std::string_view b)
    {
        Name n;
        n.append(a);
        n.append(b);
        return n;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t at = 0;
        uint32_t size = 0;  // 0: free (no name is empty)
    };

    // False when the name, without case, is taken already.
    bool insert(const Name& name)
    {
        Name key;
        key.size = name.size;
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < name.size; ++i) {
            const char c = name.text[i] >= 'A' && name.text[i] <= 'Z' ? char(name.text[i] - 'A' + 'a') : name.text[i];
            key.text[i] = c;
            hash = (hash ^ uint8_t(c)) * 16777619u;
        }
        if (2 * (count_ + 1) > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.size == 0) {
                s = {hash, uint32_t(keys_.size()), uint32_t(key.size)};
                keys_.append(key.text, key.size);
                ++count_;
                return true;
            }
            if (s.hash == hash && s.size == key.size && std::memcmp(keys_.data() + s.at, key.text, key.size) == 0) return false;
        }
    }
    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.size == 0) continue;
            size_t i = s.hash & mask;
            while (slots_[i].size != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::string keys_;
    size_t count_ = 0;
};

// The module's text, built in one buffer written through a pointer (QByteArray::append costs a
// detach check and an insert per call).
class Text {
public:
    explicit Text(qsizetype reserve) { grow(reserve); }
    // One CRLF-ended line of parts.
    template <typename... Parts>
    void line(const Parts&... parts)
    {
        (add(parts), ...);
        add("\r\n");
    }
    // A literal's length is known here: its copy is a few moves, not a call.
    template <size_t N>
    void add(const char (&p)[N])
    {
        room(N - 1);
        std::memcpy(data_ + used_, p, N - 1);
        used_ += qsizetype(N - 1);
    }
    void add(std::string_view p)
    {
        // An empty view may carry no pointer at all, and memcpy takes none.
        if (p.empty()) return;
        room(p.size());
        std::memcpy(data_ + used_, p.data(), p.size());
        used_ += qsizetype(p.size());
    }
    void add(char c)
    {
        room(1);
        data_[used_++] = c;
    }
    // A description string holds no double quote; other characters outside printable ASCII become "?".
    template <typename Units>
    void quotedBody(const Units& text)
    {
        room(size_t(text.size()));
        for (const auto unit : text) {
            const char16_t c = unitOf(unit);
            if (c == u'"') continue;
            data_[used_++] = (c >= 32 && c < 127) ? char(c) : '?';
        }
    }
    void quoted(QStringView text)
    {
        add('"');
        quotedBody(text);
        add('"');
    }
    void quoted(const Description& text)
    {
        add('"');
        text.visit([this](const auto& units) { quotedBody(units); });
        add('"');
    }
    QByteArray take()
    {
        out_.resize(used_);
        return std::move(out_);
    }

private:
    void room(size_t n)
    {
        if (used_ + qsizetype(n) > out_.size()) grow(used_ + qsizetype(n));
    }
    void grow(qsizetype atLeast)
    {
        out_.resize(std::max(atLeast, 2 * out_.size()));
        data_ = out_.data();
    }
    QByteArray out_;
    char* data_ = nullptr;
    qsizetype used_ = 0;
};

struct Named {
    Name name;
    Description description;
    bool isInt;
    int number;
};

std::vector<Named> nameAll(const std::vector<MibObject>& objects, std::string_view prefix, Names& names)
{
    std::vector<Named> out;
    out.reserve(objects.size());
    char fallback[64];
    std::copy(prefix.begin(), prefix.end(), fallback);
    int n = 0;
    for (const MibObject& o : objects) {
        ++n;
        const char* end = std::to_chars(fallback + prefix.size(), fallback + sizeof fallback, n).ptr;
        Named& r = out.emplace_back(Named{{}, Description(o.description), o.isInt, n});
        const std::string_view f(fallback, size_t(end - fallback));
        r.description.visit([&](const auto& units) { names.take(units, f, r.name); });
    }
    return out;
}

std::string_view syntax(const Named& o) { return o.isInt ? "INTEGER" : "OCTET STRING"; }
} // namespace

MibIdentity mibIdentity()
{
    return {QStringLiteral(MEKANOR_MIB_ORGANIZATION),
            {QStringLiteral(MEKANOR_MIB_CONTACT_1), QStringLiteral(MEKANOR_MIB_CONTACT_2),
             QStringLiteral(MEKANOR_MIB_CONTACT_3), QStringLiteral(MEKANOR_MIB_CONTACT_4)},
            uint32_t(MEKANOR_MIB_ENTERPRISE)};
}

MibObjects Load_MIB_Objects(int productIndex, const products::ProjectFiles& files)
{
    MibObjects objects;
    const QString& path = files.*st::schema().path;
    pugi::xml_document doc;
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return objects;
    if (!r) throw DescriptionError(QStringLiteral("Cannot read %1: %2").arg(path, r.message));
    const pugi::xml_node root = tables::root(doc);
    const auto& groups = st::schema().groups;
    objects.read = objectsOf(tables::holder(root, groups[st::kRead]), groups[st::kRead]);
    if (st::hasWriteRows(productIndex)) objects.write = objectsOf(tables::holder(root, groups[st::kWrite]), groups[st::kWrite]);
    return objects;
}

QByteArray mibText(const MibObjects& objects, const MibIdentity& identity)
{
    const size_t rows = objects.read.size() + objects.write.size();
    Names names(rows);
    for (size_t n = 1; n <= objects.read.size(); ++n) names.reserve(Names::joined("trapval", Number(n)));
    const std::vector<Named> reads = nameAll(objects.read, "bufferinval", names);
    const std::vector<Named> writes = nameAll(objects.write, "bufferoutval", names);

    Text t(qsizetype(4096 + 320 * rows));
    t.line("GATEWAY DEFINITIONS ::= BEGIN");
    t.line("IMPORTS");
    // The notifications need their macro, or the module is no SMI.
    t.line("       MODULE-IDENTITY,OBJECT-TYPE,NOTIFICATION-TYPE");
    t.line("         FROM SNMPv2-SMI");
    t.line("         DisplayString, TimeStamp");
    t.line("         FROM SNMPv2-TC");
    t.line("         enterprises");
    t.line("         FROM RFC1155-SMI;");
    t.line("");
    t.line("identity MODULE-IDENTITY");
    t.line("    LAST-UPDATED \"201701310000Z\"");
    t.add("    ORGANIZATION ");
    t.quoted(identity.organization);
    t.line();
    t.line("    CONTACT-INFO");
    // The four contact lines make one string.
    const auto contact = [&](qsizetype k) { return k < identity.contact.size() ? QStringView(identity.contact[k]) : QStringView(); };
    t.add("\t \"");
    t.quotedBody(contact(0));
    t.line();
    for (qsizetype k = 1; k <= 3; ++k) {
        t.add("    ");
        t.quotedBody(contact(k));
        t.line(k == 3 ? "\"" : "");
    }
    t.line("    DESCRIPTION");
    t.line("\t\"MIB objects for agent module \"");
    t.line("    REVISION     \"201701310000Z\"");
    t.line("    DESCRIPTION");
    t.line("\t\"Corrected notification \"");
    t.line("    REVISION     \"200202060000Z\"");
    t.line("    DESCRIPTION");
    t.line("\t\"First draft\"");
    t.line("    ::= { velmor 2 }");
    t.line("velmor          OBJECT IDENTIFIER ::= { enterprises ", Number(identity.enterprise), " }");
    t.line("gateway OBJECT IDENTIFIER::= { velmor 1 }");
    t.line("application OBJECT IDENTIFIER::= { gateway 1 }");
    t.line("data OBJECT IDENTIFIER::= { application 1 }");
    t.line("hellostring OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS read-only  STATUS current  DESCRIPTION \"\" ::= { data 1}");
    t.line("countin  OBJECT-TYPE SYNTAX INTEGER       MAX-ACCESS read-only  STATUS current  DESCRIPTION \"\" ::= { data 2}");
    t.line("countout  OBJECT-TYPE SYNTAX INTEGER       MAX-ACCESS read-write STATUS current  DESCRIPTION \"\" ::= { data 3}");
    const auto buffers = [&](std::string_view node, int arc, std::string_view access, const std::vector<Named>& rows) {
        t.line(node, " OBJECT IDENTIFIER::= { data ", Number(uint64_t(arc)), " }");
        for (int k = 1; k <= 8; ++k) {
            const Number n(static_cast<uint64_t>(k));
            t.line(node, "blk", n, " OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS ", access,
                   " STATUS current DESCRIPTION \"data block n.", n, "\" ::= { ", node, " ", n, " }");
        }
        t.line(" ", node, "val OBJECT IDENTIFIER::= { ", node, " 9 }");
        for (const Named& r : rows) {
            t.add(r.name);
            t.add(" OBJECT-TYPE SYNTAX ");
            t.add(syntax(r));
            t.add(" MAX-ACCESS ");
            t.add(access);
            t.add(" STATUS current DESCRIPTION ");
            t.quoted(r.description);
            t.line(" ::= { ", node, "val ", Number(uint64_t(r.number)), " }");
        }
    };
    buffers("bufferin", 4, "read-only", reads);
    buffers("bufferout", 5, "read-write", writes);
    // The converter sends its traps under arc 1; a manager knows them only by these numbers.
    t.line("traps OBJECT IDENTIFIER::= { application 2 }");
    t.line(" trapsval OBJECT IDENTIFIER::= { traps 1 }");
    // A notification names the objects it carries; SYNTAX and MAX-ACCESS are no part of it in SMI.
    for (const Named& r : reads) {
        const Number n(static_cast<uint64_t>(r.number));
        t.add("trapval");
        t.add(n);
        t.add(" NOTIFICATION-TYPE OBJECTS { ");
        t.add(r.name);
        t.add(" } STATUS current DESCRIPTION ");
        t.quoted(r.description);
        t.line(" ::= { trapsval ", n, " }");
    }
    t.line("END");
    return t.take();
}

void Write_MIB_File(const QString& FileName, const MibObjects& objects, const MibIdentity& identity)
{
    writeDescriptionFile(FileName, mibText(objects, identity));
}

void Create_MIB_File(state::AppState& state)
{
    DescriptionSave save;
    save.dialog.folder = state.Project_Path;
    save.dialog.filter = QStringLiteral("Management Information Base (*.mib)|*.mib");
    save.dialog.defaultExt = QStringLiteral("*.mib");
    save.overwriteQuestion = 1103;
    save.write = [&](const QString& path) { Write_MIB_File(path, Load_MIB_Objects(state.ProductIndex, state.files), mibIdentity()); };
    saveDescription(state, save);
}

} // namespace descriptions
