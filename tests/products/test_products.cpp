/*
 * Checks the product table and the queries built on it against expectations written out by hand.
 * Products are known by index, and the tests scan the whole table, collect the indexes that answer
 * yes to a query and compare complete sets, so a product that gains or loses a property fails as
 * surely as a wrong value. Further tests cover the set type that combines families, predicates and
 * single indexes, and the texts of each row. Index 38 belongs to no product and serves throughout
 * as the unknown one.
 */
#include "products/products.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using products::EthernetSide;
using products::Family;

// Family, Ethernet side and edition of every product, as the product table groups them.
struct FamilyCase {
    Family family;
    EthernetSide side;
    products::Edition edition;
    std::set<int> products;
};
// Short names keep each row of the case table on one line.
constexpr EthernetSide PN = EthernetSide::Profinet;
constexpr EthernetSide SNMP = EthernetSide::SnmpAgent;
constexpr products::Edition Maker = products::Edition::Maker;
constexpr products::Edition Oem = products::Edition::Oem;

// Each row must name the complete set for its family, side and edition. A combination without
// products has no row, for instance Nmea2000 on the SNMP side. Product 20 shows that family and
// side are separate: its family is SnmpAgent, but its side is Profinet.
const FamilyCase kCases[] = {
    {Family::CAN, PN, Maker, {0, 27}},
    {Family::CAN, SNMP, Maker, {15, 34}},
    {Family::DeviceNetMaster, PN, Maker, {1}},
    {Family::DeviceNetSlave, PN, Maker, {2}},
    {Family::ProfibusSlave, PN, Maker, {3}},
    {Family::ProfibusSlave, SNMP, Maker, {23}},
    {Family::ModbusMaster, PN, Maker, {4, 25}},
    {Family::ModbusMaster, PN, Oem, {2004, 3004}},
    {Family::ModbusMaster, SNMP, Maker, {18, 30}},
    {Family::ModbusMaster, SNMP, Oem, {1018}},
    {Family::ModbusSlave, PN, Maker, {5, 26}},
    {Family::ModbusSlave, SNMP, Maker, {16, 37}},
    {Family::J1939, PN, Maker, {6, 14}},
    {Family::J1939, SNMP, Maker, {32}},
    {Family::Nmea2000, PN, Maker, {7, 28}},
    {Family::CANopen, PN, Maker, {8, 24}},
    {Family::CANopen, SNMP, Maker, {33}},
    {Family::Serial, PN, Maker, {9, 36}},
    {Family::MBus, PN, Maker, {10}},
    {Family::MBus, SNMP, Maker, {21}},
    {Family::ModbusTcpMaster, PN, Maker, {11}},
    {Family::ModbusTcpMaster, SNMP, Maker, {19}},
    {Family::ModbusTcpSlave, PN, Maker, {12}},
    {Family::ModbusTcpSlave, SNMP, Maker, {17}},
    {Family::EtherNetIP, PN, Maker, {13}},
    {Family::EtherNetIP, SNMP, Maker, {35}},
    {Family::SnmpAgent, PN, Maker, {20}},
    {Family::DMX, PN, Maker, {22, 29}},
    {Family::Ethernet, PN, Maker, {31}},
};

TEST(ProductFamilies, EveryProductInItsGroup)
{
    // Adds up the products named in the rows, to be held against the table size at the end.
    size_t listed = 0;
    for (const FamilyCase& c : kCases) {
        SCOPED_TRACE(int(c.family));
        // Filled from the table alone, so a product placed in the wrong group makes two rows fail:
        // the one it left and the one it joined.
        std::set<int> found;
        for (const products::ProductRow& p : products::productTable())
            if (p.family == c.family && p.side == c.side && p.edition == c.edition) found.insert(p.index);
        EXPECT_EQ(found, c.products);
        for (int p : c.products) {
            // From here on the queries must agree with the table columns for each product, since
            // callers can ask either way.
            EXPECT_TRUE(products::inFamily(p, c.family)) << p;
            EXPECT_EQ(products::isSnmpAgent(p), c.side == SNMP) << p;
            EXPECT_EQ(products::isOem(p), c.edition == Oem) << p;
            // A set made from the family alone spans both sides and editions; naming a side
            // narrows it. Product 18 is therefore in the ModbusMaster set and in its SNMP set, but
            // not in its Profinet set.
            EXPECT_TRUE(products::ProductSet::of(c.family).contains(p)) << p;
            EXPECT_TRUE(products::ProductSet::of(c.family, c.side).contains(p)) << p;
            EXPECT_FALSE(products::ProductSet::of(c.family, c.side == PN ? SNMP : PN).contains(p)) << p;
        }
        listed += c.products.size();
    }
    // The loop can't see a product whose combination has no row. Such a product is in the table
    // but not in the sum, so the two numbers differ here. A new product needs an entry in the
    // cases as well as in the table.
    EXPECT_EQ(listed, products::productTable().size());
}

