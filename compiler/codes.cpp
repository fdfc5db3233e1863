/*
 * Turns words from the project files into numeric codes by a linear search of small constant
 * tables.
 */
#include "compiler/codes.h"

#include "common/text.h"

#include <span>

namespace compiler {

namespace {
struct Code {
    const char* word;  // upper-case form
    int code;
};

constexpr Code kDataTypes[] = {
    {"BYTE", 0}, {"INT 1 BYTE", 1}, {"INT 2 BYTES", 2}, {"INT 4 BYTES", 3}, {"INT 8 BYTES", 4},
    {"OCTET STRING", 5}, {"FLOAT TO INT 1 BYTE", 6}, {"FLOAT TO INT 2 BYTES", 7}, {"FLOAT TO INT 4 BYTES", 8},
    {"FLOAT TO INT 8 BYTES", 9},
};
constexpr Code kSecurityLevels[] = {{"AUTH NOPRIV", 1}, {"AUTH PRIV", 2}};
constexpr Code kAuthModes[] = {{"SHA", 1}};
constexpr Code kPrivModes[] = {{"AES", 1}};

// The comparison is exact, so the caller must bring the key to the upper-case form of the tables
// first. 0 is also the code of BYTE, so an unknown data type cannot be told from it.
int lookup(std::span<const Code> codes, const QString& key)
{
    for (const Code& c : codes)
        if (key == QLatin1String(c.word)) return c.code;
    return 0;
}
} // namespace

// "int 1 byte" gives 1, but a leading space matches no entry and gives 0.
int Data_Type_Code(QStringView text) { return lookup(kDataTypes, common::upperAZ(text)); }
int SNMP_Security_Level_Code(QStringView text) { return lookup(kSecurityLevels, common::choiceKey(text)); }
int SNMP_Auth_Mode_Code(QStringView text) { return lookup(kAuthModes, common::choiceKey(text)); }
int SNMP_Priv_Mode_Code(QStringView text) { return lookup(kPrivModes, common::choiceKey(text)); }

} // namespace compiler
