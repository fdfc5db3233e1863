#include "common/xml.h"

#include "common/file.h"
#include "common/xml_chars.h"
#include "common/xml_check.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace common {

namespace {
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
    pugi::parse_ws_pcdata_single;  // a value made of blanks is a value, not nothing
constexpr unsigned kFormatFlags = pugi::format_raw | pugi::format_no_declaration;

XmlLoadResult missingFile() { return {XmlLoad::Missing, QStringLiteral("file not found")}; }

XmlLoadResult malformed(const char* what, size_t offset)
{
    return {XmlLoad::Malformed, QString::fromUtf8(what) + QStringLiteral(" (offset %1)").arg(offset)};
}

// A buffer of the loader's goes cleared: it may hold a file's secrets.
void release(char* buffer, size_t size)
{
    explicit_bzero(buffer, size);
    pugi::get_memory_deallocation_function()(buffer);
}

// Blank text that is an element's whole content and spans lines only lays the element out (a group or
// root left without rows in an indented file): no node, as blank text between elements is none. A blank
// value on one line stays the value.
bool laysOut(const char* text)
{
    bool lineBreak = false;
    for (; *text; ++text) {
        if (*text == '\n') lineBreak = true;
        else if (*text != ' ' && *text != '\t' && *text != '\r') return false;
    }
    return lineBreak;
}

void dropLayout(pugi::xml_document& doc)
{
    struct Finder : pugi::xml_tree_walker {
        std::vector<pugi::xml_node> found;
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_pcdata && laysOut(node.value())) found.push_back(node);
            return true;
        }
    } finder;
    doc.traverse(finder);
    for (pugi::xml_node n : finder.found) n.parent().remove_child(n);
}

// Every load ends here, with the text in a buffer of pugixml's allocation, one byte longer than the
// text, that the document takes: in UTF-8, checked for what pugixml lets through, then parsed in place.
XmlLoadResult parseOwned(char* buffer, size_t size, pugi::xml_document& doc)
{
    const pugi::xml_encoding encoding = textEncoding(buffer, size);
    if (encoding != pugi::encoding_utf8) {
        size_t length = 0;
        char* utf8 = toUtf8(buffer, size, encoding, length);
        release(buffer, size);
        if (!utf8) return malformed("a text that ends inside a character", size);
        buffer = utf8;
        size = length;
    }
    // Ended by a zero, as pugixml ends a file it reads itself: a file cut short is told the same way,
    // and the check's scans stop there.
    buffer[size] = '\0';
    if (const std::optional<XmlFault> fault = wellFormedFault(buffer, size)) {
        release(buffer, size);
        return malformed(fault->what, fault->offset);
    }
    const pugi::xml_parse_result r = doc.load_buffer_inplace_own(buffer, size + 1, kParseFlags, pugi::encoding_utf8);
    if (!r) {
        doc.reset();
        return malformed(r.description(), size_t(r.offset));
    }
    dropLayout(doc);
    return {};
}

// A copy of `size` bytes in a buffer the document can take, or null.
char* ownedCopy(const char* data, size_t size)
{
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    if (buffer) std::memcpy(buffer, data, size);
    return buffer;
}
} // namespace

XmlLoadResult loadXmlText(const QByteArray& text, pugi::xml_document& doc)
{
    doc.reset();
    char* buffer = ownedCopy(text.constData(), size_t(text.size()));
    if (!buffer) return {XmlLoad::Unreadable, QStringLiteral("out of memory")};
    return parseOwned(buffer, size_t(text.size()), doc);
}

namespace {
XmlLoadResult readFailed() { return {XmlLoad::Unreadable, QStringLiteral("read error")}; }

// The open file read with plain reads into a buffer the document then owns: no stdio buffer is freed
// with a copy of the text in it. Closes the file.
XmlLoadResult loadOpen(int fd, const struct stat& st, pugi::xml_document& doc)
{
    const size_t size = size_t(st.st_size);
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    for (size_t done = 0; buffer && done < size;) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            release(buffer, done);
            buffer = nullptr;
        } else {
            done += size_t(n);
        }
    }
    ::close(fd);
    if (!buffer) return readFailed();
    return parseOwned(buffer, size, doc);
}

XmlLoadResult loadDirect(const char* path, pugi::xml_document& doc)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return readFailed();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return readFailed();
    }
    return loadOpen(fd, st, doc);
}

XmlLoadResult loadWith(const QString& path, pugi::xml_document& doc,
                       XmlLoadResult (*load)(const char*, pugi::xml_document&))
{
    doc.reset();
    QFile f(path);
    if (!f.exists()) return missingFile();
    if (!isRegularFile(path)) return {XmlLoad::Unreadable, QStringLiteral("not a regular file")};
    const XmlLoadResult r = load(QFile::encodeName(path).constData(), doc);
    if (r.status == XmlLoad::Unreadable) {
        doc.reset();
        return {XmlLoad::Unreadable, f.open(QIODevice::ReadOnly) ? r.message : f.errorString()};
    }
    if (!r) doc.reset();
    return r;
}
} // namespace

XmlLoadResult loadXmlFile(const QString& path, pugi::xml_document& doc)
{
    // A regular file that opens is read with one open, status and read: every window's show reads its
    // files, and a check by name before the open costs as much again. Any other case is told apart below.
    doc.reset();
    // Not blocking: a named pipe in the file's place is told apart below rather than waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (loadOpen(fd, st, doc)) return {};
        } else {
            ::close(fd);
        }
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // Nothing at the path, as the status below would find.
        return missingFile();
    }
    return loadWith(path, doc, loadDirect);
}

