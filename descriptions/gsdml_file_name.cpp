#include "descriptions/gsdml_file_name.h"

#include "common/text.h"

namespace descriptions {

namespace {
struct Prefix {
    int productIndex;
    const char* prefix;
};

// The A-series codes drop the hyphen of the model code; 3004 names its own firm and software code.
constexpr Prefix kPrefixes[] = {
    {0, "GSDML-V2.31-Velmor-GX48811"}, {1, "GSDML-V2.31-Velmor-GX48814"}, {2, "GSDML-V2.31-Velmor-GX48815"},
    {3, "GSDML-V2.31-Velmor-GX48809"}, {4, "GSDML-V2.31-Velmor-GX48805"}, {5, "GSDML-V2.31-Velmor-GX48806"},
    {6, "GSDML-V2.31-Velmor-GX48817"}, {7, "GSDML-V2.31-Velmor-GX48802"}, {8, "GSDML-V2.31-Velmor-GX48812"},
    {9, "GSDML-V2.31-Velmor-GX48803"}, {10, "GSDML-V2.31-Velmor-GX48226"}, {11, "GSDML-V2.31-Velmor-GX48818"},
    {12, "GSDML-V2.31-Velmor-GX48821"}, {13, "GSDML-V2.31-Velmor-GX48848"}, {14, "GSDML-V2.31-Velmor-GX48347"},
    {20, "GSDML-V2.31-Velmor-GX48822"}, {22, "GSDML-V2.31-Velmor-GX48824"}, {24, "GSDML-V2.31-Velmor-GX48334"},
    {25, "GSDML-V2.31-Velmor-GX489K911"}, {26, "GSDML-V2.31-Velmor-GX489K912"}, {27, "GSDML-V2.31-Velmor-GX48323"},
    {28, "GSDML-V2.31-Velmor-GX48353"}, {29, "GSDML-V2.31-Velmor-GX489K939"}, {31, "GSDML-V2.31-Velmor-GX48846"},
    {36, "GSDML-V2.31-Velmor-GX489K933"}, {3004, "GSDML-V2.31-Solvanta-SWQLT417"},
};
} // namespace

QString gsdmlFilePrefix(int productIndex)
{
    for (const Prefix& p : kPrefixes)
        if (p.productIndex == productIndex) return QString::fromLatin1(p.prefix);
    return QStringLiteral("GSDML-V2.25-Velmor-");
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
    return !userPart.contains(u'/') && !userPart.contains(u'\\') && !userPart.contains(QStringLiteral(".."));
}

bool gsdmlFileNameAllowed(const QString& fileName)
{
    return !fileName.isEmpty() && gsdmlUserPartAllowed(fileName);
}

} // namespace descriptions
