#include "common/xml_check.h"
#include "common/xml_chars.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace common {

namespace {

struct Mark {
    std::string_view bytes;
    pugi::xml_encoding encoding;
};

// Byte-order marks first, then '<' (and "<?") in each width; the longer patterns before the shorter.
const Mark kMarks[] = {
    {std::string_view("\x00\x00\xFE\xFF", 4), pugi::encoding_utf32_be},
    {std::string_view("\xFF\xFE\x00\x00", 4), pugi::encoding_utf32_le},
    {std::string_view("\xFE\xFF", 2), pugi::encoding_utf16_be},
    {std::string_view("\xFF\xFE", 2), pugi::encoding_utf16_le},
    {std::string_view("\xEF\xBB\xBF", 3), pugi::encoding_utf8},
    {std::string_view("\x00\x00\x00<", 4), pugi::encoding_utf32_be},
    {std::string_view("<\x00\x00\x00", 4), pugi::encoding_utf32_le},
    {std::string_view("\x00<", 2), pugi::encoding_utf16_be},
    {std::string_view("<\x00", 2), pugi::encoding_utf16_le},
};

// The classes of bytes the walk's scans stop at. Every scan also stops at the zero past the text's end,
// the only zero the walk meets: the first pass refuses one inside it.
// kNonAscii marks the bytes of characters outside ASCII, which a name's scan looks at on its own.
enum : uint8_t { kSpace = 1, kEndsName = 2, kEndsTagName = 4, kEndsText = 8, kEndsDoubleQuoted = 16, kEndsSingleQuoted = 32,
                 kNonAscii = 64 };

constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t{};
    t[0] = kEndsName | kEndsTagName | kEndsText | kEndsDoubleQuoted | kEndsSingleQuoted;
    for (const char c : {' ', '\t', '\n', '\r'}) t[uint8_t(c)] = kSpace | kEndsName | kEndsTagName;
    t[uint8_t('=')] = kEndsName;
    t[uint8_t('/')] = t[uint8_t('>')] = kEndsName | kEndsTagName;
    t[uint8_t('<')] = t[uint8_t('&')] = kEndsText | kEndsDoubleQuoted | kEndsSingleQuoted;
    t[uint8_t(']')] = kEndsText;
    t[uint8_t('"')] = kEndsDoubleQuoted;
    t[uint8_t('\'')] = kEndsSingleQuoted;
    for (size_t b = 0x80; b < t.size(); ++b) t[b] = kNonAscii;
    return t;
}();

bool isSpace(char c) { return kClasses[uint8_t(c)] & kSpace; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The encoding the declaration at the start names, or empty.
std::string_view declaredEncoding(std::string_view text)
{
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !isSpace(text[5])) return {};
    text = text.substr(0, text.find("?>"));
    size_t at = text.find("encoding");
    if (at == std::string_view::npos) return {};
    at += 8;
    const auto skipSpaces = [&] {
        while (at < text.size() && isSpace(text[at])) ++at;
    };
    skipSpaces();
    if (at >= text.size() || text[at] != '=') return {};
    ++at;
    skipSpaces();
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return {};
    const size_t end = text.find(text[at], at + 1);
    return end == std::string_view::npos ? std::string_view() : text.substr(at + 1, end - at - 1);
}

// The length of the UTF-8 sequence at `p`, its character in `c`; 0 when it is broken or overlong.
size_t decodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& c)
{
    const unsigned lead = p[0];
    c = lead;
    if (lead < 0x80) return 1;
    struct Form {
        unsigned first, last, bits;
        size_t length;
        uint32_t least;
    };
    static const Form kForms[] = {{0xC2, 0xDF, 0x1F, 2, 0x80}, {0xE0, 0xEF, 0x0F, 3, 0x800}, {0xF0, 0xF4, 0x07, 4, 0x10000}};
    for (const Form& f : kForms) {
        if (lead < f.first || lead > f.last) continue;
        if (size_t(end - p) < f.length) return 0;
        c = lead & f.bits;
        for (size_t i = 1; i < f.length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return 0;
            c = c << 6 | (p[i] & 0x3F);
        }
        return c >= f.least ? f.length : 0;
    }
    return 0;
}

