#pragma once
// The converter's 2048-byte configuration record: typed little-endian fields at offsets, the byte sum of
// bytes 0..2043 at 2044. Every family's image is made of these blocks.
#include <QByteArray>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace common {

inline constexpr size_t kBlockSize = 2048;
inline constexpr size_t kChecksumOffset = 2044;
// Fields never reach the area that every block reserves (1912..2043) nor the checksum.
inline constexpr size_t kBlockFieldsEnd = 1912;
// The main block's fields stop at 720; the rest of its image is zero.
inline constexpr size_t kMainFieldsEnd = 720;

// Writes the byte sum of bytes 0..2043 at 2044 of a 2048-byte block; any other size is a BoundsError.
// The updater seals the block it patches with this, so the device sees the compiler's checksum.
void sealBlock(std::span<uint8_t> block);

enum class Width : uint8_t { U8 = 1, U16 = 2, U32 = 4 };

// A field with its value: one row of a block's defaults or of the values a build step sets.
struct Field {
    uint16_t offset;
    Width width;
    uint32_t value;
};

class ParameterBlock {
public:
    // `fieldsEnd`: the first offset no field may touch.
    explicit ParameterBlock(std::span<const Field> defaults = {}, size_t fieldsEnd = kBlockFieldsEnd);

    void set(const Field& f);
    void set(std::span<const Field> fields);
    void set(std::initializer_list<Field> fields) { set(std::span<const Field>(fields.begin(), fields.size())); }
    void u8(size_t offset, uint32_t v);
    void u16(size_t offset, uint32_t v);
    void u32(size_t offset, uint32_t v);
    void setBits(size_t offset, Width width, uint32_t mask);
    // Four octets, the first at the lowest offset.
    void ip(size_t offset, const std::array<uint8_t, 4>& octets);
    // The low byte of each UTF-16 unit, cut at `width`, zero-filled.
    void text(size_t offset, size_t width, QStringView text);
    void bytes(size_t offset, size_t width, std::span<const uint8_t> data);

    uint32_t get(size_t offset, Width width) const;
    uint32_t checksum() const;
    // The 2048-byte image with the checksum in place.
    std::array<uint8_t, kBlockSize> image() const;
    void appendTo(QByteArray& out) const;

private:
    std::span<uint8_t> fields();
    std::array<uint8_t, kBlockSize> bytes_{};
    size_t fieldsEnd_;
};

// The blocks with the defaults every build starts from.
ParameterBlock Init_Main_Block();
ParameterBlock Init_Second_Block();
ParameterBlock Init_Ethernet_Block();
ParameterBlock Init_PROFIBUS_Block();

} // namespace common
