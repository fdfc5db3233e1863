/*
 * Builds fixed-size configuration blocks from tables of default field values. A block starts
 * zeroed, takes its table through set(), and can then be changed by further setters, which all
 * write through fields() and so see only the bytes before the block's field limit. The checksum is
 * not kept up to date during these writes: image() computes it on a copy, and appendTo() emits
 * that copy.
 */
#include "common/parameter_block.h"

#include "common/bytes.h"
#include "common/text.h"

namespace common {

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

// Every byte not listed starts at 0.
constexpr Field kMainDefaults[] = {
    {0, U32, 125000}, {12, U32, 9600}, {16, U16, 8}, {52, U16, 10000}, {54, U16, 10001},
    {56, U16, 10001}, {60, U32, 9600}, {64, U16, 8}, {131, U8, 255},
};

constexpr Field kSecondDefaults[] = {
    {0, U32, 250000}, {4, U32, 250000}, {12, U32, 9600},
    {40, U8, 192}, {41, U8, 168}, {42, U8, 2}, {43, U8, 205},
    {44, U8, 255}, {45, U8, 255}, {46, U8, 255}, {47, U8, 0},
    {48, U8, 255}, {49, U8, 255}, {50, U8, 255}, {51, U8, 255},
    {52, U16, 10000}, {54, U16, 10001}, {56, U16, 10001},
    {436, U8, 8}, {437, U8, 8}, {438, U8, 8}, {439, U8, 8}, {440, U8, 8}, {441, U8, 8}, {442, U8, 8}, {443, U8, 8},
};

constexpr Field kEthernetDefaults[] = {
    {0, U32, 250000}, {12, U32, 9600},
    {40, U8, 192}, {41, U8, 168}, {42, U8, 2}, {43, U8, 205},
    {44, U8, 255}, {45, U8, 255}, {46, U8, 255}, {47, U8, 0},
    {48, U8, 255}, {49, U8, 255}, {50, U8, 255}, {51, U8, 255},
    {52, U16, 5000}, {54, U16, 10001}, {56, U16, 10001}, {60, U32, 9600},
};

// Offset 64 is 32 bits wide here but 16 in the main table, so check a row's width before copying
// it between tables.
constexpr Field kProfibusDefaults[] = {
    {0, U32, 125000}, {4, U32, 125000}, {8, U32, 9600}, {52, U16, 10000}, {54, U16, 10001},
    {56, U16, 10001}, {59, U8, 192}, {60, U32, 9600}, {64, U32, 2}, {80, U32, 32},
};
} // namespace

void sealBlock(std::span<uint8_t> block)
{
    if (block.size() != kBlockSize) throw common::BoundsError("a parameter block is 2048 bytes");
    // The sum stops before the checksum's own bytes, so sealing a block again without other
    // changes gives the same value.
    common::putU32(block, kChecksumOffset, common::byteSum(block.first(kChecksumOffset)));
}

// The limit is set before the body runs because set() already writes through fields(). It must not
// exceed the block size, which first() requires.
ParameterBlock::ParameterBlock(std::span<const Field> defaults, size_t fieldsEnd) : fieldsEnd_(fieldsEnd)
{
    set(defaults);
}

std::span<uint8_t> ParameterBlock::fields()
{
    return std::span<uint8_t>(bytes_).first(fieldsEnd_);
}

void ParameterBlock::set(const Field& f)
{
    switch (f.width) {
    case Width::U8: u8(f.offset, f.value); break;
    case Width::U16: u16(f.offset, f.value); break;
    case Width::U32: u32(f.offset, f.value); break;
    }
}

void ParameterBlock::set(std::span<const Field> list)
{
    // Rows apply in order, so a later row for the same offset wins.
    for (const Field& f : list) set(f);
}

void ParameterBlock::u8(size_t offset, uint32_t v) { common::putU8(fields(), offset, v); }
void ParameterBlock::u16(size_t offset, uint32_t v) { common::putU16(fields(), offset, v); }
void ParameterBlock::u32(size_t offset, uint32_t v) { common::putU32(fields(), offset, v); }

// Reads, ORs and writes back, so bits can be added but not cleared: 0x01 with mask 0x04 gives
// 0x05.
void ParameterBlock::setBits(size_t offset, Width width, uint32_t mask)
{
    set(Field{uint16_t(offset), width, get(offset, width) | mask});
}

void ParameterBlock::ip(size_t offset, const std::array<uint8_t, 4>& octets)
{
    bytes(offset, 4, octets);
}

void ParameterBlock::text(size_t offset, size_t width, QStringView text)
{
    // Kept in a named local because the span below points into its buffer.
    const QByteArray low = common::lowBytes(text);
    bytes(offset, width, std::span(reinterpret_cast<const uint8_t*>(low.constData()), size_t(low.size())));
}

void ParameterBlock::bytes(size_t offset, size_t width, std::span<const uint8_t> data)
{
    common::putText(fields(), offset, width, data);
}

uint32_t ParameterBlock::get(size_t offset, Width width) const
{
    switch (width) {
    case Width::U8: return common::getU8(bytes_, offset);
    case Width::U16: return common::getU16(bytes_, offset);
    case Width::U32: return common::getU32(bytes_, offset);
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

uint32_t ParameterBlock::checksum() const
{
    return common::byteSum(std::span(bytes_).first(kChecksumOffset));
}

std::array<uint8_t, kBlockSize> ParameterBlock::image() const
{
    // Sealing a copy leaves the block itself open to further setters.
    std::array<uint8_t, kBlockSize> out = bytes_;
    sealBlock(out);
    return out;
}

void ParameterBlock::appendTo(QByteArray& out) const
{
    const auto img = image();
    out.append(reinterpret_cast<const char*>(img.data()), qsizetype(img.size()));
}

// Passes the shorter limit; the other three use the constructor's default of 1912.
ParameterBlock Init_Main_Block() { return ParameterBlock(kMainDefaults, kMainFieldsEnd); }
ParameterBlock Init_Second_Block() { return ParameterBlock(kSecondDefaults); }
ParameterBlock Init_Ethernet_Block() { return ParameterBlock(kEthernetDefaults); }
ParameterBlock Init_PROFIBUS_Block() { return ParameterBlock(kProfibusDefaults); }

} // namespace common
