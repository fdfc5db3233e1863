/*
 * Builds a product's GSDML document in memory and writes it to a path. The lengths are first
 * divided into one or two modules, each of which is expanded into reference and module lines;
 * these become blocks that the document template then takes in. The station name passes through
 * one function both for the check and for the document, so the name tested is the name written.
 * Reading, checking and building all come before the write, and a failure in any of them throws.
 */
#include "descriptions/gsdml_writer.h"

#include "descriptions/gsdml_template.h"
#include "descriptions/line_template.h"
#include "products/products.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

namespace descriptions {

namespace {
// One PROFINET module never carries more than this; the Modbus TCP master puts the rest in a second.
constexpr int32_t kModuleLimit = 1024;

// An input or output of none means that the module has no such data item at all; item() never
// stores a length of 0 or less.
struct Module {
    int number;
    const char* ident;
    bool allowedInSlots;
    std::optional<int32_t> input;
    std::optional<int32_t> output;
};

// Without splitModules there is one module and its lengths are not capped. With it, input 1500 and
// output 200 give module 1 with 1024 and 200, and module 2 with 476 and no output.
std::vector<Module> modules(const GsdmlProduct& p, const GsdmlValues& v)
{
    const int32_t in = v.GSDML_Input_Length;
    const int32_t out = v.GSDML_Output_Length;
    // A data item of no bytes is not valid GSDML, so a length below 1 leaves its item out.
    auto item = [](int32_t n) -> std::optional<int32_t> {
        if (n <= 0) return std::nullopt;
        return n;
    };
    if (!p.splitModules) return {{1, p.layout->moduleIdent, p.layout->allowedInSlots, item(in), item(out)}};

    auto first = [&](int32_t n) -> std::optional<int32_t> {
        if (const auto bytes = item(n)) return std::min(*bytes, kModuleLimit);
        return std::nullopt;
    };
    // Exactly 1024 bytes still fit the first module, so the remainder starts at 1025 with a length
    // of 1.
    auto rest = [](int32_t n) -> std::optional<int32_t> {
        if (n <= kModuleLimit) return std::nullopt;
        return n - kModuleLimit;
    };
    std::vector<Module> list{{1, p.layout->moduleIdent, p.layout->allowedInSlots, first(in), first(out)}};
    // One direction over the limit is enough for a second module. It never uses AllowedInSlots,
    // whatever the layout says for the first.
    if (in > kModuleLimit || out > kModuleLimit) list.push_back({2, "0x00000002", false, rest(in), rest(out)});
    return list;
}

TemplateFields moduleFields(const Module& m, const GsdmlLayout& layout)
{
    TemplateFields f;
    f.set("N", QString::number(m.number));
    f.set("MODULE_IDENT", QString::fromLatin1(m.ident));
    // An absent item still sets a 0, because a kept line that names an unset field makes the
    // expansion throw. The flags "in" and "out" carry the real distinction.
    f.set("IN", QString::number(m.input.value_or(0)));
    f.set("OUT", QString::number(m.output.value_or(0)));
    f.set("IN_TEXT", layout.fourTexts ? QStringLiteral("IDT_Input") : QStringLiteral("IDT_Input_1"));
    f.set("OUT_TEXT", layout.fourTexts ? QStringLiteral("IDT_Output") : QStringLiteral("IDT_Output_1"));
    f.flag("in", m.input.has_value());
    f.flag("out", m.output.has_value());
    f.flag("allowed", m.allowedInSlots);
    f.flag("four", layout.fourTexts);
    return f;
}

void setTexts(TemplateFields& f, const GsdmlTexts& t)
{
    // The keys must match the template's placeholders exactly, since a placeholder without a value
    // throws.
    const std::pair<const char*, const char*> texts[] = {
        {"IDT_NAME_DAP1", t.NAME_DAP1}, {"IDT_INFO_DAP1", t.INFO_DAP1}, {"IDT_INFO_M1", t.INFO_M1},
        {"IDT_NAME_FAP", t.NAME_FAP}, {"IDT_INFO_FAP", t.INFO_FAP}, {"IDT_NAME_M_PB1", t.NAME_M_PB1},
        {"IDT_INFO_M_PB1", t.INFO_M_PB1}, {"IDT_NAME_S_PB1", t.NAME_S_PB1}, {"IDT_INFO_S_PB1", t.INFO_S_PB1},
        {"IDT_PB_Input", t.PB_Input}, {"IDT_PB_InputBit0", t.PB_InputBit0},
    };
    for (const auto& [key, text] : texts) f.set(key, QString::fromUtf8(text));
}

// Pads to four digits, so 42 gives "0x002A". The prefix is added outside toUpper, which keeps its
// x lower case.
QString hex16(uint16_t n)
{
    return QStringLiteral("0x") + QString::number(n, 16).toUpper().rightJustified(4, u'0');
}
} // namespace

GsdmlVendor GsdmlVendor::build()
{
    return {MEKANOR_GSDML_VENDOR_ID, QStringLiteral(MEKANOR_GSDML_VENDOR_NAME), QStringLiteral(MEKANOR_GSDML_BRAND)};
}

QByteArray gsdmlDocument(const GsdmlProduct& p, const GsdmlValues& v, const GsdmlVendor& vendor)
{
    const GsdmlLayout& layout = *p.layout;
    const std::vector<Module> list = modules(p, v);

    TemplateFields f;
    // An OEM name replaces both the vendor name and the brand, but the vendor number remains the
    // one passed in.
    const QString vendorName = p.oemVendor ? QString::fromUtf8(p.oemVendor) : vendor.vendorName;
    f.set("ENCODING", QString::fromLatin1(p.encoding));
    f.set("VENDOR_ID", hex16(vendor.vendorId));
    f.set("DEVICE_ID", products::productIdText(p.index, 4));
    f.set("VENDOR_NAME", vendorName);
    f.set("BRAND", p.oemVendor ? vendorName : vendor.brand);
    f.set("PRODUCT_FAMILY", QString::fromLatin1(p.productFamily));
    f.set("ORDER_NUMBER", QString::fromLatin1(p.orderNumber));
    f.set("STATION", gsdmlStation(p, v));
    f.set("SUBSLOT_1", QString::fromLatin1(layout.subslot1));
    f.set("REDUCTION_RATIO", QString::fromLatin1(layout.reductionRatio));
    setTexts(f, *p.texts);
    f.flag("iocfg250", layout.smallIoConfig);
    f.flag("ar2", layout.numberOfAr);
    f.flag("four", layout.fourTexts);
    f.flag("m2", list.size() > 1);
    // The blocks must be filled before the document template is expanded, which throws for a block
    // it cannot find. The list always holds at least one module, so both blocks exist. Each module
    // has its own fields, so "{N}" is already resolved when its lines are inserted.
    for (const Module& m : list) {
        const TemplateFields mf = moduleFields(m, layout);
        expandTemplate(gsdmlModuleRefTemplate(), mf, f.blocks["moduleRefs"]);
        expandTemplate(gsdmlModuleTemplate(), mf, f.blocks["modules"]);
    }

    QStringList lines;
    expandTemplate(gsdmlDocumentTemplate(), f, lines);
    QByteArray bytes;
    // The mark has to be the very first bytes of the file, so it goes in before any line is
    // appended.
    if (p.byteOrderMark) bytes = QByteArray("\xEF\xBB\xBF");
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool isDnsCompatibleName(const QString& name)
{
    // Anchoring forces a whole match; otherwise "a_b" would pass on its first letter alone. An
    // empty name fails, as the pattern needs at least one character. The static object is built
    // only once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromLatin1(kDnsCompatibleNamePattern)));
    return pattern.match(name).hasMatch();
}

QString gsdmlStation(const GsdmlProduct& p, const GsdmlValues& v)
{
    return p.serialStation ? QStringLiteral("SERIAL") : v.GSDML_Station_Name;
}

std::optional<QString> gsdmlStationRefused(const QString& station)
{
    if (isDnsCompatibleName(station)) return std::nullopt;
    return QStringLiteral("Error! The PROFINET name of station \"%1\" is not valid: it may hold only letters A-Z or a-z, "
                          "digits and \"-\" in labels of 1 to 63 characters separated by \".\", no label starting or "
                          "ending with \"-\"")
        .arg(station);
}

bool writeGsdml(int productIndex, const products::ProjectFiles& files, const QString& path, const GsdmlVendor& vendor)
{
    const GsdmlProduct* p = gsdmlProduct(productIndex);
    // An unknown product returns before any project file is read, so it cannot throw for a broken
    // one.
    if (!p) return false;
    // The whole document is built before the file is touched, so a failing read leaves an old file alone.
    const GsdmlValues values = readGsdmlValues(*p->reader, files);
    // No engineering tool imports a file whose DNS_CompatibleName its schema refuses.
    if (const auto refused = gsdmlStationRefused(gsdmlStation(*p, values))) throw GsdmlError(refused->toStdString());
    writeDescriptionFile(path, gsdmlDocument(*p, values, vendor));
    return true;
}

} // namespace descriptions
