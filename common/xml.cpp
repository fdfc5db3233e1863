#include "common/xml.h"

#include "common/file.h"
#include "common/xml_check.h"

#include <QFile>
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
