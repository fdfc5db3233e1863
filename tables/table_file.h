#pragma once
// Opening, reading and writing table files as their schema describes them: one module for every
// reader. A file is parsed so that its first node stays first, and a missing file, an unreadable
// one and a malformed one are told apart; each reader words its own messages.
#include "common/xml.h"
#include "tables/schema.h"

#include <array>
#include <bit>
#include <initializer_list>
#include <pugixml.hpp>
#include <vector>

namespace tables {

common::XmlLoadResult load(const QString& path, pugi::xml_document& doc);
// The document's first node when it is an element, else none.
pugi::xml_node root(const pugi::xml_document& doc);

// The element holding the group's rows: the root itself when the group has no element; none when
// the file lacks it.
pugi::xml_node holder(pugi::xml_node root, const Group& group);
// Every child of the holder, as the editor and the byte counts take rows.
int rowCount(pugi::xml_node holder);
// The element children of `parent` in file order (rows taken by position, whatever their name).
std::vector<pugi::xml_node> elements(pugi::xml_node parent);

// Whether two texts of a file (names, cell values) are the same. They are short: compared here, one
// character after the other, rather than by a call of the C library's, whose set-up costs more.
inline bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A group's attribute names as the columns its rows are read by, made once per file: a row's
// attributes are then found in one pass over the row (`Cells`) and read by column.
class Columns {
public:
    static constexpr int kMost = 48;

    // The group's attributes in schema order (column i is attributes[i]), then `extra` names a reader
    // takes besides them. Throws std::length_error past kMost columns.
    explicit Columns(const Group& group, std::initializer_list<const char*> extra = {});
    // Only `names`, the few of the group's attributes a reader takes from a wide row, in that order
    // (column i is names[i]): `Cells` then looks each up in the row by itself, which costs less than
    // passing over every attribute of it. Throws std::out_of_range for a name that is none of the
    // group's attributes, std::invalid_argument for a name given twice.
    static Columns of(const Group& group, std::initializer_list<const char*> names);
    // Made by `of`.
    bool fewNames() const { return few_; }
    int size() const { return int(names_.size()); }
    const char* name(int column) const { return names_[size_t(column)]; }
    // The column of a name: the schema's constant (found by its address) or the same text; throws
    // std::out_of_range for a name that is none of the columns.
    int operator[](const char* name) const;
    // The same, -1 for a name that is none of the columns.
    int indexOf(const char* name) const;
    // The column of an attribute as a row spells it, tried at `from` first (files are written in
    // schema order); -1 for a name that is none of the columns.
    int find(const char* attributeName, int from) const;

private:
    Columns() = default;
    // Fills byAddress_ from names_.
    void index();
    std::vector<const char*> names_;
    bool few_ = false;
    // The columns by the address of the name constant, for operator[].
    struct Slot {
        const char* name = nullptr;
        int column = -1;
    };
    std::array<Slot, 128> byAddress_{};
};

// One row's attributes by column; a column the row lacks is a null attribute. A name repeated in a
// row counts once, its first, as a look-up by name finds it: the rest of a row is not looked at once
// every column is found.
class Cells {
public:
    Cells() = default;
    Cells(pugi::xml_node row, const Columns& columns) { read(row, columns); }
    void read(pugi::xml_node row, const Columns& columns);
    pugi::xml_attribute operator[](int column) const { return attribute(at_[size_t(column)]); }
    // An attribute is its node's pointer: turned one into the other without a call into the XML
    // library, which rows read by the thousand would pay per cell.
    static pugi::xml_attribute attribute(pugi::xml_attribute_struct* a) { return std::bit_cast<pugi::xml_attribute>(a); }
    static pugi::xml_attribute_struct* node(pugi::xml_attribute a) { return std::bit_cast<pugi::xml_attribute_struct*>(a); }

private:
    // Only the columns read are set: a row's cells are made for every row read.
    std::array<pugi::xml_attribute_struct*, Columns::kMost> at_;
};

// A new document: the root, then the product's version comment. Returns the root.
pugi::xml_node newDocument(const Schema& schema, int productIndex, pugi::xml_document& doc);
// The group's holder, appended under the root (the root itself when the group has no element).
pugi::xml_node appendHolder(pugi::xml_node root, const Group& group);
pugi::xml_node appendRow(pugi::xml_node holder, const Group& group);

} // namespace tables
