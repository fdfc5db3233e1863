#pragma once
// What one build works on: fresh blocks and tables, dropped when the build ends.
#include "common/parameter_block.h"
#include "state/app_state.h"

#include <QByteArray>
#include <map>

namespace compiler {

// The blocks are the shared format's (the updater seals them too); the compiler's code names them plainly.
using common::Field;
using common::ParameterBlock;
using common::Width;

// The images a product's bank files are made of.
enum class Table {
    Main,
    Second,
    Ethernet,
    Profibus,
    ModbusPolls,
    SnmpTables,
    CanFrames,
    DnetmTables,
    PgnTables,
    CanopenTables,
    NodeGuard,
    ModbusTcpPolls,
    DmxTable,
    MBus0,
    MBus1,
    MBus2,
    MBus3,
};

struct BuildContext {
    BuildContext(int productIndex, const products::ProjectFiles& projectFiles)
        : product(productIndex), files(projectFiles)
    {
    }

    const int product;
    const products::ProjectFiles& files;
    ParameterBlock main = common::Init_Main_Block();
    ParameterBlock second = common::Init_Second_Block();
    ParameterBlock ethernet = common::Init_Ethernet_Block();
    ParameterBlock profibus = common::Init_PROFIBUS_Block();
    // 1 when an SNMP-agent product takes its SNMP tables from SNMP_Trap.xml.
    uint32_t SNMP_Map_Type = 0;
    // Table images the family readers have built; a table not here is written at its fixed size, zero-filled.
    std::map<Table, QByteArray> tables;
};

} // namespace compiler
