#pragma once
// The PROFIBUS GSD file of the PROFIBUS slave products: a modular DP-V0 slave whose input and output
// data are offered as modules of at most 64 bytes, one slot per module. ASCII, CR LF.
#include "descriptions/description_file.h"
#include "state/app_state.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace descriptions {

// The maker's identity of the header and the PROFIBUS ident numbers, from the build's settings.
struct GsdMaker {
    QString vendorName;
    QString company;
    QString street;
    QString town;
    QString region;
    QString phone;
    QString fax;
    QString email;
    uint16_t identNumber = 0;      // PROFINET / PROFIBUS slave
    uint16_t identNumberSnmp = 0;  // PROFIBUS slave / SNMP agent
    static GsdMaker build();
};

struct GsdLengths {
    int32_t input;
    int32_t output;
};

// DP carries at most this many bytes each way.
inline constexpr int32_t kMaxDpLength = 244;

// The lengths as the product's keys give them (the SNMP agent's keys are named from the other side);
// 0 for a missing key. Throws DescriptionError when ParGen.xml is there but cannot be read.
GsdLengths gsdLengths(int productIndex, const QString& parGenPath);
// The refusal for lengths DP cannot carry; none when both fit.
std::optional<QString> gsdLengthsRefused(const GsdLengths& lengths);
// The file text for product 3 or 23.
QByteArray gsdDocument(int productIndex, const GsdLengths& lengths, const GsdMaker& maker);
// The chosen name, with ".gsd" appended unless it already ends so (in any case).
QString gsdFileName(const QString& chosen);
// Writes the file text to FileName whole or not at all; throws DescriptionError on failure.
void Write_GSD_File(const QString& FileName, int productIndex, const GsdLengths& lengths,
                    const GsdMaker& maker = GsdMaker::build());

} // namespace descriptions