// The length of the UTF-8 sequence at `p` when it is one character XML allows, else 0.
size_t charLength(const unsigned char* p, const unsigned char* end)
{
    uint32_t c;
    const size_t n = decodeUtf8(p, end, c);
    return n != 0 && isXmlChar(c) ? n : 0;
}

struct Range {
    uint32_t first, last;
};

bool inRanges(uint32_t c, std::span<const Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// XML's name characters outside ASCII: those that may begin a name, and those that may only follow.
bool isNameStartChar(uint32_t c)
{
    static constexpr Range kStart[] = {{0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
                                       {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
                                       {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
    return inRanges(c, kStart);
}

bool isNameChar(uint32_t c)
{
    static constexpr Range kFollowing[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};
    return isNameStartChar(c) || inRanges(c, kFollowing);
}

// The first character of the name at `name` in [from, to) that XML does not allow there, else null.
// Only the characters outside ASCII are looked at: the parser refuses the ASCII ones XML does not
// allow in a name, and takes every other. The text's characters are whole (the first pass saw to it).
const char* badNameChar(const char* name, const char* from, const char* to)
{
    for (const char* p = from; p < to;) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        uint32_t c;
        const size_t n = decodeUtf8(u, reinterpret_cast<const unsigned char*>(to), c);
        if (n == 0) return p;
        if (c >= 0x80 && !(p == name ? isNameStartChar(c) : isNameChar(c))) return p;
        p += n;
    }
    return nullptr;
}

// Whether the eight bytes at `p` are all printable ASCII (0x20 to 0x7F), as most of a file is: a byte
// below 0x20 borrows into its top bit, one above 0x7F has it. A borrow passed on only sends a byte the
// long way.
bool printableAscii(const unsigned char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return ((x | (x - 0x2020202020202020ull)) & 0x8080808080808080ull) == 0;
}

size_t putUtf8(uint32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | (c >> 6 & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    if (c < 0x110000) {
        out[0] = char(0xF0 | c >> 18);
        out[1] = char(0x80 | (c >> 12 & 0x3F));
        out[2] = char(0x80 | (c >> 6 & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        return 4;
    }
    out[0] = char(0xFF);  // no character: the check refuses it
    return 1;
}

struct Units {
    size_t width;
    bool bigEndian;
};

Units unitsOf(pugi::xml_encoding encoding)
{
    switch (encoding) {
    case pugi::encoding_utf16_le: return {2, false};
    case pugi::encoding_utf16_be: return {2, true};
    case pugi::encoding_utf32_le: return {4, false};
    case pugi::encoding_utf32_be: return {4, true};
    default: return {1, false};
    }
}

bool isVersion(std::string_view v)
{
    return v.size() > 2 && v.substr(0, 2) == "1." && v.find_first_not_of("0123456789", 2) == std::string_view::npos;
}

bool isEncodingName(std::string_view v)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (v.empty() || !letter(v[0])) return false;
    for (char c : v)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool isYesOrNo(std::string_view v) { return v == "yes" || v == "no"; }

// A declaration's content after "<?xml" up to "?>": the version, then the encoding and whether the
// document stands alone where they are given, in that order.
bool wellFormedDeclaration(std::string_view d)
{
    size_t at = 0;
    // 1 when the pseudo-attribute is there and right, 0 when it is not there, -1 when it is wrong.
    const auto pseudoAttribute = [&](std::string_view name, bool (*valueOk)(std::string_view)) {
        size_t p = at;
        while (p < d.size() && isSpace(d[p])) ++p;
        if (p == at || d.substr(p, name.size()) != name) return 0;
        p += name.size();
        while (p < d.size() && isSpace(d[p])) ++p;
        if (p >= d.size() || d[p] != '=') return -1;
        ++p;
        while (p < d.size() && isSpace(d[p])) ++p;
        if (p >= d.size() || (d[p] != '"' && d[p] != '\'')) return -1;
        const size_t end = d.find(d[p], p + 1);
        if (end == std::string_view::npos || !valueOk(d.substr(p + 1, end - p - 1))) return -1;
        at = end + 1;
        return 1;
    };
    if (pseudoAttribute("version", isVersion) != 1) return false;
    if (pseudoAttribute("encoding", isEncodingName) < 0 || pseudoAttribute("standalone", isYesOrNo) < 0) return false;
    while (at < d.size() && isSpace(d[at])) ++at;
    return at == d.size();
}

// The attribute names of one tag, in an open-addressed table: a row of many columns costs a look-up
// per name, not a comparison with every name before it.
class TagNames {
public:
    void newTag()
    {
        count_ = 0;
        if (++tag_ == 0) {  // a number of a tag gone round: no slot may seem to be this tag's
            std::fill(slots_.begin(), slots_.end(), Slot{});
            tag_ = 1;
        }
    }

    // False when the tag already has `name`.
    bool add(std::string_view name)
    {
        if (2 * (count_ + 1) > slots_.size()) grow();
        if (!place(slots_, name)) return false;
        ++count_;
        return true;
    }

private:
    struct Slot {
        const char* name = nullptr;
        size_t size = 0;
        uint32_t tag = 0;
    };

    // Of the length and the first and last two bytes: columns' names differ there (a number at the
    // end, say), and names that agree there are compared whole.
    static size_t hash(std::string_view name)
    {
        const size_t n = name.size();
        const uint64_t ends = uint64_t(uint8_t(name[0])) << 24 | uint64_t(uint8_t(name[n > 1])) << 16 |
                              uint64_t(uint8_t(name[n - 1 - (n > 1)])) << 8 | uint8_t(name[n - 1]);
        const uint64_t h = (ends ^ uint64_t(n) << 32) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 40);
    }

    bool place(std::vector<Slot>& slots, std::string_view name) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.tag != tag_) {
                s.name = name.data();
                s.size = name.size();
                s.tag = tag_;
                return true;
            }
            if (s.size == name.size() && std::memcmp(s.name, name.data(), name.size()) == 0) return false;
        }
    }

    void grow()
    {
        std::vector<Slot> larger(2 * slots_.size());
        for (const Slot& s : slots_)
            if (s.tag == tag_) place(larger, std::string_view(s.name, s.size));
        slots_.swap(larger);
    }

    std::vector<Slot> slots_ = std::vector<Slot>(64);
    size_t count_ = 0;
    uint32_t tag_ = 0;
};

// Walks a UTF-8 text for the faults pugixml lets through, assuming the structure it checks itself:
// where that is broken the walk stops and leaves the fault to the parser.
class Walk {
public:
    Walk(const char* text, size_t size) : begin_(text), p_(text), end_(text + size) {}

    std::optional<XmlFault> run()
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(begin_);
        const auto* stop = reinterpret_cast<const unsigned char*>(end_);
        for (const unsigned char* c = bytes; c < stop;) {
            if (stop - c >= 16 && printableAscii(c) && printableAscii(c + 8)) {
                c += 16;
                continue;
            }
            if (stop - c >= 8 && printableAscii(c)) {
                c += 8;
                continue;
            }
            const size_t n = charLength(c, stop);
            if (n == 0) return XmlFault{size_t(c - bytes), "a character XML does not allow"};
            c += n;
        }
        if (at("\xEF\xBB\xBF")) p_ += 3;
        start_ = p_;
        while (p_ < end_ && !fault_) {
            if (*p_ != '<') text();
            else if (p_[1] == '/') endTag();
            else if (p_[1] == '?') instruction();
            else if (p_[1] != '!') startTag();
            else if (at("<!--")) comment();
            else if (at("<![CDATA[")) characterData();
            else if (at("<!DOCTYPE")) documentType();
            else startTag();
        }
        return fault_;
    }

private:
    bool at(std::string_view s) const { return size_t(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0; }

    void fail(const char* where, const char* what) { fault_ = XmlFault{size_t(where - begin_), what}; }

    // Past the next `s`, or at the end where there is none (the parser refuses that).
    void skipPast(std::string_view s)
    {
        const std::string_view rest(p_, size_t(end_ - p_));
        const size_t found = rest.find(s);
        p_ = found == std::string_view::npos ? end_ : p_ + found + s.size();
    }

    // The first byte from `p_` on of a class in `stops`, else the end (its zero stops every scan).
    const char* find(uint8_t stops) const
    {
        const auto* q = reinterpret_cast<const unsigned char*>(p_);
        while (!(kClasses[*q] & stops)) ++q;
        return reinterpret_cast<const char*>(q);
    }

    // Past the name at `p_`, up to a byte of `ends`; false, with the fault, on a character XML does not
    // allow in it. A name of ASCII takes the one scan.
    bool scanName(uint8_t ends)
    {
        const char* first = p_;
        p_ = find(ends | kNonAscii);
        if (!(kClasses[uint8_t(*p_)] & kNonAscii)) return true;
        const char* from = p_;
        p_ = find(ends);
        return checkName(first, from, p_);
    }

    bool checkName(const char* name, const char* from, const char* to)
    {
        const char* bad = badNameChar(name, from, to);
        if (bad) fail(bad, "a character XML does not allow in a name");
        return !bad;
    }

    void skipSpaces()
    {
        const auto* q = reinterpret_cast<const unsigned char*>(p_);
        while (kClasses[*q] & kSpace) ++q;
        p_ = reinterpret_cast<const char*>(q);
    }

    // A reference at the '&' at `p_`: one of XML's five entities (a document type declaration may name
    // others, which the parser does not expand) or a character reference to a character XML allows.
    void reference()
    {
        const char* amp = p_++;
        if (p_ < end_ && *p_ == '#') {
            ++p_;
            const bool hex = p_ < end_ && *p_ == 'x';
            if (hex) ++p_;
            const char* digits = p_;
            uint32_t value = 0;
            for (; p_ < end_; ++p_) {
                const char c = *p_;
                const int d = c >= '0' && c <= '9' ? c - '0'
                            : hex && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10
                                                                          : -1;
                if (d < 0) break;
                value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + uint32_t(d);
            }
            if (p_ == digits || p_ >= end_ || *p_ != ';') return fail(amp, "a broken character reference");
            if (!isXmlChar(value)) return fail(amp, "a reference to a character XML does not allow");
            ++p_;
            return;
        }
        const char* name = p_;
        while (p_ < end_ && *p_ != ';' && !isSpace(*p_) && *p_ != '<' && *p_ != '&' && *p_ != '"' && *p_ != '\'') ++p_;
        if (p_ == name || p_ >= end_ || *p_ != ';') return fail(amp, "an '&' that begins no reference");
        static const std::string_view kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
        const std::string_view entity(name, size_t(p_ - name));
        for (std::string_view known : kPredefined)
            if (entity == known) {
                ++p_;
                return;
            }
        fail(amp, "a reference to an undefined entity");
    }

    void text()
    {
        if (depth_ == 0) {
            skipSpaces();
            if (p_ < end_ && *p_ != '<') fail(p_, "text outside the root element");
            return;
        }
        while (!fault_) {
            p_ = find(kEndsText);
            if (p_ >= end_ || *p_ == '<') return;
            if (*p_ == '&') reference();
            else if (at("]]>")) fail(p_, "\"]]>\" in text");
            else ++p_;
        }
    }

    // The first "--" after the opening ends the comment.
    void comment()
    {
        const char* open = p_;
        p_ += 4;
        skipPast("--");
        if (p_ < end_ && *p_ != '>') return fail(open, "\"--\" inside a comment");
        if (p_ < end_) ++p_;
    }

    void characterData()
    {
        if (depth_ == 0) return fail(p_, "character data outside the root element");
        skipPast("]]>");
    }

    void documentType()
    {
        if (rootSeen_ || typeSeen_) return fail(p_, "a document type declaration out of place");
        typeSeen_ = true;
        p_ += 9;
        bool inSubset = false;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"' || c == '\'') {
                ++p_;
                skipPast(std::string_view(&c, 1));
            } else if (inSubset && at("<!--")) {
                p_ += 4;
                skipPast("-->");
            } else {
                ++p_;
                if (c == '[') inSubset = true;
                else if (c == ']') inSubset = false;
                else if (c == '>' && !inSubset) return;
            }
        }
    }

    void instruction()
    {
        const char* open = p_;
        p_ += 2;
        const char* target = p_;
        while (p_ < end_ && !isSpace(*p_) && !at("?>")) ++p_;
        // The declaration is the first thing of a document, and spelt in lower case.
        if (!checkName(target, target, p_)) return;
        const std::string_view name(target, size_t(p_ - target));
        if (sameIgnoringCase(name, "xml") && (open != start_ || name != "xml"))
            return fail(open, "a misplaced or misspelt XML declaration");
        const std::string_view rest(p_, size_t(end_ - p_));
        skipPast("?>");
        if (name == "xml" && !wellFormedDeclaration(rest.substr(0, rest.find("?>")))) fail(open, "a broken XML declaration");
    }

    void endTag()
    {
        p_ += 2;
        if (!scanName(kEndsTagName)) return;
        skipPast(">");
        if (depth_ > 0) --depth_;
    }

    void startTag()
    {
        if (depth_ == 0 && rootSeen_) return fail(p_, "a second top-level element");
        ++p_;
        if (!scanName(kEndsTagName)) return;
        names_.newTag();
        while (!fault_) {
            skipSpaces();
            if (p_ >= end_) return;
            if (*p_ == '>' || *p_ == '/') {
                rootSeen_ = true;
                if (*p_ == '>') ++depth_;
                skipPast(">");
                return;
            }
            attribute();
        }
    }

    void attribute()
    {
        const char* first = p_;
        if (!scanName(kEndsName)) return;
        const std::string_view n(first, size_t(p_ - first));
        if (n.empty()) return giveUp();
        if (!names_.add(n)) return fail(first, "an attribute given twice");
        skipSpaces();
        if (p_ >= end_ || *p_ != '=') return giveUp();
        ++p_;
        skipSpaces();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return giveUp();
        const char quote = *p_++;
        const uint8_t valueEnds = quote == '"' ? kEndsDoubleQuoted : kEndsSingleQuoted;
        while (!fault_) {
            p_ = find(valueEnds);
            if (p_ >= end_) return;
            if (*p_ == quote) break;
            if (*p_ == '<') fail(p_, "'<' in an attribute value");
            else reference();
        }
        ++p_;
    }

    // A tag the parser refuses: nothing more to look for.
    void giveUp() { p_ = end_; }

    const char* begin_;
    const char* p_;
    const char* end_;
    const char* start_ = nullptr;  // past a byte-order mark
    int depth_ = 0;
    bool rootSeen_ = false;
    bool typeSeen_ = false;
    TagNames names_;  // the attributes of the tag being walked
    std::optional<XmlFault> fault_;
};

} // namespace

