/*
 * Describes the five CANopen files as schemas, each a function-local static built on first call
 * and returned by reference. Small builders assemble the attribute lists from shared pieces, and a
 * flag sets the client's write group apart from its read group and the PDO transmit group from the
 * receive one. An attribute with an absent text may be missing from a file and then takes that
 * text.
 */
#include "tables/canopen.h"

namespace tables::canopen {

namespace {
const QString kNo = QStringLiteral("N");
// As an attribute's optional absent text this is still a given default, of no text; leaving absent
// out gives no default at all.
const QString kEmpty;

// 8 and 24 keep the version of the first CANopen files; 33 writes its own.
std::vector<Version> versions() { return {{.products = {8, 24}, .version = "1.512"}}; }

// Takes names from Address_B1 upward; count must not exceed the 8 entries of Address_B.
std::vector<Attribute> addresses(int count)
{
    std::vector<Attribute> a;
    for (int k = 0; k < count; ++k) a.push_back({.name = Address_B[k]});
    return a;
}

// The fold appends the lists left to right, so argument order is column order.
template <typename... Parts>
std::vector<Attribute> join(Parts&&... parts)
{
    std::vector<Attribute> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

Group sdoServerGroup(const char* element)
{
    return {.element = element,
            .attributes = join(std::vector<Attribute>{{.name = Index}, {.name = SubIndex}, {.name = NByte}}, addresses(4),
                               std::vector<Attribute>{{.name = Mnemonic}}),
            .rows = {.fixed = kSdoServerRows}};
}

// On_Change goes in before the addresses, so a write group has 6 + 4 + 1 = 11 attributes and a
// read group 10.
Group sdoClientGroup(const char* element, bool write)
{
    std::vector<Attribute> head{{.name = Device_ID}, {.name = Index}, {.name = SubIndex}, {.name = NByte}, {.name = Poll_Time}};
    if (write) head.push_back({.name = On_Change});
    return {.element = element,
            .attributes = join(head, addresses(4), std::vector<Attribute>{{.name = Mnemonic}}),
            .rows = {.fixed = kSdoClientRows}};
}

// Three leading attributes and eight addresses come before the tail, which makes 13 attributes
// when receiving and 16 when transmitting.
Group pdoGroup(const char* element, bool transmit)
{
    std::vector<Attribute> tail;
    if (transmit)
        tail = {{.name = Send_Time}, {.name = On_Change}, {.name = EnableSync, .absent = kNo}, {.name = NumSync, .absent = kEmpty}};
    else
        tail = {{.name = TimeOut}};
    tail.push_back({.name = Mnemonic});
    return {.element = element,
            .attributes = join(std::vector<Attribute>{{.name = COB_ID}, {.name = ADD_ID, .absent = kNo}, {.name = Dimension}},
                               addresses(8), tail),
            .rows = {.fixed = kPdoRows}};
}
} // namespace

const Schema& sdoServer()
{
    static const Schema s{
        .root = "EtherNetIP_to_SDO_CANopen",
        .path = &products::ProjectFiles::FileName_SDO_Server_CANopen,
        .groups = {sdoServerGroup("SDO_Read"), sdoServerGroup("SDO_Write")},
        .versions = versions(),
    };
    return s;
}

const Schema& sdoClient()
{
    // The groups must keep this order: kRead is 0 and kWrite is 1.
    static const Schema s{
        .root = "EtherNetIP_to_SDO_CANopen",
        .path = &products::ProjectFiles::FileName_SDO_Client_CANopen,
        .groups = {sdoClientGroup("SDO_Read", false), sdoClientGroup("SDO_Write", true)},
        .versions = versions(),
    };
    return s;
}

// The root name is the one both SDO files carry, so it cannot tell the files apart.
const Schema& pdo()
{
    static const Schema s{
        .root = "EtherNetIP_to_SDO_CANopen",
        .path = &products::ProjectFiles::FileName_PDO_CANopen,
        .groups = {pdoGroup("Receive_PDO", false), pdoGroup("Transmit_PDO", true)},
        .versions = versions(),
    };
    return s;
}

const Schema& restart()
{
    static const Schema s{
        .root = "Enable_ReStart_CANopen",
        .path = &products::ProjectFiles::FileName_ReStart_CANopen,
        .groups = {{.attributes = {{.name = Enable_ReStart, .absent = kNo}, {.name = Mnemonic, .absent = kEmpty}},
                    .rows = {.fixed = kRestartRows}}},
        .versions = versions(),
    };
    return s;
}

const Schema& nodeGuard()
{
    // A missing number, NodeID included, becomes an empty text here, not 0.
    static const Schema s{
        .root = "Node_Guarding",
        .path = &products::ProjectFiles::FileName_NodeGuard,
        .groups = {{.attributes = {{.name = NodeID, .absent = kEmpty},
                                   {.name = GuardTime, .absent = kEmpty},
                                   {.name = LifeTimeFactor, .absent = kEmpty},
                                   {.name = Mnemonic, .absent = kEmpty}},
                    .rows = {.fixed = kNodeGuardRows}}},
        .versions = versions(),
    };
    return s;
}

} // namespace tables::canopen
