#pragma once
// Project-file XML: "the document's first node is the root", the version comment after the root,
// no declaration written.
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace common {

enum class XmlLoad { Ok, Missing, Unreadable, Malformed };

struct XmlLoadResult {
    XmlLoad status = XmlLoad::Ok;
    QString message;  // parser's description when Malformed or Unreadable
    explicit operator bool() const { return status == XmlLoad::Ok; }
};

// Parses keeping declarations, comments and processing instructions, so the first node stays first.
XmlLoadResult loadXmlFile(const QString& path, pugi::xml_document& doc);
XmlLoadResult loadXmlText(const QByteArray& text, pugi::xml_document& doc);
// The same for a file holding secrets: its text is read into the document's own buffer only, so the
// caller can wipe the secrets in the document and no other copy of them is freed.
XmlLoadResult loadSecretXmlFile(const QString& path, pugi::xml_document& doc);

// The document's first node when it is an element, else none (a leading declaration or comment
// means the file has no root as the readers see it).
pugi::xml_node documentRoot(const pugi::xml_document& doc);

// A new document with `rootName` as its first node and, after it, the comment "SW_VERSION = <version>".
// Returns the root.
pugi::xml_node newProjectDocument(pugi::xml_document& doc, const char* rootName, const QString& version);

// Serialises without declaration or indentation; an empty element comes out as <x/>.
QByteArray xmlBytes(const pugi::xml_document& doc);
// The same text in one buffer of its exact size, so that no copy of it is freed on the way, copied
// into it without vector registers: for a document holding secrets, whose caller wipes the buffer
// after use and the stack below it (pugixml's writer buffers the text on its stack).
QByteArray xmlBytesInOneBuffer(const pugi::xml_document& doc);
// Why `doc` cannot be written as the file at `path`: a text in it (an attribute's value, an element's
// text) holds a character that XML does not allow, which the writer would put as a reference every
// reader refuses: "<path> cannot be written: <field> holds a character XML does not allow (U+000B)",
// the field named by its attribute and elements below the root (an element with attributes, or one of
// several of its name, with its place: "Description of SNMP_Trap_Read/row 2"). None when it can. Every
// writer asks it before it touches the file.
std::optional<QString> unwritableText(const pugi::xml_document& doc, const QString& path);
// Refuses, with `unwritableText`, a document it cannot write, leaving the file as it was.
bool saveXmlFile(const pugi::xml_document& doc, const QString& path, QString* error = nullptr);

// A text in the UTF-8 a document holds. A character XML does not allow stays there for
// `unwritableText` to find: U+0000 as the bytes C0 80 (it would end the text), half of a pair alone
// as its own three bytes (a plain conversion writes "?" for it).
QByteArray xmlUtf8(QStringView text);
// A document's text (UTF-8) as a QString, whole: QString::fromUtf8 takes a leading U+FEFF for a
// byte-order mark and drops it. Every reader of a value takes it through here.
QString xmlString(const char* utf8);

// Text of a child element (empty when missing), and attribute access in QString.
QString childText(pugi::xml_node parent, const char* name);
QString attr(pugi::xml_node node, const char* name);
bool hasAttr(pugi::xml_node node, const char* name);
void setAttr(pugi::xml_node node, const char* name, const QString& value);
void appendTextElement(pugi::xml_node parent, const char* name, const QString& value);

} // namespace common
