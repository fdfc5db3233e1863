#include "common/text.h"
#include "common/xml_chars.h"

#include <algorithm>
#include <limits>

namespace common {

namespace {
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9') v = u - '0';
    else if (u >= 'a' && u <= 'f') v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
    return v < base ? v : -1;
}
} // namespace

namespace {
struct Scanned {
    bool negative;
    bool hex;
    uint64_t magnitude;
};

// Blanks, sign, "$"/"x"/"0x" prefix and digits; the magnitude must fit `limit`.
std::optional<Scanned> scanInt(QStringView text, uint64_t limit)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n) return std::nullopt;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) return std::nullopt;
        // Overflow checks rather than a division per digit: every table cell goes through here.
        uint64_t next = 0;
        if (__builtin_mul_overflow(value, uint64_t(base), &next) || __builtin_add_overflow(next, uint64_t(d), &next) ||
            next > limit)
            return std::nullopt;
        value = next;
    }
    return Scanned{negative, base == 16, value};
}

// Decimal texts must fit the signed range; hexadecimal ones may use every bit.
template <class Int, class UInt>
std::optional<Int> parseSigned(QStringView text)
{
    const auto s = scanInt(text, std::numeric_limits<UInt>::max());
    if (!s) return std::nullopt;
    const UInt maxPositive = UInt(std::numeric_limits<Int>::max());
    if (!s->hex && s->magnitude > maxPositive + (s->negative ? 1u : 0u)) return std::nullopt;
    const UInt bits = UInt(s->magnitude);
    return static_cast<Int>(s->negative ? UInt(0) - bits : bits);
}
} // namespace

std::optional<int32_t> parseInt(QStringView text)
{
    return parseSigned<int32_t, uint32_t>(text);
}

int32_t strToIntDef(QStringView text, int32_t def)
{
    return parseInt(text).value_or(def);
}

std::optional<int64_t> parseInt64(QStringView text)
{
    return parseSigned<int64_t, uint64_t>(text);
}

QString trim(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32) ++b;
    while (e > b && text[e - 1].unicode() <= 32) --e;
    return text.mid(b, e - b).toString();
}

QString upperAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) c = QChar(upperAZ(c.unicode()));
    return out;
}

QString choiceKey(QStringView text)
{
    return upperAZ(trim(text));
}

QByteArray lowBytes(QStringView text)
{
    QByteArray out(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return out;
}

QStringView leftWhole(QStringView text, qsizetype units)
{
    if (units >= text.size()) return text;
    if (units <= 0) return text.first(0);
    if (text[units - 1].isHighSurrogate() && text[units].isLowSurrogate()) --units;
    return text.first(units);
}

namespace {
// Whether the character at `i` (a code unit, or either half of a pair) is one a field cannot carry; a
// half standing alone is its own code, no character.
bool unwritableAt(QStringView text, qsizetype i)
{
    const QChar u = text[i];
    char32_t code = u.unicode();
    if (u.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) code = QChar::surrogateToUcs4(u, text[i + 1]);
    else if (u.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) code = QChar::surrogateToUcs4(text[i - 1], u);
    return !isFieldChar(code);
}
} // namespace

QString writableChange(QStringView before, QStringView after, int* cursor)
{
    const qsizetype most = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < most && before[head] == after[head]) ++head;
    qsizetype tail = 0;
    while (tail < most - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    qsizetype end = after.size() - tail;
    // A half whose other half the change took (or put something between) would be left alone: it goes too.
    if (head > 0 && head < before.size() && after[head - 1].isHighSurrogate() && unwritableAt(after, head - 1) &&
        before[head].isLowSurrogate())
        --head;
    if (end < after.size() && before.size() > tail && after[end].isLowSurrogate() && unwritableAt(after, end) &&
        before[before.size() - tail - 1].isHighSurrogate())
        ++end;
    const int at = cursor ? *cursor : 0;
    QString out;
    qsizetype kept = 0;  // `after` is in `out` up to here
    for (qsizetype i = head; i < end; ++i) {
        if (!unwritableAt(after, i)) continue;
        out += after.mid(kept, i - kept);
        kept = i + 1;
        if (cursor && i < at) --*cursor;
    }
    if (kept == 0) return after.toString();
    out += after.mid(kept);
    return out;
}

} // namespace common