TEST(ProductFacts, RepeatedRulesLiveInTheTable)
{
    // One pass over the table fills all four sets, which are then compared whole.
    std::set<int> tunnel, chosen, fixed, smallTitle;
    for (const products::ProductRow& p : products::productTable()) {
        if (products::hasTunnelPort(p.index)) tunnel.insert(p.index);
        // Chosen and Fixed are collected apart because they must not overlap: products 30 and 1018
        // have a fixed map type although product 18, of the same family and side, has a chosen
        // one.
        if (products::snmpMapType(p.index) == products::SnmpMapType::Chosen) chosen.insert(p.index);
        if (products::snmpMapType(p.index) == products::SnmpMapType::Fixed) fixed.insert(p.index);
        if (products::titlePointSize(p.index) != 24) smallTitle.insert(p.index);
    }
    EXPECT_EQ(tunnel, (std::set<int>{0, 4, 8, 15, 24, 25, 27, 34, 2004, 3004}));
    EXPECT_EQ(chosen, (std::set<int>{16, 17, 18, 19, 37}));
    EXPECT_EQ(fixed, (std::set<int>{30, 1018}));
    // 24 points is the usual title size, and 2004 is the only product that departs from it, with
    // 18.
    EXPECT_EQ(smallTitle, std::set<int>{2004});
    EXPECT_EQ(products::titlePointSize(2004), 18);
}

// Every capability the table holds, with the products that have it, worked out from the Parts.
struct FactCase {
    const char* name;
    // Takes a plain function, or a lambda without captures, which converts to the same pointer
    // type. The privacy length row uses such a lambda to turn a number into a yes or no.
    bool (*has)(int productIndex);
    std::set<int> products;
};

// The sets are independent of each other, and near matches are deliberate data: product 37 has a
// chosen map type but is not among those with a map type row, and 3004 has a GSDML writer while
// 2004 has none. A new product has to be added to each set whose query answers yes for it.
const FactCase kFacts[] = {
    {"Modbus polls", products::hasModbusPolls, {0, 4, 25, 2004, 3004}},
    {"diagnostic row", products::hasDiagnosticRow, {0, 1, 4, 8, 11, 25, 27, 2004, 3004}},
    {"node guarding", products::hasNodeGuarding, {8, 33}},
    {"SNMP conversion", products::hasSnmpConversion, {17, 18, 19, 21, 30, 33, 35, 1018}},
    {"new boot loader", products::hasNewBootLoader, {29, 31}},
    // The OEM Modbus masters' window shows no byte counts; the CAN products place theirs with the CAN options.
    {"byte counts", products::hasByteCounts, {0, 1, 4, 5, 8, 9, 11, 12, 13, 20, 24, 25, 26, 27, 31, 36}},
    {"CANopen commands", products::hasCanopenCommands, {8}},
    {"map type row", products::hasMapTypeRow, {16, 17, 18, 19}},
    {"short privacy pass phrase", [](int p) { return products::snmpPrivacyLength(p) != 16; }, {15, 21, 34}},
    {"SNMP tables always", products::takesSnmpTablesAlways, {37}},
    {"no on-command trigger", products::ignoresOnCommand, {20, 21, 35}},
    {"no On CMD column", products::hidesOnCmd, {18, 19, 20, 21, 30, 33, 35, 1018}},
    {"SNMP tables", products::hasSnmpTables, {15, 16, 17, 18, 19, 20, 21, 30, 32, 33, 34, 35, 37, 1018}},
    {"open only", products::isOpenOnly, {2004, 3004}},
    {"GSDML writer", products::hasGsdmlWriter,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 22, 24, 25, 26, 27, 28, 29, 31, 36, 3004}},
    {"own GSDML name", products::hasOwnGsdmlName, {3004}},
    {"unchecked tunnelling port", products::isTunnelPortUnchecked, {3004}},
};

