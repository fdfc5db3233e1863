/*
 * Holds the constant tables that describe, for each supported product index, how its PROFINET
 * device description (GSDML) is read and laid out. A product row ties together a reader (where the
 * lengths and the station name come from), a layout and a set of texts, and adds its own order
 * codes, encoding and flags. gsdmlProduct finds one row by index and gsdmlProducts gives them all;
 * no file is read or written here. Rows point to the shared parts instead of copying them, so an
 * edit to one part reaches each product that uses it.
 */
#include "descriptions/gsdml_products.h"

namespace descriptions {

namespace {
using L = LengthSource;
using S = StationRule;
namespace K = tables::pargen;

// Readers are filled by position, so the order of the two length keys matters: here NB_OUT comes
// first and NB_IN second. Products 0 and 27 share this reader.
constexpr GsdmlReader r811{"Read_GSDML_Data_811", L::ParGenKeys, K::can::gsdml::NB_OUT, K::can::gsdml::NB_IN, 0, 1438, 1438, false, S::Blank, "SERIAL"};
// NB_IN comes first here, as in r803 and r822, while the other readers with two keys start with
// NB_OUT. Bringing the order into line would exchange the two lengths. A NotRead rule goes with an
// empty station text, and the products that use such a reader are all marked SERIAL in the product
// table.
constexpr GsdmlReader r814{"Read_GSDML_Data_814", L::ParGenKeys, K::devicenet_master::NB_IN, K::devicenet_master::NB_OUT, 0, 1438, 1438, false, S::NotRead, ""};
constexpr GsdmlReader r815{"Read_GSDML_Data_815", L::ParGenKeys, K::devicenet_slave::NB_OUT, K::devicenet_slave::NB_IN, 0, 455, 455, false, S::NotRead, ""};
// Uses the same two keys that gsdLengths reads for the GSD file, so a change to either key affects
// both descriptions of product 3.
constexpr GsdmlReader r809{"Read_GSDML_Data_809", L::ParGenKeys, K::profibus_slave::gsd::NB_OUT, K::profibus_slave::gsd::NB_IN, 0, 0, 0, false, S::NotRead, ""};
// Shared by products 4, 25 and 3004. The row of 3004 repeats that of 4 except for the index and
// one additional text.
constexpr GsdmlReader r805{"Read_GSDML_Data_805", L::ParGenKeys, K::modbus_master::NB_OUT, K::modbus_master::NB_IN, 0, 512, 512, false, S::Blank, "SERIAL"};
// The only reader with the Empty rule; its station text is gx48806 and not SERIAL. Products 5 and
// 26 share it.
constexpr GsdmlReader r806{"Read_GSDML_Data_806", L::ParGenKeys, K::modbus_slave::NB_OUT, K::modbus_slave::NB_IN, 0, 512, 512, false, S::Empty, "gx48806"};
// The lengths do not come from ParGenKeys, so both keys are nullopt; code that takes a key must
// look at the source or test the key first. Products 6 and 14 share this reader and their texts,
// but not their layout.
constexpr GsdmlReader r817{"Read_GSDML_Data_817", L::J1939, std::nullopt, std::nullopt, 0, 0, 0, false, S::Blank, "SERIAL"};
// Without keys, like r817. Products 7 and 28 share it and differ in their texts and their BOM
// flag.
constexpr GsdmlReader r802{"Read_GSDML_Data_802", L::Nmea2000, std::nullopt, std::nullopt, 0, 0, 0, false, S::Blank, "SERIAL"};
constexpr GsdmlReader r812{"Read_GSDML_Data_812", L::ParGenKeys, K::canopen::NB_OUT, K::canopen::NB_IN, 0, 1440, 1440, false, S::Blank, "SERIAL"};
// NB_IN stands first on purpose of position, as in r814: the first key here fills the field that
// NB_OUT fills in r805.
constexpr GsdmlReader r803{"Read_GSDML_Data_803", L::ParGenKeys, K::serial::NB_IN, K::serial::NB_OUT, 0, 500, 500, false, S::Blank, "SERIAL"};
// Names a single key: the second is nullopt, and the field after it holds 4 where the other
// readers have 0. It is also the only reader with its flag set to true.
constexpr GsdmlReader r226{"Read_GSDML_Data_226", L::ParGenKeys, K::mbus::NB_OUT, std::nullopt, 4, 1, 4, true, S::Blank, "devicefl"};
constexpr GsdmlReader r818{"Read_GSDML_Data_818", L::ParGenKeys, K::modbus_tcp_master::NB_OUT, K::modbus_tcp_master::NB_IN, 0, 512, 512, false, S::Blank, "SERIAL"};
constexpr GsdmlReader r821{"Read_GSDML_Data_821", L::ParGenKeys, K::modbus_tcp_slave::NB_OUT, K::modbus_tcp_slave::NB_IN, 0, 512, 512, false, S::Blank, "SERIAL"};
constexpr GsdmlReader r848{"Read_GSDML_Data_848", L::ParGenKeys, K::ethernet_ip::NB_OUT, K::ethernet_ip::NB_IN, 0, 496, 496, false, S::NotRead, ""};
constexpr GsdmlReader r822{"Read_GSDML_Data_822", L::ParGenKeys, K::profinet_snmp::gsdml::NB_IN, K::profinet_snmp::gsdml::NB_OUT, 0, 1024, 1024, false, S::Blank, "SERIAL"};
// Has its own source, Dmx, yet still names two keys, and these come from different groups: NB_OUT
// from dmx::gsdml, NB_IN from dmx itself.
constexpr GsdmlReader r824{"Read_GSDML_Data_824", L::Dmx, K::dmx::gsdml::NB_OUT, K::dmx::NB_IN, 0, 1, 512, false, S::NotRead, ""};
constexpr GsdmlReader r846{"Read_GSDML_Data_846", L::ParGenKeys, K::ethernet::gsdml::NB_OUT, K::ethernet::gsdml::NB_IN, 0, 512, 512, false, S::Blank, "SERIAL"};

constexpr const char* kRatioLong = "1 2 4 8 16 32 64 128 256 512";
// The long list cut off after 32; the two MODBUS layouts use it.
constexpr const char* kRatioShort = "1 2 4 8 16 32";

//                              subslot1 small  allowed  AR     ratio       IDM_1 ident   four texts
constexpr GsdmlLayout kStandard{"1", false, false, true, kRatioLong, "0x00000002", false};
// Equal to kStandard except for the small flag; product 3 alone uses it.
constexpr GsdmlLayout kProfibus{"1", true, false, true, kRatioLong, "0x00000002", false};
// The allowed flag, the short ratio list and the four texts occur together, here and in
// kModbusSlave; the other layouts have none of the three.
constexpr GsdmlLayout kModbusMaster{"1", false, true, true, kRatioShort, "0x00000002", true};
// Subslot 0, no AR and ident 0x00000001 go together, as in kSubslotZero, while the layouts with
// subslot 1 have AR and 0x00000002. Keep the three in step when adding a layout.
constexpr GsdmlLayout kModbusSlave{"0", false, true, false, kRatioShort, "0x00000001", true};
// Products 6, 7, 9, 28, 31 and 36 use it. Product 14 has the reader and texts of 6 but takes
// kStandard.
constexpr GsdmlLayout kSubslotZero{"0", false, false, false, kRatioLong, "0x00000001", false};

// Eleven strings filled by position, so two exchanged texts would still compile and only show in
// the finished file.
constexpr GsdmlTexts t811{"CAN", "Profinet CAN Adapter", "device CAN", "FAP for CAN", "Description of FAP for CAN",
    "CAN", "Description of CAN", "Module of a CAN", "Description of module of a CAN", "Digital input CAN",
    "Digital input bit CAN"};
// Differs from t815 in the second text alone, Master against Slave. The blank at the end of the
// sixth text is part of the value, as in several sets below.
constexpr GsdmlTexts t814{"DEVICENET", "Profinet DEVICENET Master Adapter", "device DEVICENET", "FAP for DEVICENET",
    "Description of FAP for DEVICENET", "DEVICENET ", "Description of DEVICENET", "Module of a DEVICENET",
    "Description of module of a DEVICENET", "Digital input DEVICENET", "Digital input bit DEVICENET"};
constexpr GsdmlTexts t815{"DEVICENET", "Profinet DEVICENET Slave Adapter", "device DEVICENET", "FAP for DEVICENET",
    "Description of FAP for DEVICENET", "DEVICENET ", "Description of DEVICENET", "Module of a DEVICENET",
    "Description of module of a DEVICENET", "Digital input DEVICENET", "Digital input bit DEVICENET"};
constexpr GsdmlTexts t809{"PROFIBUSslave", "PROFIBUS Adapter", "device PROFIBUSSlave", "FAP for PROFIBUSSlave",
    "Description of FAP for PROFIBUSSlave", "PROFIBUSSlave ", "Description of PROFIBUSSlave",
    "Module of a PROFIBUSSlave", "Description of module of a PROFIBUSSlave", "Digital input PROFIBUSSlave",
    "Digital input bit PROFIBUSSlave"};
constexpr GsdmlTexts t805{"Serial", "Profinet MODBUS Master Adapter", "dispositivo MODBUS", "FAP for MODBUS",
    "Description of FAP for MODBUS", "PROFIBUS slave", "Description of MODBUS master", "Module of a MODBUS master",
    "Description of module of a MODBUS master", "Digital input MODBUS master", "Digital input bit MODBUS master"};
constexpr GsdmlTexts t806{"Serial", "Profinet MODBUS Slave Adapter", "dispositivo MODBUS", "FAP for MODBUS",
    "Description of FAP for MODBUS", "PROFIBUS slave", "Description of MODBUS Slave", "Module of a MODBUS Slave",
    "Description of module of a MODBUS Slave", "Digital input MODBUS Slave", "Digital input bit MODBUS Slave"};
constexpr GsdmlTexts t817{"J1939Device", "Profinet J1939 Adapter", "device J1939", "FAP for J1939",
    "Description of FAP for J1939", "J1939 Slave ", "Description of J1939", "Module of a J1939",
    "Description of module of a J1939", "Digital input J1939", "Digital input bit J1939"};
constexpr GsdmlTexts t802{"NMEA2000Device", "Profinet NMEA2000 Adapter", "device NMEA2000", "FAP for NMEA2000",
    "Description of FAP for NMEA2000", "NMEA2000 Slave ", "Description of NMEA2000", "Module of a NMEA2000",
    "Description of module of a NMEA2000", "Digital input NMEA2000", "Digital input bit NMEA2000"};
// The wording of t802 with NMEA 2000 written as two words; only the first text, NMEA2000Device, is
// the same in both.
constexpr GsdmlTexts t353{"NMEA2000Device", "Profinet NMEA 2000 Adapter", "device NMEA 2000", "FAP for NMEA 2000",
    "Description of FAP for NMEA 2000", "NMEA 2000 Slave ", "Description of NMEA 2000", "Module of a NMEA 2000",
    "Description of module of a NMEA 2000", "Digital input NMEA 2000", "Digital input bit NMEA 2000"};
// The last three texts end in "CANOPEN module", unlike the eighth, so the set cannot be made by
// putting one bus name into a common pattern. Products 8 and 24 share it.
constexpr GsdmlTexts t812{"CANOPEN", "Profinet CANOPEN Adapter", "CANOPEN Device", "FAP for CANOPEN",
    "Description of FAP for CANOPEN", "CANOPEN Master ", "Description of CANOPEN", "Module of a CANOPEN",
    "Description of module of a CANOPEN module", "Digital input CANOPEN module", "Digital input bit CANOPEN module"};
// The double blanks and the blanks at the end belong to the values; trimming them would change the
// texts of products 9 and 36.
constexpr GsdmlTexts t803{"Serial", "Profinet SerialPort  Adapter", "device SerialPort ", "FAP for SerialPort ",
    "Description of FAP for SerialPort ", "SerialPort  Slave ", "Description of SerialPort ",
    "Module of a SerialPort ", "Description of module of a SerialPort ", "Digital input SerialPort ",
    "Digital input bit SerialPort "};
constexpr GsdmlTexts t226{"MBmaster", "Profinet MBUS master Adapter", "dispositivo MBUS", "FAP for MBUS",
    "Description of FAP for MBUS", "MBUS master ", "Description of MBUS master", "Module of a MBUS master",
    "Description of module of a MBUS master", "Digital input MBUS master", "Digital input bit MBUS master"};
constexpr GsdmlTexts t818{"TCPmaster", "Modbus TCP Master Adapter", "Modbus TCP Device", "FAP for Modbus TCP",
    "Description of FAP for Modbus TCP", "Modbus TCP Master ", "Description of Modbus TCP", "Module of a Modbus TCP",
    "Description of module of a Modbus TCP Master", "Digital input Modbus TCP Master",
    "Digital input bit Modbus TCP Master"};
constexpr GsdmlTexts t821{"TCPSlave", "Modbus TCP Slave Adapter", "device ModBusTCPSlave", "FAP for ModBusTCPSlave",
    "Description of FAP for ModBusTCPSlave", "ModBusTCPSlave ", "Description of ModBusTCPSlave",
    "Module of a ModBusTCPSlave", "Description of module of a ModBusTCPSlave", "Digital input ModBusTCPSlave",
    "Digital input bit ModBusTCPSlave"};
constexpr GsdmlTexts t848{"EtherNet/IP", "Profinet EtherNet/IP Adapter", "device EtherNet/IP", "FAP for EtherNet/IP",
    "Description of FAP for EtherNet/IP", "EtherNet/IP", "Description of EtherNet/IP", "Module of a EtherNet/IP",
    "Description of module of a EtherNet/IP", "Digital input EtherNet/IP", "Digital input bit EtherNet/IP"};
constexpr GsdmlTexts t822{"SNMPAgent", "SNMP Agent Adapter", "device SNMPAgent", "FAP for SNMPAgent",
    "Description of FAP for SNMPAgent", "SNMPAgent ", "Description of SNMPAgent", "Module of a SNMPAgent",
    "Description of module of a SNMPAgent", "Digital input SNMPAgent", "Digital input bit SNMPAgent"};
constexpr GsdmlTexts t824{"DMXSlave", "DMX Adapter", "device DMXSlave", "FAP for DMXSlave",
    "Description of FAP for DMXSlave", "DMXSlave ", "Description of DMXSlave", "Module of a DMXSlave",
    "Description of module of a DMXSlave", "Digital input DMXSlave", "Digital input bit DMXSlave"};
constexpr GsdmlTexts t846{"ETHERNETDevice", "Profinet ETHERNET Adapter", "device ETHERNET", "FAP for ETHERNET",
    "Description of FAP for ETHERNET", "ETHERNET Device ", "Description of ETHERNET", "Module of a ETHERNET",
    "Description of module of a ETHERNET", "Digital input ETHERNET", "Digital input bit ETHERNET"};

// Encoding and BOM are chosen separately for each row: ISO occurs with and without a BOM, while
// the two UTF8 rows, 9 and 36, have none.
constexpr const char* ISO = "iso-8859-1";
constexpr const char* UTF8 = "UTF-8";
// The station choice belongs to the product, not to its reader: 8 and 24 share r812, yet 8 is
// SERIAL and 24 is STATION.
constexpr bool SERIAL = true;   // writes "SERIAL" as its station name
constexpr bool STATION = false; // writes the project's station name
// These names stand for plain bools, as SERIAL and STATION do, so a BOM value put in the station
// column would compile unnoticed.
constexpr bool BOM = true;
constexpr bool NO_BOM = false;

// The DeviceID is the product ID of the product table.
constexpr GsdmlProduct kProducts[] = {
    {0, "Write_GSDML_811", &r811, "GX48811", "GX48811-A1", STATION, ISO, NO_BOM, &kStandard, &t811, nullptr, false},
    {1, "Write_GSDML_814", &r814, "GX48814", "GX48814-A1", SERIAL, ISO, BOM, &kStandard, &t814, nullptr, false},
    {2, "Write_GSDML_815", &r815, "GX48815", "GX48815-A1", SERIAL, ISO, BOM, &kStandard, &t815, nullptr, false},
    {3, "Write_GSDML_809", &r809, "GX48809", "GX48809-A1", SERIAL, ISO, BOM, &kProfibus, &t809, nullptr, false},
    {4, "Write_GSDML_805", &r805, "GX48805", "GX48805-A1", STATION, ISO, BOM, &kModbusMaster, &t805, nullptr, false},
    {5, "Write_GSDML_806", &r806, "GX48806", "GX48806-A1", STATION, ISO, NO_BOM, &kModbusSlave, &t806, nullptr, false},
    {6, "Write_GSDML_817", &r817, "GX48817", "GX48817", STATION, ISO, BOM, &kSubslotZero, &t817, nullptr, false},
    {7, "Write_GSDML_802", &r802, "GX48802", "GX48802", STATION, ISO, BOM, &kSubslotZero, &t802, nullptr, false},
    {8, "Write_GSDML_812", &r812, "GX48812", "GX48812", SERIAL, ISO, BOM, &kStandard, &t812, nullptr, false},
    {9, "Write_GSDML_803", &r803, "GX48803", "GX48803", STATION, UTF8, NO_BOM, &kSubslotZero, &t803, nullptr, false},
    {10, "Write_GSDML_226", &r226, "GX48226", "GX48226-B2", STATION, ISO, BOM, &kStandard, &t226, nullptr, false},
    {11, "Write_GSDML_818", &r818, "GX48818", "GX48818", STATION, ISO, BOM, &kStandard, &t818, nullptr, true},
    {12, "Write_GSDML_821", &r821, "GX48821", "GX48821-A1", STATION, ISO, BOM, &kStandard, &t821, nullptr, false},
    {13, "Write_GSDML_848", &r848, "GX48848", "GX48848-A1", SERIAL, ISO, BOM, &kStandard, &t848, nullptr, false},
    {14, "Write_GSDML_347", &r817, "GX48347", "GX48347", SERIAL, ISO, BOM, &kStandard, &t817, nullptr, false},
    {20, "Write_GSDML_822", &r822, "GX48822", "GX48822-A1", STATION, ISO, BOM, &kStandard, &t822, nullptr, false},
    {22, "Write_GSDML_824", &r824, "GX48824", "GX48824-A1", SERIAL, ISO, BOM, &kStandard, &t824, nullptr, false},
    {24, "Write_GSDML_334", &r812, "GX48334", "GX48334", STATION, ISO, BOM, &kStandard, &t812, nullptr, false},
    {25, "Write_GSDML_805", &r805, "GX489-K911", "GX489-K911", STATION, ISO, BOM, &kModbusMaster, &t805, nullptr, false},
    {26, "Write_GSDML_806", &r806, "GX489-K912", "GX489-K912", STATION, ISO, NO_BOM, &kModbusSlave, &t806, nullptr, false},
    {27, "Write_GSDML_811", &r811, "GX48323", "GX48323", STATION, ISO, NO_BOM, &kStandard, &t811, nullptr, false},
    {28, "Write_GSDML_353", &r802, "GX48353", "GX48353", STATION, ISO, NO_BOM, &kSubslotZero, &t353, nullptr, false},
    {29, "Write_GSDML_824", &r824, "GX489-K939", "GX489-K939", SERIAL, ISO, BOM, &kStandard, &t824, nullptr, false},
    {31, "Write_GSDML_846", &r846, "GX48846", "GX48846", STATION, ISO, BOM, &kSubslotZero, &t846, nullptr, false},
    {36, "Write_GSDML_803", &r803, "GX489-K933", "GX489-K933", STATION, UTF8, NO_BOM, &kSubslotZero, &t803, nullptr, false},
    {3004, "Write_GSDML_805", &r805, "GX48805", "GX48805-A1", STATION, ISO, BOM, &kModbusMaster, &t805, "Solvanta", false},
};
} // namespace

// A view of the table itself in its written order, not a copy; the data is constant and lasts as
// long as the program.
std::span<const GsdmlProduct> gsdmlProducts() { return kProducts; }

// Gives a pointer into the constant table, which the caller must not delete, or null for an index
// without a row, such as 21 or 23. Test the result before using it.
const GsdmlProduct* gsdmlProduct(int productIndex)
{
    // The index is not the position: after 14 the table goes on with 20, which stands at position
    // 15, and it ends with 3004. Each index occurs once, so the first match is the only one and
    // the order of the rows does not affect the result.
    for (const GsdmlProduct& p : kProducts)
        if (p.index == productIndex) return &p;
    return nullptr;
}

} // namespace descriptions
