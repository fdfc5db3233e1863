/*
 * Answers look-ups on a schema: an attribute by its name, a group's label for messages and the
 * version text a product's file carries.
 */
#include "tables/schema.h"

#include "products/products.h"

#include <stdexcept>
#include <string>

namespace tables {

const Attribute& Group::attribute(std::string_view name) const
{
    for (const Attribute& a : attributes)
        if (name == a.name) return a;
    throw std::out_of_range("no attribute " + std::string(name) + " in " + label().toStdString());
}

QString Group::label() const { return element ? QString::fromLatin1(element) : QStringLiteral("the root"); }

QString Schema::version(int productIndex) const
{
    // Entries are tried in order: the first whose set holds the product wins.
    for (const Version& v : versions)
        if (v.products.contains(productIndex)) return QString::fromLatin1(v.version);
    return QString::fromUtf8(products::product(productIndex).SW_Version);
}

} // namespace tables
