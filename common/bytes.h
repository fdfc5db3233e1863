#pragma once
// Little-endian fields in byte buffers, written once here and never by hand per field.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace common {

struct BoundsError : std::out_of_range {
    using std::out_of_range::out_of_range;
};

void putU8(std::span<uint8_t> buf, size_t off, uint32_t v);
void putU16(std::span<uint8_t> buf, size_t off, uint32_t v);
void putU32(std::span<uint8_t> buf, size_t off, uint32_t v);
uint8_t getU8(std::span<const uint8_t> buf, size_t off);
uint16_t getU16(std::span<const uint8_t> buf, size_t off);
uint32_t getU32(std::span<const uint8_t> buf, size_t off);
// Copies `bytes` into buf[off .. off + width), zero-filling the rest and cutting what is longer.
void putText(std::span<uint8_t> buf, size_t off, size_t width, std::span<const uint8_t> bytes);
// The 32-bit sum, modulo 2^32, of the bytes taken as unsigned.
uint32_t byteSum(std::span<const uint8_t> buf);

} // namespace common
