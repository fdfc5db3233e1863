#pragma once
// A table file read by the image compiler: rows as elements, cells as attributes. Optional
// attributes are lenient; a file that cannot be read, a missing group, or a required attribute that
// is missing or not a number stops the reader through its `Raise`.
#include "tables/table_file.h"

#include <cstdint>
#include <optional>

namespace tables {

// Throws the reader's own error with the message. One that returns gives std::runtime_error.
using Raise = void (*)(const QString& message);

// The project files' integer conversion on attribute text, without building a QString per cell.
std::optional<int32_t> attrIntRules(pugi::xml_attribute a);
std::optional<int64_t> attrInt64Rules(pugi::xml_attribute a);

// The attribute's text compared with an upper-case word after upper-casing a to z, every other byte
// as it is; a missing attribute matches nothing.
bool upperIs(pugi::xml_attribute a, const char* word);

// A single digit, the commonest cell, read here; any other text by the conversion's rules.
inline std::optional<int32_t> attrInt(pugi::xml_attribute a)
{
    const char* v = a ? a.value() : nullptr;
    if (v && v[0] >= '0' && v[0] <= '9' && v[1] == '\0') return v[0] - '0';
    return attrIntRules(a);
}
inline std::optional<int64_t> attrInt64(pugi::xml_attribute a)
{
    const char* v = a ? a.value() : nullptr;
    if (v && v[0] >= '0' && v[0] <= '9' && v[1] == '\0') return v[0] - '0';
    return attrInt64Rules(a);
}

// A row read by column: its attributes found in one pass, each asked by the schema's name.
class Row {
public:
    Row(pugi::xml_node node, const Columns& columns, const QString& fileName, const Group& group, int number, Raise raise)
        : node_(node), cells_(node, columns), columns_(columns), fileName_(fileName), group_(group), number_(number),
          raise_(raise)
    {
    }

    int32_t required(const char* name) const;
    // The same through the 64-bit conversion, for fields that keep the low 32 bits of any value.
    int64_t required64(const char* name) const;
    // A required text attribute: present, whatever it holds.
    void require(const char* name) const;
    QString text(const char* name) const;  // empty when missing
    // An optional number: none when the attribute is missing or not a number.
    std::optional<int32_t> number(const char* name) const { return attrInt(attribute(name)); }
    std::optional<int64_t> number64(const char* name) const { return attrInt64(attribute(name)); }
    bool has(const char* name) const { return bool(attribute(name)); }
    bool equals(const char* name, const char* value) const;  // exact comparison; missing is false
    // The text compared with an upper-case word after upper-casing a to z (and trimming, for a choice);
    // a missing attribute matches nothing.
    bool upperIs(const char* name, const char* word) const;
    bool choiceIs(const char* name, const char* word) const;
    // A required choice: present, then compared as choiceIs does.
    bool requiredChoiceIs(const char* name, const char* word) const;
    // Stops the reader for an attribute whose text the caller cannot use, e.g. "is not an IPv4 address".
    [[noreturn]] void reject(const char* name, const char* what) const { fail(name, what); }

private:
    [[noreturn]] void fail(const char* name, const char* what) const;
    // An attribute outside the schema (an older form's) is looked up by its name.
    pugi::xml_attribute attribute(const char* name) const
    {
        const int c = columns_.indexOf(name);
        return c >= 0 ? cells_[c] : node_.attribute(name);
    }
    pugi::xml_node node_;
    Cells cells_;
    const Columns& columns_;
    const QString& fileName_;
    const Group& group_;
    int number_;
    Raise raise_;
};

class StrictFile {
public:
    // Loads the file at the schema's place in `files`; a missing file is no error.
    StrictFile(const Schema& schema, const products::ProjectFiles& files, Raise raise);

    bool exists() const { return exists_; }
    const QString& fileName() const { return fileName_; }
    // The holder of group `g`; raises when the file lacks its group element. A group without one is
    // the root, none when the first node is no element (no rows).
    pugi::xml_node group(int g) const;
    // The same under `parent`, for files whose groups lie under each row of the root.
    pugi::xml_node group(int g, pugi::xml_node parent) const;
    pugi::xml_node root() const;
    // The holder of group `g`, or none when the file lacks it (files where a missing group is empty).
    pugi::xml_node groupOrNone(int g) const { return holder(root(), schema_.groups[size_t(g)]); }
    Row row(int g, pugi::xml_node node, int number) const
    {
        return {node, columns_[size_t(g)], fileName_, schema_.groups[size_t(g)], number, raise_};
    }

private:
    const Schema& schema_;
    std::vector<Columns> columns_;  // one per group
    Raise raise_;
    QString fileName_;
    pugi::xml_document doc_;
    bool exists_ = false;
};

} // namespace tables
