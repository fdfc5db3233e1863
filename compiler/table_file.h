#pragma once
// Reading the project's table files: rows as elements, cells as attributes. Optional attributes are
// lenient; a required one that is missing or not a number stops the build.
#include <QString>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>

namespace compiler {

// Loads a table file. False: the file is missing (the table stays empty). Throws BuildError when the
// file cannot be read or parsed.
bool loadTableFile(const QString& path, pugi::xml_document& doc);
// Throws BuildError when the file cannot be read or parsed; a missing file is not an error.
void requireParsable(const QString& path);

// The root's child group looked up by name; throws BuildError when it is not there.
pugi::xml_node requiredGroup(pugi::xml_node root, const char* group, const QString& fileName);

// The project files' integer conversion on attribute text, without building a QString per cell.
std::optional<int32_t> attrInt(pugi::xml_attribute a);

class Row {
public:
    Row(pugi::xml_node node, const QString& fileName, const char* group, int number)
        : node_(node), fileName_(fileName), group_(group), number_(number)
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
    const char* group_;
    int number_;
};

} // namespace compiler
