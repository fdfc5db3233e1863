/*
 * Holds the fixed table of converter models and answers lookups into it by product index. The rows
 * are compile-time constants with static storage, so the pointers, references and the span handed
 * out stay valid for the whole run and nobody frees them. The lookups by index share one linear
 * search and differ in what an unknown index gives: nullptr, an exception or false. No call
 * changes anything, so they may come in any order.
 */
#include "shell/products.h"

#include <stdexcept>
#include <string>

namespace shell {

namespace {
using F = Family;
// These two stand for the third field of a row, snmpAgent. Row 20 carries P although its family is
// SnmpAgent: the flag is set apart from the family, so isSnmpAgent(20) is false.
constexpr bool S = true;   // SNMP agent on the Ethernet side
constexpr bool P = false;  // PROFINET device on the Ethernet side

// Product 35's manual code follows the model number like every other maker model.
constexpr ProductRow kProducts[] = {
    {0, F::CAN, P, "CAN", "GS48811", "PROFINET / CAN - Converter", "1.115", "GX48811", "GM48811"},
    {1, F::DeviceNetMaster, P, "DeviceNet master", "GS48814", "PROFINET / DeviceNet Master - Converter", "1.103", "GX48814", "GM48814"},
    {2, F::DeviceNetSlave, P, "DeviceNet slave", "GS48815", "PROFINET / DeviceNet Slave - Converter", "1.104", "GX48815", "GM48815"},
    {3, F::ProfibusSlave, P, "PROFIBUS slave", "GS48809", "PROFINET / PROFIBUS Slave - Converter", "1.205", "GX48809", "GM48809"},
    {4, F::ModbusMaster, P, "Modbus master", "GS48805", "PROFINET / Modbus Master - Converter", "1.817", "GX48805", "GM48805"},
    {5, F::ModbusSlave, P, "Modbus slave", "GS48806", "PROFINET / Modbus Slave - Converter", "1.207", "GX48806", "GM48806"},
    {6, F::J1939, P, "J1939", "GS48817", "PROFINET / J1939 - Converter", "1.209", "GX48817", "GM48817"},
    {7, F::Nmea2000, P, "NMEA 2000", "GS48802", "PROFINET / NMEA 2000 - Converter", "1.004", "GX48802", "GM48802"},
    {8, F::CANopen, P, "CANopen", "GS48812", "PROFINET / CANopen - Converter", "1.512", "GX48812", "GM48812"},
    {9, F::Serial, P, "Serial", "GS48803", "PROFINET / Serial - Converter", "1.102", "GX48803", "GM48803"},
    {10, F::MBus, P, "M-Bus", "GS48226", "PROFINET / M-Bus - Converter", "1.310", "GX48226", "GM48226"},
    {11, F::ModbusTcpMaster, P, "Modbus TCP master", "GS48818", "PROFINET / Modbus TCP Master - Converter", "1.205", "GX48818", "GM48818"},
    {12, F::ModbusTcpSlave, P, "Modbus TCP slave", "GS48821", "PROFINET / Modbus TCP Slave - Converter", "1.301", "GX48821", "GM48821"},
    {13, F::EtherNetIP, P, "EtherNet/IP", "GS48848", "PROFINET / EtherNet/IP - Converter", "1.101", "GX48848", "GM48848"},
    {14, F::J1939, P, "J1939", "GS48347", "PROFINET / J1939 - Converter", "1.100", "GX48347", "GM48347"},
    {15, F::CAN, S, "CAN / SNMP", "GS48244", "CAN / SNMP - Converter", "1.202", "GX48244", "GM48244"},
    {16, F::ModbusSlave, S, "Modbus slave / SNMP", "GS48267", "Modbus Slave / SNMP - Converter", "1.103", "GX48267", "GM48267"},
    {17, F::ModbusTcpSlave, S, "Modbus TCP slave / SNMP", "GS48269", "Modbus TCP Slave / SNMP - Converter", "1.200", "GX48269", "GM48269"},
    {18, F::ModbusMaster, S, "Modbus master / SNMP", "GS48265", "Modbus Master / SNMP - Converter", "1.701", "GX48265", "GM48265"},
    {19, F::ModbusTcpMaster, S, "Modbus TCP master / SNMP", "GS48268", "Modbus TCP Master / SNMP - Converter", "1.506", "GX48268", "GM48268"},
    {20, F::SnmpAgent, P, "PROFINET slave / SNMP", "GS48822", "PROFINET Slave / SNMP - Converter", "1.200", "GX48822", "GM48822"},
    {21, F::MBus, S, "M-Bus / SNMP", "GS48264", "M-Bus Master / SNMP Agent - Converter", "1.202", "GX48264", "GM48264"},
    {22, F::DMX, P, "DMX", "GS48824", "DMX / PROFINET - Converter", "1.002", "GX48824", "GM48824"},
    {23, F::ProfibusSlave, S, "PROFIBUS slave / SNMP", "GS48271", "PROFIBUS slave / SNMP Agent - Converter", "1.000", "GX48271", "GM48271"},
    {24, F::CANopen, P, "CANopen", "GS48334", "PROFINET / CANopen - Converter", "1.000", "GX48334", "GM48334"},
    {25, F::ModbusMaster, P, "Modbus master", "GS489-K911", "PROFINET / Modbus Master - Converter", "1.003", "GX489-K911", "GM489-K911"},
    {26, F::ModbusSlave, P, "Modbus slave", "GS489-K912", "PROFINET / Modbus Slave - Converter", "1.000", "GX489-K912", "GM489-K912"},
    {27, F::CAN, P, "CAN", "GS48323", "PROFINET / CAN - Converter", "1.000", "GX48323", "GM48323"},
    {28, F::Nmea2000, P, "NMEA 2000", "GS48353", "PROFINET / NMEA 2000 - Converter", "1.002", "GX48353", "GM48353"},
    {29, F::DMX, P, "DMX", "GS489-K939", "DMX / PROFINET - Converter", "1.000", "GX489-K939", "GM489-K939"},
    {30, F::ModbusMaster, S, "Modbus master / SNMP", "GS489-K914", "Modbus Master / SNMP Agent - Converter", "1.002", "GX489-K914", "GM489-K914"},
    {31, F::Ethernet, P, "Ethernet", "GS48846", "Ethernet / PROFINET - Converter", "1.005", "GX48846", "GM48846"},
    {32, F::J1939, S, "J1939 / SNMP", "GS48263", "J1939 / SNMP Agent - Converter", "1.001", "GX48263", "GM48263"},
    {33, F::CANopen, S, "CANopen / SNMP", "GS48246", "CANopen / SNMP Agent - Converter", "1.002", "GX48246", "GM48246"},
    {34, F::CAN, S, "CAN / SNMP", "GS48327", "CAN / SNMP Agent - Converter", "1.000", "GX48327", "GM48327"},
    {35, F::EtherNetIP, S, "EtherNet/IP / SNMP", "GS48251", "SNMP Agent / EtherNet/IP Slave - Converter", "1.000", "GX48251", "GM48251"},
    {36, F::Serial, P, "Serial", "GS489-K933", "PROFINET / Serial - Converter", "1.000", "GX489-K933", "GM489-K933"},
    {37, F::ModbusSlave, S, "Modbus slave / SNMP", "GS489-K915", "Modbus Slave / SNMP Agent - Converter", "1.000", "GX489-K915", "GM489-K915"},
    {1018, F::ModbusMaster, S, "Modbus master / SNMP (OEM)", "QVX-DLT Desktop", "Modbus Master / SNMP - Converter", "1.701", "", ""},
    {2004, F::ModbusMaster, P, "Modbus master (OEM)", "DX-QM27VT-220817", "PROFINET / Modbus Master - Converter", "1.817", "", ""},
    {3004, F::ModbusMaster, P, "Modbus master (OEM)", "SWQLT417", "Solvanta PROFINET Converter", "1.001", "", ""},
};
} // namespace

// A view of the rows in table order; nothing is copied. Position and index agree only for 0 to 37:
// the next row is 1018, so productTable()[38].index is 1018, and a product index must not be used
// as a subscript.
std::span<const ProductRow> productTable()
{
    return kProducts;
}

// Compares the index field row by row instead of subscripting, because the indices have gaps after
// 37. Index 2004 is found at position 39, while 38 or -1 runs through the whole table and gives
// nullptr.
const ProductRow* findProduct(int productIndex)
{
    // The row is taken by reference because its address is returned; a copy would leave the caller
    // with a pointer to a dead local. The first match wins, so a new row needs an index of its
    // own: a second row with the same number would not be found here.
    for (const ProductRow& row : kProducts)
        if (row.index == productIndex) return &row;
    return nullptr;
}

// Turns the nullptr of findProduct into an exception, so a returned reference is bound to a real
// row. product(38), for example, throws with the text "unknown product index 38".
const ProductRow& product(int productIndex)
{
    if (const ProductRow* row = findProduct(productIndex)) return *row;
    throw std::invalid_argument("unknown product index " + std::to_string(productIndex));
}

// Gives false for a PROFINET row and for an unknown index alike, so false does not prove that the
// product exists; a caller that must tell the two apart needs findProduct.
bool isSnmpAgent(int productIndex)
{
    const ProductRow* row = findProduct(productIndex);
    // The null test comes first and && stops there, so an unknown index does not reach
    // row->snmpAgent. Index 15 gives true, 0 and 99 give false.
    return row && row->snmpAgent;
}

} // namespace shell
