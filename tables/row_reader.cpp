#include "tables/row_reader.h"

#include "common/text.h"
#include "common/xml.h"

#include <QFileInfo>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace tables {

namespace {
[[noreturn]] void raiseWith(Raise raise, const QString& message)
{
    if (raise) raise(message);
    throw std::runtime_error(message.toStdString());
}

// a to z only, like the project files' upper-casing; every other byte as it is.
bool sameUpper(std::string_view text, std::string_view word)
{
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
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

namespace {
// The attribute's text as the conversion reads it, without building a QString for short ASCII texts.
template <class Parse>
auto parseAttr(pugi::xml_attribute a, Parse parse) -> decltype(parse(QStringView()))
{
    if (!a) return std::nullopt;
    const char* v = a.value();
    // Plain decimals of up to nine digits, nearly every cell, need no conversion rules (and cannot
    // overflow: longer ones go through the conversion's range check).
    int32_t plain = 0;
    size_t digits = 0;
    while (digits < 9 && v[digits] >= '0' && v[digits] <= '9') plain = plain * 10 + (v[digits++] - '0');
    if (digits > 0 && v[digits] == '\0') return plain;
    const size_t n = std::strlen(v);
    char16_t buf[64];
    if (n > std::size(buf)) return parse(QString::fromUtf8(v));
    for (size_t i = 0; i < n; ++i) {
        // Any byte outside ASCII cannot belong to a number.
        if (static_cast<unsigned char>(v[i]) >= 0x80) return std::nullopt;
        buf[i] = char16_t(v[i]);
    }
    return parse(QStringView(buf, qsizetype(n)));
}
} // namespace

std::optional<int32_t> attrIntRules(pugi::xml_attribute a)
{
    return parseAttr(a, [](QStringView t) { return common::parseInt(t); });
}

std::optional<int64_t> attrInt64Rules(pugi::xml_attribute a)
{
    return parseAttr(a, [](QStringView t) { return common::parseInt64(t); });
}

namespace {
template <class Parse>
auto requiredNumber(pugi::xml_attribute a, Parse parse, const Row& row, const char* name)
{
    if (!a) row.reject(name, "is missing");
    const auto v = parse(a);
    if (!v) row.reject(name, "is not a number");
    return *v;
}
} // namespace

int32_t Row::required(const char* name) const { return requiredNumber(attribute(name), attrInt, *this, name); }

int64_t Row::required64(const char* name) const { return requiredNumber(attribute(name), attrInt64, *this, name); }

void Row::require(const char* name) const
{
    if (!has(name)) fail(name, "is missing");
}

QString Row::text(const char* name) const
{
    return common::xmlString(attribute(name).value());
}

bool Row::equals(const char* name, const char* value) const
{
    const pugi::xml_attribute a = attribute(name);
    return a && std::strcmp(a.value(), value) == 0;
}

bool upperIs(pugi::xml_attribute a, const char* word) { return a && sameUpper(a.value(), word); }

bool Row::upperIs(const char* name, const char* word) const { return tables::upperIs(attribute(name), word); }

bool Row::choiceIs(const char* name, const char* word) const
{
    const pugi::xml_attribute a = attribute(name);
    return a && sameUpper(trimmed(a.value()), word);
}

bool Row::requiredChoiceIs(const char* name, const char* word) const
{
    require(name);
    return choiceIs(name, word);
}

void Row::fail(const char* name, const char* what) const
{
    raiseWith(raise_, QStringLiteral("%1, %2 row %3: the attribute %4 %5")
                          .arg(fileName_, group_.label(), QString::number(number_), QLatin1String(name), QLatin1String(what)));
}

StrictFile::StrictFile(const Schema& schema, const products::ProjectFiles& files, Raise raise)
    : schema_(schema), raise_(raise)
{
    columns_.reserve(schema.groups.size());
    for (const Group& g : schema.groups) columns_.emplace_back(g);
    const QString& path = files.*schema.path;
    fileName_ = QFileInfo(path).fileName();
    const common::XmlLoadResult r = load(path, doc_);
    if (r.status == common::XmlLoad::Missing) return;
    if (!r) raiseWith(raise_, QStringLiteral("%1 cannot be read: %2").arg(fileName_, r.message));
    exists_ = true;
}

pugi::xml_node StrictFile::root() const
{
    return tables::root(doc_);
}

pugi::xml_node StrictFile::group(int g) const
{
    return group(g, root());
}

pugi::xml_node StrictFile::group(int g, pugi::xml_node parent) const
{
    const Group& group = schema_.groups[size_t(g)];
    // Rows right under the root are the children of the document's first node: a declaration or a
    // comment there has none, so the file has no rows.
    if (!group.element) return parent;
    const pugi::xml_node h = holder(parent, group);
    if (!h) raiseWith(raise_, QStringLiteral("%1: the group %2 is missing").arg(fileName_, group.label()));
    return h;
}

} // namespace tables
