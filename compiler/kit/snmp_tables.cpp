/*
 * Builds the SNMP tables image, a read table followed by a write table, from the enabled rows of
 * the trap file, and places the row counts and table addresses in the parameter blocks. Each group
 * is first collected in a RecordTable, which enforces the capacity, and then copied into its
 * zero-filled part of the image. The tables must be read before the blocks are filled, since the
 * counts come from that step. A missing file leaves the image at full size, all zero, with no rows
 * counted.
 */
#include "compiler/kit/snmp_tables.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/xml.h"
#include "compiler/build.h"
#include "compiler/kit/record_table.h"
#include "products/converters.h"
#include "tables/row_reader.h"
#include "tables/snmp_trap.h"

#include <cstring>

namespace compiler {

namespace {
namespace st = tables::snmp_trap;
constexpr uint32_t kSecondBase = 0x80000;

enum Flag : uint8_t { OnChange = 1, OnCommand = 2, OnTimer = 4, IsInt = 8 };

bool upperIs(pugi::xml_node row, const char* name, const char* word) { return tables::upperIs(row.attribute(name), word); }

// A missing attribute and one that is not a number have separate defaults: NumBits gives 0 when
// missing but 1 when invalid.
uint32_t number(pugi::xml_node row, const char* name, uint32_t missing, uint32_t invalid)
{
    const pugi::xml_attribute a = row.attribute(name);
    if (!a) return missing;
    return uint32_t(tables::attrInt(a).value_or(int32_t(invalid)));
}

// Texts keep their last byte zero: the agent reads them up to the first zero.
void putText(std::span<uint8_t> rec, size_t off, pugi::xml_node row, const char* name)
{
    const QByteArray bytes = common::lowBytes(common::xmlString(row.attribute(name).value()));
    // The text fields start 16 bytes apart, at 12 and 28, so a limit of 15 leaves bytes 27 and 43
    // at the zero that the new record came with.
    common::putText(rec, off, 15, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}


// What the product's records carry, asked once per build.
struct RecordFacts {
    bool onCommand;   // On_Command goes into the flags
    bool conversion;  // byte 6 holds the conversion code
    explicit RecordFacts(int product)
        : onCommand(!products::ignoresOnCommand(product)), conversion(products::hasSnmpConversion(product))
    {
    }
};

// Expects a zero-filled record: a write row never sets the time at 8, the address at 44 or the
// three trigger flags, and byte 6 stays zero for products without conversion.
void putRecord(std::span<uint8_t> rec, pugi::xml_node row, bool read, const RecordFacts& facts)
{
    putText(rec, 12, row, st::Community_Name);
    putText(rec, 28, row, st::Description);
    uint8_t flags = upperIs(row, st::Type, "INT") ? IsInt : 0;
    if (read) {
        if (upperIs(row, st::On_Change, "Y")) flags |= OnChange;
        if (facts.onCommand && upperIs(row, st::On_Command, "Y")) flags |= OnCommand;
        if (upperIs(row, st::On_Timer, "Y")) flags |= OnTimer;
        common::putU32(rec, 8, number(row, st::Time, 0, 0));
        common::putU32(rec, 44, snmpIpAddress(common::xmlString(row.attribute(st::IP_Address).value())));
    }
    common::putU16(rec, 0, number(row, st::Position, 0, 0));
    common::putU16(rec, 2, number(row, st::Bit, 0, 0));
    uint32_t bits = number(row, st::NumBits, 0, 1);
    // A string row with NumBits 4 is stored as 32 bits, while an INT row with 4 stays 4.
    if (!(flags & IsInt)) bits *= 8;  // the editor counts bytes for strings
    common::putU16(rec, 4, bits & 0xFFFF);
    if (facts.conversion) {
        const QString text = common::upperAZ(common::trim(common::xmlString(row.attribute(st::Conversion).value())));
        common::putU8(rec, 6, SNMP_Conversion_Code(text));
    }
    common::putU8(rec, 7, flags);
}

uint32_t readGroup(const tables::StrictFile& file, int g, std::span<uint8_t> table, const RecordFacts& facts)
{
    QByteArray records;
    RecordTable out(records, kSnmpRecordSize, kSnmpRecords, file.fileName(),
                    QString::fromLatin1(st::schema().groups[size_t(g)].element) + QStringLiteral(" rows"));
    for (pugi::xml_node row : file.groupOrNone(g).children()) {
        // Rows that are not enabled take no record, so the records stay packed and only enabled
        // rows count toward the capacity.
        if (row.type() != pugi::node_element || !upperIs(row, st::Enable, "Y")) continue;
        putRecord(out.next(), row, g == st::kRead, facts);
    }
    // The copy relies on the table having room for kSnmpRecords records, the limit at which
    // RecordTable throws.
    std::memcpy(table.data(), records.constData(), size_t(records.size()));
    return out.count();
}
} // namespace

uint32_t snmpIpAddress(QStringView text)
{
    uint8_t a = 0, b = 0, c = 0, d = 0;
    // Octets start at 0 for every entry: an empty address is 0.0.0.0, never the previous entry's; a
    // field that is not a number gives 0.
    products::Split_IP_Address(text, a, b, c, d);
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

uint8_t SNMP_Conversion_Code(QStringView text)
{
    static constexpr const char* kCodes[] = {"FLOAT",        "FLOAT * 10",   "FLOAT * 100", "FLOAT / 10",
                                             "FLOAT / 100",  "FLOAT * 1000", "FLOAT / 1000", "INT * 1000",
                                             "INT * 100",    "INT * 10"};
    // The code is the position in the list plus one, so the order must not change: "FLOAT" is 1,
    // "FLOAT * 100" is 3, "INT * 10" is 10. The match is exact, so the caller trims and
    // upper-cases the text first; an unknown text gives 0.
    for (size_t i = 0; i < std::size(kCodes); ++i)
        if (text == QLatin1String(kCodes[i])) return uint8_t(i + 1);
    return 0;
}

SnmpCounts readSnmpTables(BuildContext& c)
{
    QByteArray& image = c.tables[Table::SnmpTables];
    // Sized before the file is looked for, so the early return still leaves a complete image.
    image = QByteArray(kSnmpTablesSize, '\0');
    const tables::StrictFile file(st::schema(), c.files, raiseBuildError);
    if (!file.exists()) return {};
    const auto table = [&](size_t n) {
        return std::span(reinterpret_cast<uint8_t*>(image.data()) + n * kSnmpTableSize, kSnmpTableSize);
    };
    const RecordFacts facts(c.product);
    SnmpCounts counts;
    counts.read = readGroup(file, st::kRead, table(0), facts);
    // A product without write rows keeps the second table zero-filled, and its write group is not
    // read.
    if (st::hasWriteRows(c.product)) counts.write = readGroup(file, st::kWrite, table(1), facts);
    return counts;
}

void Read_SNMP_Trap(BuildContext& c, const SnmpPlacement& at)
{
    const SnmpCounts n = readSnmpTables(c);
    c.main.u32(416, n.read);
    c.main.u32(420, n.write);
    // The main block's base address comes from the caller, and the write table follows one table
    // size after it.
    if (at.main) {
        c.main.u32(424, *at.main);
        c.main.u32(428, *at.main + kSnmpTableSize);
    }
    // Here the placement only decides whether the second block is filled; its addresses start at
    // the fixed kSecondBase.
    if (at.second) {
        c.second.u32(1436, n.read);
        c.second.u32(1440, n.write);
        c.second.u32(1444, kSecondBase);
        c.second.u32(1448, kSecondBase + kSnmpTableSize);
    }
}

} // namespace compiler
