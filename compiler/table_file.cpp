/*
 * Loads XML table files and reads attributes from their rows, turning bad input into a BuildError.
 * A file that does not exist is no error and gives false, while one that cannot be read or parsed
 * throws. In Row, the strict readers report through fail, which names the file, group, row and
 * attribute; the plain comparisons answer false for a missing attribute instead.
 */
#include "compiler/table_file.h"

#include "common/text.h"
#include "common/xml.h"
#include "compiler/build.h"

#include <QFileInfo>
#include <cstring>
#include <string_view>

namespace compiler {

namespace {
QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}
} // namespace

bool loadTableFile(const QString& path, pugi::xml_document& doc)
{
    const common::XmlLoadResult r = common::loadXmlFile(path, doc);
    // Tested first, so a file that does not exist is not reported as unreadable.
    if (r.status == common::XmlLoad::Missing) return false;
    if (!r) throw BuildError(QStringLiteral("%1 cannot be read: %2").arg(shortName(path), r.message));
    return true;
}

// The parsed tree is dropped; the call matters only for the error it raises on a broken file. A
// missing file passes.
void requireParsable(const QString& path)
{
    pugi::xml_document doc;
    loadTableFile(path, doc);
}

pugi::xml_node requiredGroup(pugi::xml_node root, const char* group, const QString& fileName)
{
    const pugi::xml_node g = root.child(group);
    if (!g) throw BuildError(QStringLiteral("%1: the group %2 is missing").arg(fileName, QLatin1String(group)));
    return g;
}

std::optional<int32_t> attrInt(pugi::xml_attribute a)
{
    if (!a) return std::nullopt;
    const char* v = a.value();
    const size_t n = std::strlen(v);
    // Widened on the stack, so text of up to 64 bytes needs no heap string; longer text goes
    // through a QString to the same parser.
    char16_t buf[64];
    if (n > std::size(buf)) return common::parseInt(QString::fromUtf8(v));
    for (size_t i = 0; i < n; ++i) {
        // Any byte outside ASCII cannot belong to a number.
        if (static_cast<unsigned char>(v[i]) >= 0x80) return std::nullopt;
        buf[i] = char16_t(v[i]);
    }
    return common::parseInt(QStringView(buf, qsizetype(n)));
}

int32_t Row::required(const char* name) const
{
    const pugi::xml_attribute a = node_.attribute(name);
    // Checked apart from the parsing, because attrInt gives nullopt both for a missing attribute
    // and for one that is not a number.
    if (!a) fail(name, "is missing");
    const auto v = attrInt(a);
    if (!v) fail(name, "is not a number");
    return *v;
}

void Row::require(const char* name) const
{
    if (!has(name)) fail(name, "is missing");
}

QString Row::text(const char* name) const
{
    // A missing attribute reads as an empty string, since pugixml returns an empty value for a
    // null attribute; require() tells the two apart.
    return QString::fromUtf8(node_.attribute(name).value());
}

bool Row::equals(const char* name, const char* value) const
{
    const pugi::xml_attribute a = node_.attribute(name);
    // Without the null test, a missing attribute would equal an empty value.
    return a && std::strcmp(a.value(), value) == 0;
}

namespace {
// a to z only, like the project files' upper-casing; every other byte as it is.
bool sameUpper(std::string_view text, std::string_view word)
{
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the text is upper-cased, so the word must be given in capitals: "y" matches the
        // word "Y", but nothing matches the word "y".
        const char c = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
        if (c != word[i]) return false;
    }
    return true;
}

// Removes every character up to code 32 at both ends.
std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
    return t;
}
} // namespace

bool Row::upperIs(const char* name, const char* word) const
{
    const pugi::xml_attribute a = node_.attribute(name);
    return a && sameUpper(a.value(), word);
}

bool Row::choiceIs(const char* name, const char* word) const
{
    const pugi::xml_attribute a = node_.attribute(name);
    // Unlike upperIs, this ignores blanks around the value: " y " matches "Y".
    return a && sameUpper(trimmed(a.value()), word);
}

bool Row::requiredChoiceIs(const char* name, const char* word) const
{
    // Makes a missing attribute an error, where choiceIs alone would answer false.
    require(name);
    return choiceIs(name, word);
}

void Row::fail(const char* name, const char* what) const
{
    // Each arg call fills the lowest markers still open, so the calls must stay in the order of %1
    // to %5. It always throws, which is why required() may use its value after the checks.
    throw BuildError(QStringLiteral("%1, %2 row %3: the attribute %4 %5")
                         .arg(fileName_, QLatin1String(group_))
                         .arg(number_)
                         .arg(QLatin1String(name), QLatin1String(what)));
}

} // namespace compiler
