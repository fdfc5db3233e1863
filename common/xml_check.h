#pragma once
// What the XML loader asks of a text before pugixml parses it: the encoding the text is read in, the
// text in UTF-8, and the well-formedness rules pugixml lets through.
#include <cstddef>
#include <optional>
#include <pugixml.hpp>

namespace common {

// From a byte-order mark or the width of the first characters (UTF-16, UTF-32), else Latin-1 where
// the declaration names it, else UTF-8.
pugi::xml_encoding textEncoding(const char* data, size_t size);

// The text of `encoding` (not UTF-8) in UTF-8, without a leading byte-order mark, in a buffer of
// pugixml's allocation one byte longer than `length`. Null when the text ends inside a character.
char* toUtf8(const char* data, size_t size, pugi::xml_encoding encoding, size_t& length);

struct XmlFault {
    size_t offset = 0;
    const char* what = "";
};

// The first fault of a UTF-8 text that pugixml would take: a character outside XML's set (a control
// character, a broken sequence, a surrogate), an entity other than XML's five or a broken reference, an
// attribute given twice in one tag, '<' in an attribute value, "]]>" in text, "--" in a comment, text
// or character data outside the root element, a second top-level element, a declaration past the
// start, a document type declaration out of place, or a character outside ASCII in a tag's or an
// instruction's name that XML does not allow there. Faults of the structure are left to the parser.
// `text[size]` is zero: the walk's scans stop there.
std::optional<XmlFault> wellFormedFault(const char* text, size_t size);

} // namespace common
