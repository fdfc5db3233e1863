#pragma once
// Text-to-code converters for values stored as words in the project files, the dotted IPv4 parser
// and the SNMP identifier check.
#include <QStringView>
#include <cstdint>

namespace products {

// "Byte" 0 .. "Float to Int 8 bytes" 9, compared upper-cased but not trimmed; any other text 0.
int Data_Type_Code(QStringView text);

// Trimmed and upper-cased: "AUTH NOPRIV" 1, "AUTH PRIV" 2, else 0 ("NoAuth NoPriv").
int SNMP_Security_Level_Code(QStringView text);
// "SHA" 1, else 0 ("MD5").
int SNMP_Auth_Mode_Code(QStringView text);
// "AES" 1, else 0 ("DES").
int SNMP_Priv_Mode_Code(QStringView text);
// "VARIABLE" 1, else 0.
int SNMP_Map_Code(QStringView text);

// Splits a dotted IPv4 text into four bytes; true means an error. An empty text leaves the bytes
// as they are; otherwise all four are set, a part that is not 0..255 becoming 0.
bool Split_IP_Address(QStringView text, uint8_t& B1, uint8_t& B2, uint8_t& B3, uint8_t& B4);

// 1 (invalid) when a character is not 0-9, A-Z or a-z, or, with mode 1, when the first is not a-z;
// else 0. An empty text is valid.
int Check_Identifier(QStringView text, int mode);

} // namespace products
