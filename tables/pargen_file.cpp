/*
 * Parses the settings XML into a document that copies of the object share, then finds the root's
 * direct children by name; numbers are converted from that same text lookup.
 */
#include "tables/pargen_file.h"

#include "common/text.h"
#include "common/xml.h"

namespace tables {

ParGenFile ParGenFile::load(const QString& path)
{
    ParGenFile f;
    f.result = common::loadXmlFile(path, *f.doc_);
    return f;
}

std::optional<QString> ParGenFile::text(const char* key) const
{
    if (!ok()) return std::nullopt;
    const pugi::xml_node root = common::documentRoot(*doc_);
    const pugi::xml_node e = root.child(key);
    // An element that is present but empty passes here, so textOr does not put its default in.
    if (!e) return std::nullopt;
    return common::xmlString(e.text().get());
}

int32_t ParGenFile::integer(const char* key, int32_t def) const
{
    const auto t = text(key);
    return t ? common::strToIntDef(*t, def) : def;
}

} // namespace tables
