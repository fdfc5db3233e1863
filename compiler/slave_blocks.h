#pragma once
// The products whose image is one parameter block read from ParGen.xml: the Modbus slaves, the
// DeviceNet slave, the PROFIBUS slaves, the serial converters and the Ethernet converter.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_806(BuildContext& c);  // Modbus slave 5, 16, 26, 37; also sets SNMP_Map_Type
void Read_ParGen_815(BuildContext& c);  // DeviceNet slave 2
void Read_ParGen_809(BuildContext& c);  // PROFIBUS slave 3, into the PROFIBUS block
void Read_ParGen_803(BuildContext& c);  // serial 9, 36, main and second block
void Read_ParGen_271(BuildContext& c);  // PROFIBUS slave with SNMP agent 23
void Read_ParGen_846(BuildContext& c);  // Ethernet 31, into the Ethernet block

// The family entry points of the build rows.
void readModbusSlave(BuildContext& c);
void readDeviceNetSlave(BuildContext& c);
void readProfibusSlave(BuildContext& c);
void readSerial(BuildContext& c);
void readEthernet(BuildContext& c);

} // namespace compiler
