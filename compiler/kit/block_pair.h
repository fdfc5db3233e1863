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

} // namespace compiler
