/*
 * Spreads one line setting over all its copies in the main and second blocks. The field picks a
 * row of offsets and a width from each block's table, and the same value goes to every offset in
 * it.
 */
#include "compiler/kit/serial_line.h"

#include <array>

namespace compiler {

using common::Field;
using common::ParameterBlock;
using common::Width;

namespace {
struct Places {
    Width width;
    std::array<uint16_t, 3> at;
    // Main rows fill two of the three offsets; the count keeps the unused zero entry from being
    // written as offset 0.
    size_t count;
};

// By LineField.
constexpr Places kMain[] = {
    {Width::U32, {12, 60}, 2}, {Width::U16, {16, 64}, 2}, {Width::U16, {18, 66}, 2}, {Width::U32, {20, 68}, 2}};
// Rows must stay in LineField order. Here only the baud rate is 32 bits wide, the other fields one
// byte.
constexpr Places kSecond[] = {
    {Width::U32, {400, 412, 416}, 3}, {Width::U8, {436, 439, 440}, 3}, {Width::U8, {424, 427, 428}, 3},
    {Width::U8, {430, 433, 434}, 3}};

void put(ParameterBlock& block, const Places& p, uint32_t value)
{
    for (size_t i = 0; i < p.count; ++i) block.set(Field{p.at[i], p.width, value});
}
} // namespace

void writeLine(LineField field, uint32_t value, ParameterBlock* main, ParameterBlock* second)
{
    if (main) put(*main, kMain[size_t(field)], value);
    if (second) put(*second, kSecond[size_t(field)], value);
}

} // namespace compiler
