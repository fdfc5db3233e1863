#pragma once
// The serial port's line settings: the main block keeps each field twice (baud rate at 12 and 60,
// data bits at 16 and 64, parity at 18 and 66, stop bits at 20 and 68), the second block three times
// from 400 on.
#include "common/parameter_block.h"

#include <cstdint>

namespace compiler {

enum class LineField { Baud, DataBits, Parity, StopBits };

// Writes `value` into every place of the field in each block given (nullptr: that block is left as it is).
void writeLine(LineField field, uint32_t value, common::ParameterBlock* main, common::ParameterBlock* second);

} // namespace compiler
