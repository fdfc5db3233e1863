/*
 * Turns words and dotted addresses from project texts into numbers, and checks identifiers. The
 * word converters normalise the text and look it up in a constant list, where a miss gives 0. The
 * address parser and the identifier check report an error as true or 1, so 0 there means valid.
 */
#include "products/converters.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace products {

namespace {

struct Word {
    const char* text;
    int code;
};

// The code of the word that `key` equals, or 0: every list's first entry is the fallback.
template <size_t N>
int codeOf(const QString& key, const std::array<Word, N>& words)
{
    for (const Word& w : words)
        if (key == QLatin1String(w.text)) return w.code;
    return 0;
}

// Keys arrive upper-cased and are compared exactly, so a word added here in lower case would never
// match.
constexpr std::array<Word, 10> dataTypes{{
    {"BYTE", 0},
    {"INT 1 BYTE", 1},
    {"INT 2 BYTES", 2},
    {"INT 4 BYTES", 3},
    {"INT 8 BYTES", 4},
    {"OCTET STRING", 5},
    {"FLOAT TO INT 1 BYTE", 6},
    {"FLOAT TO INT 2 BYTES", 7},
    {"FLOAT TO INT 4 BYTES", 8},
    {"FLOAT TO INT 8 BYTES", 9},
}};
constexpr std::array<Word, 2> securityLevels{{{"AUTH NOPRIV", 1}, {"AUTH PRIV", 2}}};
constexpr std::array<Word, 1> authModes{{{"SHA", 1}}};
constexpr std::array<Word, 1> privModes{{{"AES", 1}}};
constexpr std::array<Word, 1> mapTypes{{{"VARIABLE", 1}}};

// Plain ranges keep this to ASCII; QChar's own letter test would also let accented letters
// through.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

} // namespace

int Data_Type_Code(QStringView text)
{
    return codeOf(common::upperAZ(text), dataTypes);
}

int SNMP_Security_Level_Code(QStringView text)
{
    return codeOf(common::choiceKey(text), securityLevels);
}

int SNMP_Auth_Mode_Code(QStringView text)
{
    return codeOf(common::choiceKey(text), authModes);
}

int SNMP_Priv_Mode_Code(QStringView text)
{
    return codeOf(common::choiceKey(text), privModes);
}

int SNMP_Map_Code(QStringView text)
{
    return codeOf(common::choiceKey(text), mapTypes);
}

bool Split_IP_Address(QStringView text, uint8_t& B1, uint8_t& B2, uint8_t& B3, uint8_t& B4)
{
    if (text.isEmpty()) return true;
    uint8_t* const bytes[] = {&B1, &B2, &B3, &B4};
    bool error = false;
    QStringView rest = text;
    for (int i = 0; i < 4; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        // The first three fields end at a "."; without one such a field is empty. The fourth is what is left.
        const QStringView part = i == 3 ? rest : rest.left(std::max<qsizetype>(dot, 0));
        const int32_t value = common::strToIntDef(part, -1);
        const bool valid = value >= 0 && value <= 255;
        *bytes[i] = valid ? uint8_t(value) : 0;
        error = error || !valid;
        // Without a dot the rest stays for the fourth part, so the 1 of "10.1" lands in B4, with
        // an error for the empty parts between.
        if (dot >= 0) rest = rest.mid(dot + 1);
    }
    return error;
}

int Check_Identifier(QStringView text, int mode)
{
    // Must come first, as mode 1 reads text[0].
    if (text.isEmpty()) return 0;
    if (mode == 1 && !(text[0] >= u'a' && text[0] <= u'z')) return 1;
    return std::all_of(text.begin(), text.end(), isAsciiAlnum) ? 0 : 1;
}

} // namespace products
