#pragma once
// The GSDML V2.31 document every product writes, as line templates (see line_template.h).
#include <span>

namespace descriptions {

std::span<const char* const> gsdmlDocumentTemplate();
// One ModuleItemRef line, and one ModuleItem, per module ("{N}" is the module number).
std::span<const char* const> gsdmlModuleRefTemplate();
std::span<const char* const> gsdmlModuleTemplate();

} // namespace descriptions
