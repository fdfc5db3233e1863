#pragma once
// The GSDML file name: a fixed prefix by product, the user's part, and "-YYYYMMDD.xml".
#include <QDate>
#include <QString>

namespace descriptions {

// "GSDML-V2.31-Velmor-GX48805" and the like; the design-time caption for a product without the step.
QString gsdmlFilePrefix(int productIndex);
// "-" + year + two-digit month + two-digit day + ".xml".
QString gsdmlDateSuffix(const QDate& date);
// prefix + suffix for a blank user part; else prefix + "_" (unless the part starts with one) + part + suffix.
QString composeGsdmlFileName(const QString& prefix, const QString& userPart, const QString& suffix);
// False for a user part no file name can hold ("/" or a NUL); it stays a name in the chosen folder.
bool gsdmlUserPartAllowed(const QString& userPart);
// The same test for a composed name: a plain file name, no folder part.
bool gsdmlFileNameAllowed(const QString& fileName);

} // namespace descriptions
