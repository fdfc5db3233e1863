#include "common/xml.h"

#include "common/file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi |
    pugi::parse_ws_pcdata_single;  // a value made of blanks is a value, not nothing
constexpr unsigned kFormatFlags = pugi::format_raw | pugi::format_no_declaration;

XmlLoadResult missingFile() { return {XmlLoad::Missing, QStringLiteral("file not found")}; }
} // namespace

XmlLoadResult loadXmlText(const QByteArray& text, pugi::xml_document& doc)
{
    doc.reset();
    const pugi::xml_parse_result r = doc.load_buffer(text.constData(), size_t(text.size()), kParseFlags);
    if (!r) return {XmlLoad::Malformed, QString::fromUtf8(r.description()) + QStringLiteral(" (offset %1)").arg(r.offset)};
    return {};
}

namespace {
// The open file read with plain reads into a buffer the document then owns: no stdio buffer is freed
// with a copy of the text in it. Closes the file.
pugi::xml_parse_result loadOpen(int fd, const struct stat& st, pugi::xml_document& doc)
{
    pugi::xml_parse_result failed;
    failed.status = pugi::status_io_error;
    const size_t size = size_t(st.st_size);
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    for (size_t done = 0; buffer && done < size;) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            pugi::get_memory_deallocation_function()(buffer);
            buffer = nullptr;
        } else {
            done += size_t(n);
        }
    }
    ::close(fd);
    if (!buffer) return failed;
    return doc.load_buffer_inplace_own(buffer, size, kParseFlags);
}

pugi::xml_parse_result loadDirect(const char* path, pugi::xml_document& doc)
{
    pugi::xml_parse_result failed;
    failed.status = pugi::status_io_error;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return failed;
    }
    return loadOpen(fd, st, doc);
}

XmlLoadResult loadWith(const QString& path, pugi::xml_document& doc,
                       pugi::xml_parse_result (*load)(const char*, pugi::xml_document&))
{
    doc.reset();
    QFile f(path);
    if (!f.exists()) return missingFile();
    if (!isRegularFile(path)) return {XmlLoad::Unreadable, QStringLiteral("not a regular file")};
    const pugi::xml_parse_result r = load(QFile::encodeName(path).constData(), doc);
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
    // pugixml reads the file itself, sparing a copy of every project file on each load.
    return loadWith(path, doc, [](const char* native, pugi::xml_document& d) { return d.load_file(native, kParseFlags); });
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
        void write(const void* data, size_t n) override { at = static_cast<char*>(std::memcpy(at, data, n)) + n; }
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
