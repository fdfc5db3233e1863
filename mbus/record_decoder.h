#pragma once
// The application layer of an M-Bus telegram: the fixed header of a wired long frame and its data
// records. Every read is bounded by the bytes received; a record that runs past them is dropped.
#include "mbus/result_model.h"

#include <QByteArray>
#include <span>

namespace mbus {

inline constexpr int kMaxDifes = 10;
inline constexpr int kMaxUnitText = 192;

// The data bytes of a record by its data field (DIF bits 0-3); 0 for variable length and the others
// without data.
int dataFieldBytes(int field);

// The three manufacturer letters of a 16-bit code ("?" for a field outside A..Z).
QString Trova_Man(int code);
QString Get_Medium_Text(int medium);

// Parses records from `data` while one starts at or before `last`, appending the kept ones to
// `list`, which keeps a copy of the bytes (no more than a telegram's; the records read them when
// asked). False when a record with DIF 0x1F (more telegrams follow) was met. On the wireless path
// each filler byte is kept as a variable that is no real record.
bool Decode_Data_Records(RecordList& list, int last, std::span<const uint8_t> data,
                         bool wireless = false);

// A wired long frame (already checked for form and checksum): a new slave from its header with its
// records, or, with `into`, the records appended to that slave. `complete` as Decode_Data_Records.
TSlave_MBus Decode_Wired_Frame(std::span<const uint8_t> frame, bool& complete);
void Decode_Wired_Frame(std::span<const uint8_t> frame, TSlave_MBus& into, bool& complete);

} // namespace mbus
