#pragma once
// A line template: one output line per template line. "{key}" takes a value (escaped for an XML
// attribute), a leading "[flag]" or "[!flag]" keeps the line only when the flag is set or not set,
// and a line "@block" is replaced by the lines of that block.
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <span>
#include <string>

namespace descriptions {

struct TemplateFields {
    std::map<std::string, QString> values;
    std::set<std::string> flags;
    std::map<std::string, QStringList> blocks;

    void set(const char* key, const QString& value) { values[key] = value; }
    void flag(const char* name, bool on) { if (on) flags.insert(name); else flags.erase(name); }
};

// Throws std::logic_error for a key or block the fields do not hold: a template fault, not user input.
void expandTemplate(std::span<const char* const> lines, const TemplateFields& fields, QStringList& out);

// Text safe inside a double-quoted attribute and plain ASCII, so the bytes read the same whatever
// encoding the declaration names.
QString xmlAttributeText(const QString& text);

} // namespace descriptions