TEST(ProductFacts, CapabilitiesLiveInTheTable)
{
    for (const FactCase& fact : kFacts) {
        SCOPED_TRACE(fact.name);
        // This set has the same name as the namespace. That compiles because a name in front of ::
        // is looked up among namespaces and types only, so products::productTable() still finds
        // the namespace.
        std::set<int> products;
        for (const products::ProductRow& p : products::productTable())
            if (fact.has(p.index)) products.insert(p.index);
        EXPECT_EQ(products, fact.products);
        // An unknown index must get a plain no from each query. For the privacy row this means
        // that the length falls back to 16, as checked below.
        EXPECT_FALSE(fact.has(38));
    }
    // The editor offers no trigger the agent would not keep.
    for (const products::ProductRow& p : products::productTable())
        if (products::ignoresOnCommand(p.index)) EXPECT_TRUE(products::hidesOnCmd(p.index)) << p.index;
    // Product 21 is one of the three with a shorter limit; the unknown index 38 gets the default
    // of 16.
    EXPECT_EQ(products::snmpPrivacyLength(21), 15);
    EXPECT_EQ(products::snmpPrivacyLength(38), 16);
    // The update job writes the ID as it stands, the GSDML file with four digits.
    EXPECT_EQ(products::productIdText(19), "0x100");
    // Without a width the hexadecimal digits are not padded, so product 13 gives "0xFD". A width
    // of 4 counts the digits after "0x" and fills up with zeros to "0x00FD".
    EXPECT_EQ(products::productIdText(13), "0xFD");
    EXPECT_EQ(products::productIdText(13, 4), "0x00FD");
    // Going through std::string compares the characters, not the addresses, even if the field is a
    // plain char pointer. Products 1018 and 4 share a family but expect different updater names.
    EXPECT_EQ(products::product(1018).updater, std::string("Ferrolift_BRH"));
    EXPECT_EQ(products::product(4).updater, std::string("Ferrolift"));
}

TEST(ProductSet, MembershipRule)
{
    // A default set is empty and matches nothing.
    const products::ProductSet none;
    // Explicit indexes are taken as they are, without a look at the table: 38 is a member although
    // no such product exists.
    const products::ProductSet some{4, 38};
    // The operator | forms a union and accepts sets of different origin, here a family with a
    // single index and, below, a predicate with a single index.
    const products::ProductSet joined = products::ProductSet::of(Family::DMX) | products::ProductSet{31};
    const products::ProductSet oem = products::ProductSet(products::isOem) | products::ProductSet{4};
    // The probes include members of each set, products outside them and the unknown index 38, so
    // each rule is seen to answer both ways.
    for (int p : {0, 4, 22, 29, 31, 38, 3004}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(none.contains(p));
        // The set of all products also accepts 38, so membership in it does not prove that a
        // product exists.
        EXPECT_TRUE(products::ProductSet::all().contains(p));
        EXPECT_EQ(some.contains(p), p == 4 || p == 38);
        EXPECT_EQ(joined.contains(p), p == 22 || p == 29 || p == 31);
        EXPECT_EQ(oem.contains(p), p == 4 || p == 3004);
    }
    // Keeps only the maker's edition of the family on that side. Of the probes below, 2004 and
    // 3004 drop out by edition, 18 and 30 by side, 1018 by both, and 5 by family, which leaves 4
    // and 25.
    const products::ProductSet maker = products::ProductSet::ofMaker(Family::ModbusMaster, PN);
    for (int p : {4, 25, 18, 30, 1018, 2004, 3004, 5}) EXPECT_EQ(maker.contains(p), p == 4 || p == 25) << p;
    EXPECT_FALSE(products::inFamily(38, Family::CAN));
    EXPECT_FALSE(products::isSnmpAgent(38));
    EXPECT_FALSE(products::isOem(38));
}

