#include "descriptions/snmp_mib.h"

#include "common/file.h"
#include "common/text.h"
#include "tables/snmp_trap.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace descriptions {

namespace {
namespace st = tables::snmp_trap;

// The longest identifier the field's tools take without a warning, less room for a numeric suffix.
constexpr qsizetype kNameWidth = 28;

// Names the module defines itself, and words a row name may not take.
const char* const kFixedNames[] = {
    "identity", "velmor", "gateway", "application", "data", "hellostring", "countin", "countout", "bufferin",
    "bufferinval", "bufferout", "bufferoutval", "traps", "trapsval", "conformance", "gatewayGroups",
    "gatewayCompliances", "gatewayObjectGroup", "gatewayNotificationGroup", "gatewayCompliance",
    "enterprises", "current", "deprecated", "obsolete", "mandatory", "optional", "iso", "org", "dod",
    "internet", "private", "zeroDotZero",
};

bool enabled(pugi::xml_node row)
{
    return common::upperAZ(QString::fromUtf8(row.attribute(st::Enable).value())) == QLatin1String("Y");
}

std::vector<MibObject> objectsOf(pugi::xml_node holder)
{
    std::vector<MibObject> out;
    for (pugi::xml_node row : holder.children()) {
        if (row.type() != pugi::node_element || !enabled(row)) continue;
        out.push_back({QString::fromUtf8(row.attribute(st::Description).value()),
                       common::upperAZ(QString::fromUtf8(row.attribute(st::Type).value())) == QLatin1String("INT")});
    }
    return out;
}

bool isLower(QChar c) { return c >= u'a' && c <= u'z'; }
bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Gives each row a valid identifier that no other name of the module takes (compared without case,
// as the tools do): the description when it already is one, else its letters and digits starting with a
// lower-case letter, else the numbered default.
class Names {
public:
    Names()
    {
        taken_.reserve(1024);
        for (const char* n : kFixedNames) insert(n);
        for (int k = 1; k <= 8; ++k) {
            insert("bufferinblk" + QByteArray::number(k));
            insert("bufferoutblk" + QByteArray::number(k));
        }
    }
    // Notification names are fixed: reserve them before any row is named.
    void reserve(const QByteArray& name) { insert(name); }

    QByteArray take(const QString& description, const QByteArray& fallback)
    {
        QByteArray base;
        base.reserve(description.size() + fallback.size());
        for (QChar c : description)
            if (isLower(c) || isUpper(c) || isDigit(c)) base += char(c.unicode());
        if (!base.isEmpty() && isUpper(QChar(base[0]))) base[0] = char(base[0] - 'A' + 'a');
        if (!base.isEmpty() && isDigit(QChar(base[0]))) base.prepend(fallback);
        if (base.isEmpty()) base = fallback;
        base.truncate(kNameWidth);
        QByteArray name = base;
        for (int k = 2; !insert(name); ++k) name = base + QByteArray::number(k);
        return name;
    }

private:
    // False when the name, without case, is taken already.
    bool insert(const QByteArray& name)
    {
        std::string key(name.constData(), size_t(name.size()));
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return taken_.insert(std::move(key)).second;
    }
    std::unordered_set<std::string> taken_;
};

// A description string holds no double quote; other characters outside printable ASCII become "?".
QByteArray quoted(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (QChar c : text) {
        if (c == u'"') continue;
        out += (c.unicode() >= 32 && c.unicode() < 127) ? char(c.unicode()) : '?';
    }
    return out + '"';
}

struct Named {
    QByteArray name;
    const MibObject* object;
    int number;
    QByteArray description;  // quoted, as the file holds it
};

std::vector<Named> nameAll(const std::vector<MibObject>& objects, const QByteArray& fallback, Names& names)
{
    std::vector<Named> out;
    out.reserve(objects.size());
    int n = 0;
    for (const MibObject& o : objects) {
        ++n;
        QByteArray name = names.take(o.description, fallback + QByteArray::number(n));
        // A row without a description is described by its object's name.
        QByteArray description = o.description.isEmpty() ? '"' + name + '"' : quoted(o.description);
        out.push_back({std::move(name), &o, n, std::move(description)});
    }
    return out;
}

const char* syntax(const MibObject& o) { return o.isInt ? "Integer32" : "OCTET STRING"; }

// The module's lines, CRLF-ended, in the file's single-byte form.
class Lines {
public:
    Lines& operator<<(const QString& text) { return *this << text.toLatin1(); }
    Lines& operator<<(const QByteArray& text)
    {
        line({text});
        return *this;
    }
    Lines& operator<<(const char* text)
    {
        line({text});
        return *this;
    }
    // One line of parts, without building it first.
    void line(std::initializer_list<QByteArrayView> parts)
    {
        for (QByteArrayView p : parts) out_.append(p.data(), size_t(p.size()));
        out_ += "\r\n";
    }
    void reserve(qsizetype bytes) { out_.reserve(size_t(bytes)); }
    QByteArray take() const { return QByteArray(out_.data(), qsizetype(out_.size())); }

private:
    std::string out_;  // appends without the detach checks of QByteArray
};

QByteArray joined(const QByteArrayList& names, const QByteArray& indent)
{
    return indent + names.join(",\r\n" + indent);
}
} // namespace

MibIdentity mibIdentity()
{
    return {QStringLiteral(MEKANOR_MIB_ORGANIZATION),
            {QStringLiteral(MEKANOR_MIB_CONTACT_1), QStringLiteral(MEKANOR_MIB_CONTACT_2),
             QStringLiteral(MEKANOR_MIB_CONTACT_3), QStringLiteral(MEKANOR_MIB_CONTACT_4)},
            uint32_t(MEKANOR_MIB_ENTERPRISE)};
}

MibObjects Load_MIB_Objects(int productIndex, const shell::ProjectFiles& files)
{
    MibObjects objects;
    const QString& path = files.*st::schema().path;
    pugi::xml_document doc;
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return objects;
    if (!r) throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, r.message).toStdString());
    const pugi::xml_node root = tables::root(doc);
    objects.read = objectsOf(tables::holder(root, st::schema().groups[st::kRead]));
    if (st::hasWriteRows(productIndex)) objects.write = objectsOf(tables::holder(root, st::schema().groups[st::kWrite]));
    return objects;
}

