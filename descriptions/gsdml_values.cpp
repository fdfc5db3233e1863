/*
 * Turns a product's reader row and the project's files into two module lengths and a station name.
 * ParGen.xml is loaded first whatever the length source, so a broken one also stops a product
 * whose lengths come from frame tables. The lengths then come from its keys, from the DMX
 * direction, or from byte sums over the receive and send tables. An absent file leads to the
 * reader's fixed lengths or a sum of 0, while an unreadable one throws GsdmlError. Nothing is kept
 * between calls.
 */
#include "descriptions/gsdml_values.h"

#include "common/text.h"
#include "common/xml.h"
#include "tables/pargen_file.h"
#include "tables/pgn_frames.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <functional>

namespace descriptions {

namespace {
[[noreturn]] void fail(const QString& text)
{
    throw GsdmlError(text.toStdString());
}

tables::ParGenFile loadParGen(const QString& path)
{
    tables::ParGenFile file = tables::ParGenFile::load(path);
    if (file.failed()) fail(QStringLiteral("%1: %2").arg(path, file.result.message));
    return file;
}

// A key without a value counts as an empty name. Trimming serves only the test: under
// StationRule::Blank a name of two blanks is replaced, but " plc " is returned with its blanks.
// Under StationRule::Empty the two blanks are returned as they stand.
QString stationName(const GsdmlReader& reader, const tables::ParGenFile& parGen)
{
    const QString name = parGen.text(tables::pargen::profinet::NAME_STA).value_or(QString());
    const bool replace = reader.station == StationRule::Empty ? name.isEmpty() : common::trim(name).isEmpty();
    return replace ? QString::fromUtf8(reader.stationDefault) : name;
}

// Only 0 is raised; a negative length passes through, and modules() later leaves out its data
// item.
int32_t atLeastOne(int32_t n) { return n == 0 ? 1 : n; }

// What a row adds to a sum; none means the row lacks the number it must have.
using RowBytes = std::function<std::optional<int32_t>(pugi::xml_node row)>;

namespace pgn = tables::pgn;

bool flagSet(pugi::xml_node row, const char* name)
{
    return common::choiceKey(common::attr(row, name)) == u"Y";
}

// None means that the attribute gave no number. tableSum turns that into an error, so a row
// function returns this directly only where the count is mandatory.
std::optional<int32_t> byteCount(pugi::xml_node row)
{
    return common::parseInt(common::attr(row, pgn::TP_NByte));
}

int32_t byteCountOr8(pugi::xml_node row) { return byteCount(row).value_or(8); }

// The schema holds a pointer to member that selects the table's path in files, so one function
// serves all four tables.
int32_t tableSum(const tables::Schema& schema, const products::ProjectFiles& files, const RowBytes& rowBytes)
{
    const QString& path = files.*schema.path;
    const tables::Group& group = schema.groups[pgn::kRows];
    pugi::xml_document doc;
    const common::XmlLoadResult loaded = tables::load(path, doc);
    // A table that does not exist adds nothing; the callers then raise the 0 to 1.
    if (loaded.status == common::XmlLoad::Missing) return 0;
    if (!loaded) fail(QStringLiteral("%1: %2").arg(path, loaded.message));
    // Adding in 64 bits avoids signed overflow, which would be undefined, and leaves the narrowing
    // to the return.
    int64_t sum = 0;
    int rowNumber = 0;
    // Every element under the root is a row, whatever its name: the rows the image counts.
    for (pugi::xml_node row : tables::holder(tables::root(doc), group).children()) {
        // Comments and text between the rows are skipped before counting, so the row number in the
        // error text counts elements from 1.
        if (row.type() != pugi::node_element) continue;
        ++rowNumber;
        const std::optional<int32_t> bytes = rowBytes(row);
        if (!bytes)
            fail(QStringLiteral("'%1' is not a valid integer value (%2, row %3, %4)")
                     .arg(common::attr(row, pgn::TP_NByte), QFileInfo(path).fileName(), QString::number(rowNumber),
                          QLatin1String(pgn::TP_NByte)));
        sum += *bytes;
    }
    return static_cast<int32_t>(sum);  // no bound: an absurd table wraps as a 32-bit sum would
}

GsdmlValues fromKeys(const GsdmlReader& reader, const tables::ParGenFile& parGen)
{
    GsdmlValues v;
    if (!parGen.exists()) {
        v.GSDML_Input_Length = reader.missingIn;
        v.GSDML_Output_Length = reader.missingOut;
    } else {
        // The key is dereferenced unchecked: a reader with this source must name an inKey, while
        // outKey may be absent.
        v.GSDML_Input_Length = parGen.integer(*reader.inKey);
        v.GSDML_Output_Length = reader.outKey ? parGen.integer(*reader.outKey) : reader.fixedOut;
    }
    // Applied after both branches, so a missingIn of 0 becomes 1 as well.
    if (reader.inZeroToOne) v.GSDML_Input_Length = atLeastOne(v.GSDML_Input_Length);
    return v;
}

// DMX_TYPE "0" (exactly) sends the channels to the controller, anything else receives them.
GsdmlValues fromDmx(const GsdmlReader& reader, const tables::ParGenFile& parGen)
{
    GsdmlValues v;
    if (!parGen.exists()) {
        v.GSDML_Input_Length = reader.missingIn;
        v.GSDML_Output_Length = reader.missingOut;
    } else if (parGen.text(tables::pargen::dmx::TYPE) == u"0") {
        v.GSDML_Input_Length = parGen.integer(*reader.inKey);
        v.GSDML_Output_Length = 1;
    } else {
        // An absent DMX_TYPE value lands here too, because an empty optional never equals "0".
        v.GSDML_Input_Length = 1;
        v.GSDML_Output_Length = parGen.integer(*reader.outKey);
    }
    return v;
}
} // namespace

TableLengths j1939Lengths(const products::ProjectFiles& files)
{
    // A transport-protocol row must say how many bytes it carries; a single frame counts 8 without it.
    const int32_t in = tableSum(pgn::j1939Receive(), files, [](pugi::xml_node row) -> std::optional<int32_t> {
        if (flagSet(row, pgn::TP)) return byteCount(row);
        return byteCountOr8(row);
    });
    const int32_t out = tableSum(pgn::j1939Send(), files, [](pugi::xml_node row) -> std::optional<int32_t> { return byteCountOr8(row); });
    // A transport row of 20 bytes and a single frame without a count give 28; an empty table gives
    // 1.
    return {atLeastOne(in), atLeastOne(out)};
}

TableLengths nmea2000Lengths(const products::ProjectFiles& files)
{
    const int32_t in = tableSum(pgn::nmeaReceive(), files, [](pugi::xml_node row) -> std::optional<int32_t> {
        if (flagSet(row, pgn::TP) || flagSet(row, pgn::FP)) return byteCount(row);
        return byteCountOr8(row);
    });
    // Unlike the J1939 send table, every row here needs its own count, so one unreadable number
    // throws instead of counting as 8.
    const int32_t out = tableSum(pgn::nmeaSend(), files, byteCount);
    return {atLeastOne(in), atLeastOne(out)};
}

GsdmlValues readGsdmlValues(const GsdmlReader& reader, const products::ProjectFiles& files)
{
    const tables::ParGenFile parGen = loadParGen(files.FileName_ParGen);
    GsdmlValues v;
    switch (reader.source) {
    case LengthSource::ParGenKeys: v = fromKeys(reader, parGen); break;
    case LengthSource::Dmx: v = fromDmx(reader, parGen); break;
    case LengthSource::J1939: {
        const TableLengths t = j1939Lengths(files);
        v.GSDML_Input_Length = t.input;
        v.GSDML_Output_Length = t.output;
        break;
    }
    case LengthSource::Nmea2000: {
        const TableLengths t = nmea2000Lengths(files);
        v.GSDML_Input_Length = t.input;
        v.GSDML_Output_Length = t.output;
        break;
    }
    }
    // With NotRead the name stays empty, which the station check refuses unless the product writes
    // "SERIAL".
    if (reader.station != StationRule::NotRead) v.GSDML_Station_Name = stationName(reader, parGen);
    return v;
}

} // namespace descriptions