TEST(ProductTable, HasEveryProductOnce)
{
    // Indexes 0 to 37 make 38 rows, and 1018, 2004 and 3004 bring the total to 41.
    EXPECT_EQ(products::productTable().size(), 41u);
    EXPECT_STREQ(products::product(3004).SW_Code, "SWQLT417");
    EXPECT_STREQ(products::product(25).Device_Code, "GX489-K911");
    // Looking up an unknown index gives a null pointer, so a caller must test the result before
    // using it.
    EXPECT_EQ(products::findProduct(38), nullptr);
    EXPECT_TRUE(products::isSnmpAgent(1018));
    // Product 20 joins PROFINET with SNMP, but its side in the table is Profinet, so it does not
    // count as an agent.
    EXPECT_FALSE(products::isSnmpAgent(20));
}

// Every row as the product table lists it; nullptr where the code is empty or left open.
TEST(ProductTable, EveryColumnOfEveryRow)
{
    struct Row {
        int index;
        const char *code, *desc, *version, *device, *document;
    };
    // The comment at the end of each line names the product group for the reader and takes no part
    // in the test.
    const Row rows[] = {
        {0, "GS48811", "PROFINET / CAN - Converter", "1.115", "GX48811", "GM48811"},  // CAN
        {1, "GS48814", "PROFINET / DeviceNet Master - Converter", "1.103", "GX48814", "GM48814"},  // DeviceNet master
        {2, "GS48815", "PROFINET / DeviceNet Slave - Converter", "1.104", "GX48815", "GM48815"},  // DeviceNet slave
        {3, "GS48809", "PROFINET / PROFIBUS Slave - Converter", "1.205", "GX48809", "GM48809"},  // PROFIBUS slave
        {4, "GS48805", "PROFINET / Modbus Master - Converter", "1.817", "GX48805", "GM48805"},  // Modbus master
        {5, "GS48806", "PROFINET / Modbus Slave - Converter", "1.207", "GX48806", "GM48806"},  // Modbus slave
        {6, "GS48817", "PROFINET / J1939 - Converter", "1.209", "GX48817", "GM48817"},  // J1939
        {7, "GS48802", "PROFINET / NMEA 2000 - Converter", "1.004", "GX48802", "GM48802"},  // NMEA 2000
        {8, "GS48812", "PROFINET / CANopen - Converter", "1.512", "GX48812", "GM48812"},  // CANopen
        {9, "GS48803", "PROFINET / Serial - Converter", "1.102", "GX48803", "GM48803"},  // Serial
        {10, "GS48226", "PROFINET / M-Bus - Converter", "1.310", "GX48226", "GM48226"},  // M-Bus
        {11, "GS48818", "PROFINET / Modbus TCP Master - Converter", "1.205", "GX48818", "GM48818"},  // Modbus TCP master
        {12, "GS48821", "PROFINET / Modbus TCP Slave - Converter", "1.301", "GX48821", "GM48821"},  // Modbus TCP slave
        {13, "GS48848", "PROFINET / EtherNet/IP - Converter", "1.101", "GX48848", "GM48848"},  // EtherNet/IP
        {14, "GS48347", "PROFINET / J1939 - Converter", "1.100", "GX48347", "GM48347"},  // J1939
        {15, "GS48244", "CAN / SNMP - Converter", "1.202", "GX48244", "GM48244"},  // CAN / SNMP
        {16, "GS48267", "Modbus Slave / SNMP - Converter", "1.103", "GX48267", "GM48267"},  // Modbus slave / SNMP
        {17, "GS48269", "Modbus TCP Slave / SNMP - Converter", "1.200", "GX48269", "GM48269"},  // Modbus TCP slave / SNMP
        {18, "GS48265", "Modbus Master / SNMP - Converter", "1.701", "GX48265", "GM48265"},  // Modbus master / SNMP
        {19, "GS48268", "Modbus TCP Master / SNMP - Converter", "1.506", "GX48268", "GM48268"},  // Modbus TCP master / SNMP
        {20, "GS48822", "PROFINET Slave / SNMP - Converter", "1.200", "GX48822", "GM48822"},  // PROFINET slave / SNMP
        {21, "GS48264", "M-Bus Master / SNMP Agent - Converter", "1.202", "GX48264", "GM48264"},  // M-Bus / SNMP
        {22, "GS48824", "DMX / PROFINET - Converter", "1.002", "GX48824", "GM48824"},  // DMX
        {23, "GS48271", "PROFIBUS slave / SNMP Agent - Converter", "1.000", "GX48271", "GM48271"},  // PROFIBUS slave / SNMP
        {24, "GS48334", "PROFINET / CANopen - Converter", "1.000", "GX48334", "GM48334"},  // CANopen
        {25, "GS489-K911", "PROFINET / Modbus Master - Converter", "1.003", "GX489-K911", "GM489-K911"},  // Modbus master
        {26, "GS489-K912", "PROFINET / Modbus Slave - Converter", "1.000", "GX489-K912", "GM489-K912"},  // Modbus slave
        {27, "GS48323", "PROFINET / CAN - Converter", "1.000", "GX48323", "GM48323"},  // CAN
        {28, "GS48353", "PROFINET / NMEA 2000 - Converter", "1.002", "GX48353", "GM48353"},  // NMEA 2000
        {29, "GS489-K939", "DMX / PROFINET - Converter", "1.000", "GX489-K939", "GM489-K939"},  // DMX
        {30, "GS489-K914", "Modbus Master / SNMP Agent - Converter", "1.002", "GX489-K914", "GM489-K914"},  // Modbus master / SNMP
        {31, "GS48846", "Ethernet / PROFINET - Converter", "1.005", "GX48846", "GM48846"},  // Ethernet
        {32, "GS48263", "J1939 / SNMP Agent - Converter", "1.001", "GX48263", "GM48263"},  // J1939 / SNMP
        {33, "GS48246", "CANopen / SNMP Agent - Converter", "1.002", "GX48246", "GM48246"},  // CANopen / SNMP
        {34, "GS48327", "CAN / SNMP Agent - Converter", "1.000", "GX48327", "GM48327"},  // CAN / SNMP
        {35, "GS48251", "SNMP Agent / EtherNet/IP Slave - Converter", "1.000", "GX48251", nullptr},  // EtherNet/IP / SNMP
        {36, "GS489-K933", "PROFINET / Serial - Converter", "1.000", "GX489-K933", "GM489-K933"},  // Serial
        {37, "GS489-K915", "Modbus Slave / SNMP Agent - Converter", "1.000", "GX489-K915", "GM489-K915"},  // Modbus slave / SNMP
        {1018, "QVX-DLT Desktop", "Modbus Master / SNMP - Converter", "1.701", nullptr, nullptr},  // Modbus master / SNMP (OEM)
        {2004, "DX-QM27VT-220817", "PROFINET / Modbus Master - Converter", "1.817", nullptr, nullptr},  // Modbus master (OEM)
        {3004, "SWQLT417", "Solvanta PROFINET Converter", "1.001", nullptr, nullptr},  // Modbus master (OEM)
    };
    // Equal counts, together with a lookup by index for each of the distinct rows below, mean that
    // the table holds no product this list leaves out.
    ASSERT_EQ(std::size(rows), products::productTable().size());
    // Null and empty text become the same empty string, so a row may hold nullptr where the table
    // has "", and no null pointer reaches the conversion.
    const auto text = [](const char* s) { return QString::fromLatin1(s ? s : ""); };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        // Found by index, so the order of the rows in the table does not matter.
        const products::ProductRow& p = products::product(r.index);
        EXPECT_EQ(text(p.SW_Code), text(r.code));
        EXPECT_EQ(text(p.SW_Desc), text(r.desc));
        EXPECT_EQ(text(p.SW_Version), text(r.version));
        EXPECT_EQ(text(p.Device_Code), text(r.device));
        // The document code of product 35 is left open: whatever the table holds there is not
        // compared, and the nullptr in its row has no effect.
        if (r.index != 35) {
            EXPECT_EQ(text(p.Document_Code), text(r.document));
        }
        EXPECT_EQ(p.side == products::EthernetSide::SnmpAgent, products::isSnmpAgent(r.index));
    }
    // The list proves that these 14 are agents, and the count after it proves that there are no
    // others.
    for (int agent : {15, 16, 17, 18, 19, 21, 23, 30, 32, 33, 34, 35, 37, 1018}) EXPECT_TRUE(products::isSnmpAgent(agent));
    int agents = 0;
    // Each comparison adds 1 or 0 to the count.
    for (const products::ProductRow& p : products::productTable()) agents += p.side == products::EthernetSide::SnmpAgent;
    EXPECT_EQ(agents, 14);
}

} // namespace
