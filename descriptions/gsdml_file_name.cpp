#include "descriptions/gsdml_file_name.h"

#include "common/text.h"
#include "products/products.h"

namespace descriptions {

// The maker's PROFINET devices are named by their model code; the A-series codes drop its hyphen.
QString gsdmlFilePrefix(int productIndex)
{
    const products::ProductRow* row = products::findProduct(productIndex);
    if (row && row->ownGsdmlName)
        return QStringLiteral("GSDML-V2.31-%1-%2").arg(QString::fromLatin1(row->oemName), QString::fromLatin1(row->SW_Code));
    if (!row || products::isSnmpAgent(productIndex) || products::isOem(productIndex)) return QStringLiteral("GSDML-V2.25-Velmor-");
    return QStringLiteral("GSDML-V2.31-Velmor-") + QString::fromLatin1(row->Device_Code).remove(u'-');
}

QString gsdmlDateSuffix(const QDate& date)
{
    return QStringLiteral("-%1%2%3.xml")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QString composeGsdmlFileName(const QString& prefix, const QString& userPart, const QString& suffix)
{
    // Trimming only decides whether there is a user part; it is inserted as typed.
    if (common::trim(userPart).isEmpty()) return prefix + suffix;
    if (userPart.startsWith(u'_')) return prefix + userPart + suffix;
    return prefix + u'_' + userPart + suffix;
}

bool gsdmlUserPartAllowed(const QString& userPart)
{
    // The only characters a file name here cannot hold; the fixed prefix keeps "." and ".." out.
    return !userPart.contains(u'/') && !userPart.contains(QChar(u'\0'));
}

bool gsdmlFileNameAllowed(const QString& fileName)
{
    return !fileName.isEmpty() && gsdmlUserPartAllowed(fileName);
}

} // namespace descriptions
