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

// What the VIF and VIFEs of a record make of it: value, texts and codes.
struct VifInfo {
    uint16_t type_data = 0;
    int Type_Data_Vife = 0;
    QString Desc_Type_Data;
    double value = 0;
    QString ValueStr;
};

// `data` holds the record's `nbyte` data bytes (zero beyond them), `vifes` its stored VIFEs.
VifInfo Decode_VIF(uint8_t vif, std::span<const uint8_t> vifes, uint8_t dataField, uint8_t lvar, int nbyte,
                   std::span<const uint8_t, 256> data);

} // namespace mbus
