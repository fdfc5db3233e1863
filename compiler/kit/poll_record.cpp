/*
 * Turns one poll row into its 32-byte record. The function code is worked out first from type and
 * point count, because it decides whether the bit is stored and how the byte count is formed. The
 * Force_F16 change comes last and alters only the function byte. Bytes that are not written keep
 * what the caller put there.
 */
#include "compiler/kit/poll_record.h"

#include "common/bytes.h"
#include "products/converters.h"
#include "tables/set_access.h"

namespace compiler {

namespace {
namespace sa = tables::set_access;
using tables::Row;

// Function code from the row's type; the write functions also depend on the number of points.
uint8_t functionCode(PollTable t, PollGroup g, const Row& row, int32_t points)
{
    row.require(sa::Type);
    const bool tcp = t == PollTable::Tcp;
    // The TCP table upper-cases the type without trimming it: a blank around it is an unknown type.
    const auto is = [&](const char* word) { return tcp ? row.upperIs(sa::Type, word) : row.choiceIs(sa::Type, word); };
    if (g == PollGroup::Read) {
        if (is("COIL STATUS")) return 1;
        if (is("INPUT STATUS")) return 2;
        if (is("HOLDING REGISTER")) return 3;
        // In the serial table every type not matched above, input registers included, ends as
        // function 4.
        return !tcp || is("INPUT REGISTER") ? 4 : 0;
    }
    // One point uses the single write function and any other count the multiple one: 1 coil gives
    // 5, 8 coils give 15.
    if (is("COIL STATUS")) return points == 1 ? 5 : 15;
    if (!tcp || is("HOLDING REGISTER")) return points == 1 ? 6 : 16;
    return 0;
}

bool bitFunction(uint8_t f)
{
    return f == 1 || f == 2 || f == 5 || f == 15;
}
} // namespace

void writePollRecord(std::span<uint8_t> rec, PollTable t, PollGroup g, const Row& row, bool snmpFormat)
{
    const bool tcp = t == PollTable::Tcp;
    const int32_t points = row.required(sa::NPoint);
    common::putU8(rec, 8, uint32_t(row.required(sa::Slave_ID)));
    common::putU16(rec, 10, uint32_t(row.required(sa::Address)));
    common::putU16(rec, 12, uint32_t(points));
    uint8_t function = functionCode(t, g, row, points);
    common::putU32(rec, 4, uint32_t(row.required(sa::PollTime)));
    common::putU32(rec, 24, uint32_t(row.required(sa::MaxError)));
    common::putU16(rec, 0, uint32_t(row.required(sa::Position)));
    if (tcp || bitFunction(function)) common::putU16(rec, 2, uint32_t(row.required(sa::Bit)));
    // Bits are rounded up to whole bytes and registers take two each: 10 coils need 2 bytes, 10
    // registers 20.
    common::putU8(rec, 30, bitFunction(function) ? uint32_t((points + 7) / 8) : uint32_t(2 * points));
    uint8_t flags = 0;
    if (g == PollGroup::Write) {
        row.require(sa::OnChange);
        if (tcp ? row.upperIs(sa::OnChange, "Y") : row.choiceIs(sa::OnChange, "Y")) flags |= 1;
    }
    if (row.equals(sa::Swap, "Y")) flags |= 1 << 2;
    if (row.equals(sa::Swap_Word, "Y")) flags |= 1 << 3;
    common::putU8(rec, 31, flags);
    if (snmpFormat) common::putU8(rec, 28, uint32_t(products::Data_Type_Code(row.text(sa::Format_SNMP))));
    // 5 becomes 15 and 6 becomes 16, so a bit function stays a bit function and the bit and byte
    // count written above still hold.
    if (g == PollGroup::Write && row.upperIs(sa::Force_F16, "Y")) {
        if (function == 5) function = 15;
        if (function == 6) function = 16;
    }
    common::putU8(rec, 9, function);
}

} // namespace compiler
