#pragma once
// The SNMP fields every SNMP product writes the same way. `second`: the family's second block, which
// takes copies at its own offsets; nullptr where the family keeps none.
#include "common/parameter_block.h"
#include "compiler/build_context.h"
#include "compiler/kit/pargen_keys.h"

namespace compiler {

// Version bits 0..2 of main u32 432 from SNMP_VERSION1..3. With version 3: user (20 bytes at 488,
// second 1456), security level bits 4 and 5, authority (16 at 508, second 1476) with its mode bit 6 or
// 7, privacy mode bit 8 or 9 and privacy (16 at 524, second 1492), written as hex pairs when
// SNMP_VER3_PRIVACY_HEX is "1" with mode bit 9 (a pair that is not hex gives 0, an odd last character
// is dropped). Missing texts leave their fields zero; a mode whose code is not 1 gives bit 6 or 8.
// The second block takes the option bits at u32 1452.
void writeSnmpV3(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second);

// SNMP_Contact (16 bytes at 456, second 1856) and SNMP_Location (16 at 472, second 1872).
void writeSnmpTexts(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second);

// SNMP_Port at main u16 716 (second 1768) and SNMP_Port_Trap at 718 (second 1770): 161 and 162 when
// the text is not a number, 0 when the element is missing.
void writeSnmpPorts(const ParGenKeys& k, ParameterBlock& main, ParameterBlock* second);

// What an SNMP agent's blocks take after its keys: 1024 data bytes each way at 116 and 120 of both
// blocks, no diagnostic address (main 300, second 384), contact and location in both blocks, and the
// map type (the user's SNMP_MapType where the product keeps one, else 1).
void readSnmpAgentTail(BuildContext& c, const ParGenKeys& k);

} // namespace compiler