QByteArray mibText(const MibObjects& objects, const MibIdentity& identity)
{
    Names names;
    for (size_t n = 1; n <= objects.read.size(); ++n) names.reserve("trapval" + QByteArray::number(qsizetype(n)));
    const std::vector<Named> reads = nameAll(objects.read, "bufferinval", names);
    const std::vector<Named> writes = nameAll(objects.write, "bufferoutval", names);

    Lines l;
    l.reserve(qsizetype(512 + 384 * (reads.size() + writes.size())));
    // The tools want a module name ending in -MIB and a text in every DESCRIPTION.
    l << "GATEWAY-MIB DEFINITIONS ::= BEGIN"
      << "IMPORTS"
      // Only what the module uses: the notification macros when a read row gives one.
      << (reads.empty() ? "       MODULE-IDENTITY,OBJECT-TYPE,Integer32,enterprises"
                        : "       MODULE-IDENTITY,OBJECT-TYPE,NOTIFICATION-TYPE,Integer32,enterprises")
      << "         FROM SNMPv2-SMI"
      << (reads.empty() ? "         MODULE-COMPLIANCE,OBJECT-GROUP" : "         MODULE-COMPLIANCE,OBJECT-GROUP,NOTIFICATION-GROUP")
      << "         FROM SNMPv2-CONF;"
      << ""
      << "identity MODULE-IDENTITY"
      << "    LAST-UPDATED \"201701310000Z\""
      << "    ORGANIZATION " + quoted(identity.organization)
      << "    CONTACT-INFO";
    QStringList contact = identity.contact;
    while (contact.size() < 4) contact << QString();
    l << "\t " + quoted(contact[0]).chopped(1);
    l << "    " + quoted(contact[1]).mid(1).chopped(1);
    l << "    " + quoted(contact[2]).mid(1).chopped(1);
    l << "    " + quoted(contact[3]).mid(1);
    l << "    DESCRIPTION"
      << "\t\"MIB objects for agent module \""
      << "    REVISION     \"201701310000Z\""
      << "    DESCRIPTION"
      << "\t\"Corrected notification \""
      << "    REVISION     \"200202060000Z\""
      << "    DESCRIPTION"
      << "\t\"First draft\""
      << "    ::= { velmor 2 }"
      << QStringLiteral("velmor          OBJECT IDENTIFIER ::= { enterprises %1 }").arg(identity.enterprise)
      << "gateway OBJECT IDENTIFIER::= { velmor 1 }"
      << "application OBJECT IDENTIFIER::= { gateway 1 }"
      << "data OBJECT IDENTIFIER::= { application 1 }"
      << "hellostring OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS read-only  STATUS current  DESCRIPTION \"hellostring\" ::= { data 1}"
      << "countin  OBJECT-TYPE SYNTAX Integer32       MAX-ACCESS read-only  STATUS current  DESCRIPTION \"countin\" ::= { data 2}"
      << "countout  OBJECT-TYPE SYNTAX Integer32       MAX-ACCESS read-write STATUS current  DESCRIPTION \"countout\" ::= { data 3}";
    QByteArrayList objectNames = {"hellostring", "countin", "countout"};
    objectNames.reserve(qsizetype(19 + reads.size() + writes.size()));
    const auto buffers = [&](const QString& node, int arc, const char* access, const std::vector<Named>& rows) {
        l << QStringLiteral("%1 OBJECT IDENTIFIER::= { data %2 }").arg(node).arg(arc);
        for (int k = 1; k <= 8; ++k) {
            l << QStringLiteral("%1blk%2 OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS %3 STATUS current DESCRIPTION "
                                "\"data block n.%2\" ::= { %1 %2 }")
                     .arg(node).arg(k).arg(QLatin1String(access));
            objectNames << node.toLatin1() + "blk" + QByteArray::number(k);
        }
        l << QStringLiteral(" %1val OBJECT IDENTIFIER::= { %1 9 }").arg(node);
        const QByteArray parent = " ::= { " + node.toLatin1() + "val ";
        for (const Named& r : rows) {
            l.line({r.name, " OBJECT-TYPE SYNTAX ", syntax(*r.object), " MAX-ACCESS ", access,
                    " STATUS current DESCRIPTION ", r.description, parent, QByteArray::number(r.number), " }"});
            objectNames << r.name;
        }
    };
    buffers(QStringLiteral("bufferin"), 4, "read-only", reads);
    buffers(QStringLiteral("bufferout"), 5, "read-write", writes);
    // Notifications sit under an arc 0, so that they map back onto SNMPv1 traps.
    l << "traps OBJECT IDENTIFIER::= { application 2 }"
      << " trapsval OBJECT IDENTIFIER::= { traps 0 }";
    QByteArrayList notificationNames;
    notificationNames.reserve(qsizetype(reads.size()));
    for (const Named& r : reads) {
        const QByteArray name = "trapval" + QByteArray::number(r.number);
        l.line({name, " NOTIFICATION-TYPE OBJECTS { ", r.name, " } STATUS current DESCRIPTION ",
                r.description, " ::= { trapsval ", QByteArray::number(r.number), " }"});
        notificationNames << name;
    }
    // Every object and notification belongs to a group, and the groups to the compliance statement.
    l << "conformance OBJECT IDENTIFIER::= { application 3 }"
      << "gatewayGroups OBJECT IDENTIFIER::= { conformance 1 }"
      << "gatewayCompliances OBJECT IDENTIFIER::= { conformance 2 }"
      << "gatewayObjectGroup OBJECT-GROUP"
      << "    OBJECTS {"
      << joined(objectNames, "        ")
      << "    }"
      << "    STATUS current"
      << "    DESCRIPTION \"The objects of the gateway.\""
      << "    ::= { gatewayGroups 1 }";
    QString groups = QStringLiteral("gatewayObjectGroup");
    if (!notificationNames.isEmpty()) {
        l << "gatewayNotificationGroup NOTIFICATION-GROUP"
          << "    NOTIFICATIONS {"
          << joined(notificationNames, "        ")
          << "    }"
          << "    STATUS current"
          << "    DESCRIPTION \"The notifications of the gateway.\""
          << "    ::= { gatewayGroups 2 }";
        groups += QStringLiteral(", gatewayNotificationGroup");
    }
    l << "gatewayCompliance MODULE-COMPLIANCE"
      << "    STATUS current"
      << "    DESCRIPTION \"What an agent of the gateway implements.\""
      << "    MODULE"
      << "        MANDATORY-GROUPS { " + groups + " }"
      << "    ::= { gatewayCompliances 1 }"
      << "END";
    return l.take();
}

