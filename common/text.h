#pragma once
// Text and number conversions with the semantics every project file and window relies on.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace common {

// Optional leading blanks and sign, then decimal digits, or hexadecimal digits after "$", "x" or "0x".
// Anything else (empty, trailing characters, beyond 32 bits) gives no value.
std::optional<int32_t> parseInt(QStringView text);
int32_t strToIntDef(QStringView text, int32_t def);
// The same syntax for 64-bit values: decimal within the signed range, hexadecimal up to 64 bits.
std::optional<int64_t> parseInt64(QStringView text);

// Removes every character up to code 32 at both ends.
QString trim(QStringView text);
// Upper-cases a to z only; every other character stays as it is.
QString upperAZ(QStringView text);
inline char16_t upperAZ(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }
// Trimmed and upper-cased, the form choice values are compared in.
QString choiceKey(QStringView text);

// The low byte of each UTF-16 code unit, the form text fields take in images.
QByteArray lowBytes(QStringView text);

// The first `units` UTF-16 code units of `text`, one fewer where the last of them would be the first
// half of a pair: a cut to a length never leaves half a character.
QStringView leftWhole(QStringView text, qsizetype units);

// `after`, a change the user made to `before`, without the characters a field cannot carry into a file
// (not `isFieldChar`, common/xml_chars.h) among what the change put in: the part where the two differ,
// with a half of a pair whose other half the change took. What `after` keeps of `before` at either end
// stays as it was. `cursor`, a position in `after`, moves back by what is left out before it (a pair's
// half left alone, U+0000-U+001F, U+FFFE and U+FFFF are such characters).
QString writableChange(QStringView before, QStringView after, int* cursor = nullptr);

} // namespace common
