#include "common/xml.h"

#include "common/file.h"

#include <QFile>
#include <sstream>

namespace common {

namespace {
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
    pugi::parse_ws_pcdata_single;  // a value made of blanks is a value, not nothing
constexpr unsigned kFormatFlags = pugi::format_raw | pugi::format_no_declaration;
} // namespace

XmlLoadResult loadXmlText(const QByteArray& text, pugi::xml_document& doc)
{
    doc.reset();
    const pugi::xml_parse_result r = doc.load_buffer(text.constData(), size_t(text.size()), kParseFlags);
    if (!r) return {XmlLoad::Malformed, QString::fromUtf8(r.description()) + QStringLiteral(" (offset %1)").arg(r.offset)};
    return {};
}

XmlLoadResult loadXmlFile(const QString& path, pugi::xml_document& doc)
{
    doc.reset();
    QFile f(path);
    if (!f.exists()) return {XmlLoad::Missing, QStringLiteral("file not found")};
    if (!isRegularFile(path)) return {XmlLoad::Unreadable, QStringLiteral("not a regular file")};
    // pugixml reads the file itself, sparing a copy of every project file on each load.
    const pugi::xml_parse_result r = doc.load_file(QFile::encodeName(path).constData(), kParseFlags);
    if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error) {
        doc.reset();
        return {XmlLoad::Unreadable, f.open(QIODevice::ReadOnly) ? QStringLiteral("read error") : f.errorString()};
    }
    if (!r) {
        doc.reset();
        return {XmlLoad::Malformed, QString::fromUtf8(r.description()) + QStringLiteral(" (offset %1)").arg(r.offset)};
    }
    return {};
}

pugi::xml_node documentRoot(const pugi::xml_document& doc)
{
    pugi::xml_node first = doc.first_child();
    return first.type() == pugi::node_element ? first : pugi::xml_node();
}

pugi::xml_node newProjectDocument(pugi::xml_document& doc, const char* rootName, const QString& version)
{
    doc.reset();
    pugi::xml_node root = doc.append_child(rootName);
    const QByteArray comment = QStringLiteral("SW_VERSION = %1").arg(version).toUtf8();
    doc.append_child(pugi::node_comment).set_value(comment.constData());
    return root;
}

QByteArray xmlBytes(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", kFormatFlags, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

bool saveXmlFile(const pugi::xml_document& doc, const QString& path, QString* error)
{
    return writeFileAtomic(path, xmlBytes(doc), error);
}

QString childText(pugi::xml_node parent, const char* name)
{
    return QString::fromUtf8(parent.child(name).text().get());
}

QString attr(pugi::xml_node node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

bool hasAttr(pugi::xml_node node, const char* name)
{
    return bool(node.attribute(name));
}

void setAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

void appendTextElement(pugi::xml_node parent, const char* name, const QString& value)
{
    pugi::xml_node child = parent.append_child(name);
    if (!value.isEmpty()) child.text().set(value.toUtf8().constData());
}

} // namespace common
