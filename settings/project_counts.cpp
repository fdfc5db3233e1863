/*
 * Turns the rows of the project's table files into status-byte counts and works out the bytes an
 * M-Bus network takes. The two poll counts first test the product, then add the rows of their
 * schemas' files into one total and round it up to bytes. The M-Bus count loads its own file and
 * hands the parsed document to the table reader. Results carry a value and an error text; a
 * missing file is no error.
 */
#include "settings/project_counts.h"

#include "common/text.h"
#include "common/xml.h"
#include "products/products.h"
#include "tables/can_frames.h"
#include "tables/mbus.h"
#include "tables/set_access.h"
#include "tables/table_file.h"

namespace settings {

namespace {

// Adds the rows the file's groups hold; a missing file adds nothing.
bool addRows(const QString& path, const std::vector<tables::Group>& groups, int& rows, QString& error)
{
    if (path.isEmpty()) return true;
    pugi::xml_document doc;
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return true;
    if (!r) {
        error = path + QStringLiteral(": ") + r.message;
        return false;
    }
    const pugi::xml_node root = tables::root(doc);
    for (const tables::Group& g : groups) rows += tables::rowCount(tables::holder(root, g));
    return true;
}

// Counts the rows of every schema's file in the project, for their status bytes.
CountResult countRows(const products::ProjectFiles& files, std::initializer_list<const tables::Schema*> schemas)
{
    CountResult result;
    int rows = 0;
    // The rows of all files are added before rounding, so 3 receive and 4 send rows share one
    // byte. The first unreadable file ends the count with value 0 and its error.
    for (const tables::Schema* schema : schemas)
        if (!addRows(files.*schema->path, schema->groups, rows, result.error)) return result;
    result.value = statusBytes(rows);
    return result;
}

} // namespace

int statusBytes(int rows)
{
    // Rounds up: 0 rows give 0 bytes, 1 to 8 give 1, 9 give 16 / 8 = 2.
    return (rows + 7) / 8;
}

CountResult Read_Number_Modbus_Polls(int productIndex, const products::ProjectFiles& files)
{
    // An empty result is value 0 without error, so ok() holds for products this count does not
    // concern.
    if (!products::inFamily(productIndex, products::Family::ModbusMaster) || products::isSnmpAgent(productIndex)) return {};
    return countRows(files, {&tables::set_access::schema()});
}

CountResult Read_Number_CAN_Polls(int productIndex, const products::ProjectFiles& files)
{
    if (!products::inFamily(productIndex, products::Family::CAN) || !products::hasModbusPolls(productIndex)) return {};
    return countRows(files, {&tables::can_frames::receiveSchema(), &tables::can_frames::sendSchema()});
}

int mbusBytesUsed(const pugi::xml_document& doc)
{
    // Only product 10 counts here; the window's own check needs no required attribute.
    return tables::mbus::bytesUsed(tables::mbus::read(doc, 10, tables::mbus::Mode::Lenient).network, 10);
}

CountResult Calcolate_Byte_Used_in_MBus_Configuration(const QString& path)
{
    pugi::xml_document doc;
    const common::XmlLoadResult r = common::loadXmlFile(path, doc);
    if (r.status == common::XmlLoad::Missing) return {1, {}};
    if (!r) return {0, path + QStringLiteral(": ") + r.message};
    return {mbusBytesUsed(doc), {}};
}

} // namespace settings
