/*
 * Reads and writes table files by their schema. A reader loads a document, takes its root and a
 * group's holder, makes a `Columns` for the group and fills a `Cells` for each row; a writer goes
 * from newDocument through appendHolder to appendRow. `Columns` finds a name by the hashed address
 * of its constant and falls back to comparing text, so an equal name held elsewhere is found too.
 */
#include "tables/table_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tables {

common::XmlLoadResult load(const QString& path, pugi::xml_document& doc) { return common::loadXmlFile(path, doc); }

pugi::xml_node root(const pugi::xml_document& doc) { return common::documentRoot(doc); }

pugi::xml_node holder(pugi::xml_node root, const Group& group)
{
    // pugixml's child() on a null node gives a null node, so a missing root passes through as no
    // holder.
    return group.element ? root.child(group.element) : root;
}

int rowCount(pugi::xml_node holder)
{
    // Comments and text nodes count too, so this may exceed the size of elements().
    int n = 0;
    for (pugi::xml_node c = holder.first_child(); c; c = c.next_sibling()) ++n;
    return n;
}

std::vector<pugi::xml_node> elements(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element) out.push_back(n);
    return out;
}

namespace {
// The names' texts lie a few bytes apart: their addresses are mixed before they pick a slot.
size_t slotOf(const char* name, size_t count)
{
    // The product's upper 32 bits are used, where differences in the low address bits have spread.
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15u) >> 32) % count;
}
} // namespace

Columns::Columns(const Group& group, std::initializer_list<const char*> extra)
{
    for (const Attribute& a : group.attributes) names_.push_back(a.name);
    names_.insert(names_.end(), extra);
    index();
}

Columns Columns::of(const Group& group, std::initializer_list<const char*> names)
{
    Columns columns;
    for (const char* name : names) {
        const auto it = std::find_if(group.attributes.begin(), group.attributes.end(),
                                     [&](const Attribute& a) { return a.name == name || std::strcmp(a.name, name) == 0; });
        if (it == group.attributes.end()) throw std::out_of_range(std::string("no attribute ") + name);
        // A second column of one name would stay empty: the first takes the attribute.
        if (std::find(columns.names_.begin(), columns.names_.end(), it->name) != columns.names_.end())
            throw std::invalid_argument(std::string("attribute named twice: ") + name);
        // The group's pointer is stored, not the caller's, so the duplicate check may compare
        // addresses.
        columns.names_.push_back(it->name);
    }
    columns.few_ = true;
    columns.index();
    return columns;
}

void Columns::index()
{
    // At most 48 of the 128 slots fill, so each probe meets an empty slot and the loops here and
    // in indexOf end.
    if (names_.size() > size_t(kMost)) throw std::length_error("a table group with more columns than rows are read with");
    for (int c = 0; c < size(); ++c)
        for (size_t i = slotOf(names_[size_t(c)], byAddress_.size());; i = (i + 1) % byAddress_.size())
            if (!byAddress_[i].name || byAddress_[i].name == names_[size_t(c)]) {
                if (!byAddress_[i].name) byAddress_[i] = {names_[size_t(c)], c};
                break;
            }
}

int Columns::indexOf(const char* name) const
{
    for (size_t i = slotOf(name, byAddress_.size()); byAddress_[i].name; i = (i + 1) % byAddress_.size())
        if (byAddress_[i].name == name) return byAddress_[i].column;
    for (int c = 0; c < size(); ++c)
        if (std::strcmp(names_[size_t(c)], name) == 0) return c;
    return -1;
}

int Columns::operator[](const char* name) const
{
    const int c = indexOf(name);
    if (c < 0) throw std::out_of_range(std::string("no column ") + name);
    return c;
}

int Columns::find(const char* attributeName, int from) const
{
    // With `from` 5 of 13 columns the order is 5 to 12, then 0 to 4.
    for (int c = from; c < size(); ++c)
        if (sameText(names_[size_t(c)], attributeName)) return c;
    for (int c = 0; c < from; ++c)
        if (sameText(names_[size_t(c)], attributeName)) return c;
    return -1;
}

void Cells::read(pugi::xml_node row, const Columns& columns)
{
    pugi::xml_attribute_struct** cells = at_.data();
    const int n = columns.size();
    if (columns.fewNames()) {
        // A look-up by name finds the first of a repeated name too.
        for (int c = 0; c < n; ++c) cells[c] = node(row.attribute(columns.name(c)));
        return;
    }
    // at_ starts uninitialised: without this a column the row lacks would hold a stray pointer.
    std::fill_n(cells, n, nullptr);
    // With no columns, columns.name(next) below would index an empty vector.
    if (n == 0) return;
    int next = 0, found = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        // Rows are mostly written in the columns' order: the next column is tried here first.
        const char* name = a.name();
        const int c = sameText(columns.name(next), name) ? next : columns.find(name, next);
        // An unknown attribute leaves `next` alone, so the one after it is still tried at the
        // expected column.
        if (c < 0) continue;
        if (!cells[c]) {
            cells[c] = node(a);
            // What follows can only repeat a name found already.
            if (++found == n) return;
        }
        next = c + 1 == n ? 0 : c + 1;
    }
}

pugi::xml_node newDocument(const Schema& schema, int productIndex, pugi::xml_document& doc)
{
    return common::newProjectDocument(doc, schema.root, schema.version(productIndex));
}

pugi::xml_node appendHolder(pugi::xml_node root, const Group& group)
{
    return group.element ? root.append_child(group.element) : root;
}

pugi::xml_node appendRow(pugi::xml_node holder, const Group& group) { return holder.append_child(group.rowElement); }

} // namespace tables
