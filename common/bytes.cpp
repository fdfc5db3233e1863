/*
 * Stores and reads unsigned fields at byte offsets of a caller's buffer, lowest byte first, by
 * shifting, so the host's byte order and the field's alignment do not matter. Each function that
 * takes an offset checks the field's whole width before touching a byte, so a bad offset throws
 * and leaves the buffer as it was.
 */
#include "common/bytes.h"

#include <algorithm>
#include <string>

namespace common {

namespace {
void check(size_t size, size_t off, size_t width)
{
    // Written without off + width, which could wrap; the first test keeps size - off from wrapping
    // too. With size 10, off 8 and width 4, 4 > 2 throws.
    if (off > size || width > size - off)
        throw BoundsError("field at " + std::to_string(off) + " (" + std::to_string(width) +
                          " bytes) outside a buffer of " + std::to_string(size));
}
} // namespace

void putU8(std::span<uint8_t> buf, size_t off, uint32_t v)
{
    check(buf.size(), off, 1);
    buf[off] = static_cast<uint8_t>(v);
}

void putU16(std::span<uint8_t> buf, size_t off, uint32_t v)
{
    check(buf.size(), off, 2);
    // Bits above the field are dropped: 0x12345 is stored as 45 23.
    buf[off] = static_cast<uint8_t>(v);
    buf[off + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::span<uint8_t> buf, size_t off, uint32_t v)
{
    check(buf.size(), off, 4);
    for (int i = 0; i < 4; ++i) buf[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t getU8(std::span<const uint8_t> buf, size_t off)
{
    check(buf.size(), off, 1);
    return buf[off];
}

uint16_t getU16(std::span<const uint8_t> buf, size_t off)
{
    check(buf.size(), off, 2);
    return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

uint32_t getU32(std::span<const uint8_t> buf, size_t off)
{
    check(buf.size(), off, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | buf[off + i];
    return v;
}

void putText(std::span<uint8_t> buf, size_t off, size_t width, std::span<const uint8_t> bytes)
{
    check(buf.size(), off, width);
    const size_t n = std::min(width, bytes.size());
    std::copy_n(bytes.begin(), n, buf.begin() + off);
    std::fill(buf.begin() + off + n, buf.begin() + off + width, 0);
}

uint32_t byteSum(std::span<const uint8_t> buf)
{
    uint32_t sum = 0;
    for (uint8_t b : buf) sum += b;
    return sum;
}

} // namespace common
