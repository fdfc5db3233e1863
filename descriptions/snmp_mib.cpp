#include "descriptions/snmp_mib.h"

#include "common/file.h"
#include "common/text.h"
#include "tables/snmp_trap.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <QSet>
#include <stdexcept>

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
        for (const char* n : kFixedNames) taken_.insert(QString::fromLatin1(n).toLower());
        for (int k = 1; k <= 8; ++k) {
            taken_.insert(QStringLiteral("bufferinblk%1").arg(k));
            taken_.insert(QStringLiteral("bufferoutblk%1").arg(k));
        }
    }
    // Notification names are fixed: reserve them before any row is named.
    void reserve(const QString& name) { taken_.insert(name.toLower()); }

    QString take(const QString& description, const QString& fallback)
    {
        QString base;
        for (QChar c : description)
            if (isLower(c) || isUpper(c) || isDigit(c)) base += c;
        if (!base.isEmpty() && isUpper(base[0])) base[0] = base[0].toLower();
        if (!base.isEmpty() && isDigit(base[0])) base.prepend(fallback);
        if (base.isEmpty()) base = fallback;
        base.truncate(kNameWidth);
        QString name = base;
        for (int k = 2; taken_.contains(name.toLower()); ++k) name = base + QString::number(k);
        taken_.insert(name.toLower());
        return name;
    }

private:
    QSet<QString> taken_;
};

// A description string holds no double quote; other characters outside printable ASCII become "?".
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'"') continue;
        out += (c.unicode() >= 32 && c.unicode() < 127) ? c : QChar(u'?');
    }
    return out + u'"';
}

struct Named {
    QString name;
    const MibObject* object;
    int number;
};

std::vector<Named> nameAll(const std::vector<MibObject>& objects, const QString& fallback, Names& names)
{
    std::vector<Named> out;
    int n = 0;
    for (const MibObject& o : objects) {
        ++n;
        out.push_back({names.take(o.description, fallback + QString::number(n)), &o, n});
    }
    return out;
}

// The row's description, or its object's name when it has none.
QString describe(const Named& r) { return quoted(r.object->description.isEmpty() ? r.name : r.object->description); }

QString syntax(const MibObject& o) { return o.isInt ? QStringLiteral("Integer32") : QStringLiteral("OCTET STRING"); }

QString joined(const QStringList& names, const QString& indent)
{
    return indent + names.join(QStringLiteral(",\r\n") + indent);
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
    for (size_t n = 1; n <= objects.read.size(); ++n) names.reserve(QStringLiteral("trapval%1").arg(n));
    const std::vector<Named> reads = nameAll(objects.read, QStringLiteral("bufferinval"), names);
    const std::vector<Named> writes = nameAll(objects.write, QStringLiteral("bufferoutval"), names);

    QStringList l;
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
    QStringList objectNames = {"hellostring", "countin", "countout"};
    const auto buffers = [&](const QString& node, int arc, const char* access, const std::vector<Named>& rows) {
        l << QStringLiteral("%1 OBJECT IDENTIFIER::= { data %2 }").arg(node).arg(arc);
        for (int k = 1; k <= 8; ++k) {
            l << QStringLiteral("%1blk%2 OBJECT-TYPE SYNTAX OCTET STRING MAX-ACCESS %3 STATUS current DESCRIPTION "
                                "\"data block n.%2\" ::= { %1 %2 }")
                     .arg(node).arg(k).arg(QLatin1String(access));
            objectNames << QStringLiteral("%1blk%2").arg(node).arg(k);
        }
        l << QStringLiteral(" %1val OBJECT IDENTIFIER::= { %1 9 }").arg(node);
        for (const Named& r : rows) {
            l << QStringLiteral("%1 OBJECT-TYPE SYNTAX %2 MAX-ACCESS %3 STATUS current DESCRIPTION %4 ::= { %5val %6 }")
                     .arg(r.name, syntax(*r.object), QLatin1String(access), describe(r), node)
                     .arg(r.number);
            objectNames << r.name;
        }
    };
    buffers(QStringLiteral("bufferin"), 4, "read-only", reads);
    buffers(QStringLiteral("bufferout"), 5, "read-write", writes);
    // Notifications sit under an arc 0, so that they map back onto SNMPv1 traps.
    l << "traps OBJECT IDENTIFIER::= { application 2 }"
      << " trapsval OBJECT IDENTIFIER::= { traps 0 }";
    QStringList notificationNames;
    for (const Named& r : reads) {
        const QString name = QStringLiteral("trapval%1").arg(r.number);
        l << QStringLiteral("%1 NOTIFICATION-TYPE OBJECTS { %2 } STATUS current DESCRIPTION %3 ::= { trapsval %4 }")
                 .arg(name, r.name, describe(r))
                 .arg(r.number);
        notificationNames << name;
    }
    // Every object and notification belongs to a group, and the groups to the compliance statement.
    l << "conformance OBJECT IDENTIFIER::= { application 3 }"
      << "gatewayGroups OBJECT IDENTIFIER::= { conformance 1 }"
      << "gatewayCompliances OBJECT IDENTIFIER::= { conformance 2 }"
      << "gatewayObjectGroup OBJECT-GROUP"
      << "    OBJECTS {"
      << joined(objectNames, QStringLiteral("        "))
      << "    }"
      << "    STATUS current"
      << "    DESCRIPTION \"The objects of the gateway.\""
      << "    ::= { gatewayGroups 1 }";
    QString groups = QStringLiteral("gatewayObjectGroup");
    if (!notificationNames.isEmpty()) {
        l << "gatewayNotificationGroup NOTIFICATION-GROUP"
          << "    NOTIFICATIONS {"
          << joined(notificationNames, QStringLiteral("        "))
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
    return l.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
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
