#pragma once
// Opening, reading and writing table files as their schema describes them: one module for every
// reader. A file is parsed so that its first node stays first, and a missing file, an unreadable
// one and a malformed one are told apart; each reader words its own messages.
#include "common/xml.h"
#include "tables/schema.h"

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

// Looks up a row's attributes by name. Files are written in schema order, so the attribute after
// the previous match is tried first.
class AttributeCursor {
public:
    explicit AttributeCursor(pugi::xml_node row) : row_(row), next_(row.first_attribute()) {}
    pugi::xml_attribute find(const char* name);

private:
    pugi::xml_node row_;
    pugi::xml_attribute next_;
};

// A new document: the root, then the product's version comment. Returns the root.
pugi::xml_node newDocument(const Schema& schema, int productIndex, pugi::xml_document& doc);
// The group's holder, appended under the root (the root itself when the group has no element).
pugi::xml_node appendHolder(pugi::xml_node root, const Group& group);
pugi::xml_node appendRow(pugi::xml_node holder, const Group& group);

} // namespace tables