void Write_MIB_File(const QString& FileName, const MibObjects& objects, const MibIdentity& identity)
{
    QString error;
    if (!common::writeFileAtomic(FileName, mibText(objects, identity), &error))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(FileName, error).toStdString());
}

void Create_MIB_File(shell::AppState& state)
{
    platform::guarded(state.ui, [&] {
        platform::FileDialogRequest request;
        request.folder = state.Project_Path;
        request.filter = QStringLiteral("Management Information Base (*.mib)|*.mib");
        request.defaultExt = QStringLiteral("*.mib");
        const QString chosen = state.ui.saveFile(request);
        if (chosen.isEmpty()) return;
        // The name is taken as it stands: one that climbs out of its folder or hides a folder is refused.
        const QString name = QFileInfo(chosen).fileName();
        if (chosen.contains(QStringLiteral("/../")) || chosen.endsWith(QStringLiteral("/..")) || name.contains(u'\\') ||
            name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) {
            state.ui.error(QStringLiteral("Error! The file name must not contain \"\\\" or \"..\""));
            return;
        }
        if (QFileInfo::exists(chosen) && !state.ui.yesNo(state.Lang_Strings[1103])) return;
        Write_MIB_File(chosen, Load_MIB_Objects(state.ProductIndex, state.files), mibIdentity());
    });
}

} // namespace descriptions
