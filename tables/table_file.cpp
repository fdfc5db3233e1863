#include "tables/table_file.h"

#include <cstring>

namespace tables {

common::XmlLoadResult load(const QString& path, pugi::xml_document& doc) { return common::loadXmlFile(path, doc); }

pugi::xml_node root(const pugi::xml_document& doc) { return common::documentRoot(doc); }

pugi::xml_node holder(pugi::xml_node root, const Group& group)
{
    return group.element ? root.child(group.element) : root;
}

int rowCount(pugi::xml_node holder)
{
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

pugi::xml_attribute AttributeCursor::find(const char* name)
{
    if (next_ && std::strcmp(next_.name(), name) == 0) {
        const pugi::xml_attribute a = next_;
        next_ = next_.next_attribute();
        return a;
    }
    const pugi::xml_attribute a = row_.attribute(name);
    if (a) next_ = a.next_attribute();
    return a;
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
