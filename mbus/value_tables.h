#pragma once
// The value information of a data record: the value scaled by its VIF and VIFEs, the description
// of the quantity, the value text and the two type codes M_Bus.xml stores.
#include "mbus/result_model.h"

#include <array>
#include <cstdint>
#include <span>

namespace mbus {

inline constexpr size_t kMaxVifes = 10;

// The BCD number in the first `count` bytes, least significant byte first; a last byte of 0xF0 or
// more carries the sign in its high nibble.
int64_t BCD_To_Int64(std::span<const uint8_t> data, int count);

// The decimal digits × 10^exponent a value was scaled from; digits 0 for none.
struct Decimal {
    int64_t digits = 0;
    int exponent = 0;
};

// A value as the user's locale writes it for a record: QLocale's 'g' form with 15 significant digits,
// without group separators. `decimal`, when given, is the decimal the value was made from (a faster
// way to its digits; the text is the same).
QString valueText(double value, const Decimal* decimal = nullptr);

// `data` holds the record's data bytes (read as zero beyond them), of which `nbyte` count as its
// value; `vifes` its stored VIFEs.
VifInfo Decode_VIF(uint8_t vif, std::span<const uint8_t> vifes, uint8_t dataField, uint8_t lvar, int nbyte,
                   std::span<const uint8_t> data);

} // namespace mbus