pugi::xml_encoding textEncoding(const char* data, size_t size)
{
    const std::string_view text(data, size);
    for (const Mark& m : kMarks)
        if (text.substr(0, m.bytes.size()) == m.bytes) return m.encoding;
    const std::string_view declared = declaredEncoding(text);
    return sameIgnoringCase(declared, "iso-8859-1") || sameIgnoringCase(declared, "latin1") ? pugi::encoding_latin1
                                                                                             : pugi::encoding_utf8;
}

char* toUtf8(const char* data, size_t size, pugi::xml_encoding encoding, size_t& length)
{
    const Units units = unitsOf(encoding);
    if (size % units.width != 0) return nullptr;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const auto unit = [&](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < units.width; ++k)
            v |= uint32_t(in[i + k]) << (8 * (units.bigEndian ? units.width - 1 - k : k));
        return v;
    };
    // At most two bytes of UTF-8 for each byte of Latin-1, three for each two of UTF-16.
    char* out = static_cast<char*>(pugi::get_memory_allocation_function()(2 * size + 1));
    if (!out) return nullptr;
    length = 0;
    for (size_t i = 0; i < size; i += units.width) {
        uint32_t c = unit(i);
        const bool high = units.width == 2 && c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 2 < size) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (i == 0 && c == 0xFEFF) continue;
        length += putUtf8(c, out + length);
    }
    return out;
}

std::optional<XmlFault> wellFormedFault(const char* text, size_t size) { return Walk(text, size).run(); }

} // namespace common
