#pragma once
// Fields a family writes alike into its main and its second block.
#include "compiler/build_context.h"

#include <initializer_list>

namespace compiler {

inline void setBoth(BuildContext& c, std::initializer_list<Field> fields)
{
    c.main.set(fields);
    c.second.set(fields);
}

// The second processor's block repeats the main block's application port (52) and function bytes
// (96, 97, 99).
inline void copyPortAndFunctions(BuildContext& c)
{
    for (uint16_t off : {96, 97, 99}) c.second.u8(off, c.main.get(off, Width::U8));
    c.second.u16(52, c.main.get(52, Width::U16));
}

} // namespace compiler
