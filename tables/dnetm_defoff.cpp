/*
 * Builds the offset schema once, on first call; its two groups must keep the order of kByteIn and
 * kByteOut.
 */
#include "tables/dnetm_defoff.h"

namespace tables::dnetm_defoff {

const Schema& schema()
{
    static const Schema s{
        .root = "Define_Offset",
        .path = &products::ProjectFiles::FileName_DNETM_DefOff,
        .groups = {{.element = "ByteIN", .attributes = {{.name = Offset}, {.name = Mnemonic}}},
                   {.element = "ByteOUT", .attributes = {{.name = Offset}, {.name = Mnemonic}}}},
    };
    return s;
}

} // namespace tables::dnetm_defoff
