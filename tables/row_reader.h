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
std::optional<int32_t> attrInt(pugi::xml_attribute a);

class Row {
public:
    Row(pugi::xml_node node, const QString& fileName, const Group& group, int number, Raise raise)
        : node_(node), fileName_(fileName), group_(group), number_(number), raise_(raise)
    {
    }

    int32_t required(const char* name) const;
    // A required text attribute: present, whatever it holds.
    void require(const char* name) const;
    QString text(const char* name) const;  // empty when missing
    bool has(const char* name) const { return bool(node_.attribute(name)); }
    bool equals(const char* name, const char* value) const;  // exact comparison; missing is false
    // The text compared with an upper-case word after upper-casing a to z (and trimming, for a choice);
    // a missing attribute matches nothing.
    bool upperIs(const char* name, const char* word) const;
    bool choiceIs(const char* name, const char* word) const;
    // A required choice: present, then compared as choiceIs does.
    bool requiredChoiceIs(const char* name, const char* word) const;

private:
    [[noreturn]] void fail(const char* name, const char* what) const;
    pugi::xml_node node_;
    const QString& fileName_;
    const Group& group_;
    int number_;
    Raise raise_;
};

class StrictFile {
public:
    // Loads the file at the schema's place in `files`; a missing file is no error.
    StrictFile(const Schema& schema, const shell::ProjectFiles& files, Raise raise);

    bool exists() const { return exists_; }
    const QString& fileName() const { return fileName_; }
    // The holder of group `g`; raises when the file lacks it.
    pugi::xml_node group(int g) const;
    // The holder of group `g`, or none when the file lacks it (files where a missing group is empty).
    pugi::xml_node groupOrNone(int g) const { return holder(root(doc_), schema_.groups[size_t(g)]); }
    Row row(int g, pugi::xml_node node, int number) const
    {
        return {node, fileName_, schema_.groups[size_t(g)], number, raise_};
    }

private:
    const Schema& schema_;
    Raise raise_;
    QString fileName_;
    pugi::xml_document doc_;
    bool exists_ = false;
};

} // namespace tables