XmlLoadResult loadSecretXmlFile(const QString& path, pugi::xml_document& doc)
{
    return loadWith(path, doc, loadDirect);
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

QByteArray xmlBytesInOneBuffer(const pugi::xml_document& doc)
{
    struct Counter : pugi::xml_writer {
        size_t size = 0;
        void write(const void*, size_t n) override { size += n; }
    } counter;
    doc.save(counter, "", kFormatFlags, pugi::encoding_utf8);
    QByteArray out(qsizetype(counter.size), Qt::Uninitialized);
    struct Filler : pugi::xml_writer {
        char* at;
        // Byte by byte: a library copy moves the text through vector registers, which keep it until
        // a later save of the register file (the dynamic linker's, a signal's) puts it on the stack.
        void write(const void* data, size_t n) override
        {
            const auto* from = static_cast<const char*>(data);
            volatile char* to = at;
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
            at += n;
        }
    } filler;
    filler.at = out.data();
    doc.save(filler, "", kFormatFlags, pugi::encoding_utf8);
    return out;
}

namespace {
// The first character of a document's text (UTF-8, as `xmlUtf8` makes it) that XML does not allow, as
// a code point; a byte that starts no character is given as itself, above every code point.
std::optional<uint32_t> unwritableIn(const char* text)
{
    constexpr uint32_t kStray = 0x110000;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (!isXmlChar(b)) return b;
            ++p;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0 || b >= 0xF8) return kStray + b;
        uint32_t code = b & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return kStray + b;
            code = code << 6 | (p[i] & 0x3F);
        }
        // Past the last code point the lead byte starts no character; below 0x20 the sequence is
        // U+0000 as `xmlUtf8` writes it, or an overlong form of a control character.
        if (code > 0x10FFFF) return kStray + b;
        if (code < 0x20 || !isXmlChar(code)) return code;
        p += length;
    }
    return std::nullopt;
}

// An element as a field's name gives it, from below the root down: its name, with its place among its
// parent's elements of that name where it has attributes or is one of several.
QString elementPath(pugi::xml_node element)
{
    QStringList steps;
    for (pugi::xml_node e = element; e && e.parent() && e.parent().type() != pugi::node_document; e = e.parent()) {
        int place = 0, of = 0;
        for (pugi::xml_node s = e.parent().child(e.name()); s; s = s.next_sibling(e.name())) {
            ++of;
            if (s == e) place = of;
        }
        const QString name = QString::fromUtf8(e.name());
        steps.prepend(e.first_attribute() || of > 1 ? name + u' ' + QString::number(place) : name);
    }
    return steps.isEmpty() ? QString::fromUtf8(element.name()) : steps.join(u'/');
}

QString codeText(uint32_t code)
{
    if (code >= 0x110000) return QStringLiteral("byte 0x") + QString::number(code - 0x110000, 16).toUpper();
    return QStringLiteral("U+") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
}
} // namespace

std::optional<QString> unwritableText(const pugi::xml_document& doc, const QString& path)
{
    struct Finder : pugi::xml_tree_walker {
        QString field;
        uint32_t code = 0;
        bool found(const char* text)
        {
            const std::optional<uint32_t> c = unwritableIn(text);
            if (c) code = *c;
            return c.has_value();
        }
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element) {
                for (pugi::xml_attribute a : node.attributes())
                    if (found(a.value())) {
                        field = QString::fromUtf8(a.name()) + QStringLiteral(" of ") + elementPath(node);
                        return false;
                    }
            } else if (found(node.value())) {
                const pugi::xml_node owner = node.parent();
                field = owner.type() == pugi::node_element ? elementPath(owner) : QStringLiteral("the document");
                return false;
            }
            return true;
        }
    } finder;
    if (pugi::xml_node(doc).traverse(finder)) return std::nullopt;
    return QStringLiteral("%1 cannot be written: %2 holds a character XML does not allow (%3)")
        .arg(path, finder.field, codeText(finder.code));
}

bool saveXmlFile(const pugi::xml_document& doc, const QString& path, QString* error)
{
    if (const std::optional<QString> why = unwritableText(doc, path)) {
        if (error) *error = *why;
        return false;
    }
    return writeFileAtomic(path, xmlBytes(doc), error);
}

QByteArray xmlUtf8(QStringView text)
{
    const auto odd = [](QChar c) { return c.unicode() == 0 || c.isSurrogate(); };
    if (std::none_of(text.begin(), text.end(), odd)) return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text.mid(i, 2).toUtf8();
            ++i;
        } else if (u == 0) {
            out += "\xC0\x80";
        } else if (QChar::isSurrogate(u)) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += text.mid(i, 1).toUtf8();
        }
    }
    return out;
}

QString xmlString(const char* utf8)
{
    qsizetype marks = 0;
    for (; utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF'; utf8 += 3) ++marks;
    if (marks == 0) return QString::fromUtf8(utf8);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(utf8);
}

QString childText(pugi::xml_node parent, const char* name)
{
    return xmlString(parent.child(name).text().get());
}

QString attr(pugi::xml_node node, const char* name)
{
    return xmlString(node.attribute(name).value());
}

bool hasAttr(pugi::xml_node node, const char* name)
{
    return bool(node.attribute(name));
}

void setAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(xmlUtf8(value).constData());
}

void appendTextElement(pugi::xml_node parent, const char* name, const QString& value)
{
    pugi::xml_node child = parent.append_child(name);
    if (!value.isEmpty()) child.text().set(xmlUtf8(value).constData());
}

} // namespace common
