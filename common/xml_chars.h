#pragma once
// What an XML file can hold, for every reader and writer of the program: the loader's check, the
// documents' writers, the description files' line templates and what the fields and cells take in.

namespace common {

// A character XML allows (XML 1.0's Char): tab, line feed, carriage return and U+0020 up, less the
// halves of pairs (U+D800-U+DFFF, no characters), U+FFFE and U+FFFF. A reader refuses any other,
// written as it is or as a character reference.
constexpr bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A character a field's or a cell's text carries into a file and back as it stands: XML's, less tab,
// line feed and carriage return (a field is one line, and an attribute value reads them back as blanks).
constexpr bool isFieldChar(char32_t c)
{
    return c >= 0x20 && isXmlChar(c);
}

} // namespace common
