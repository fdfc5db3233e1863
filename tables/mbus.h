#pragma once
// M_Bus.xml, the M-Bus network: root "M-Bus_Network", one "Nodo" per meter, one "Variabile" per data
// record under it; every value an attribute. One model for the editor, the byte counts and the scan
// writer; the image compiler reads the raw rows below with its own leniency.
#include "tables/schema.h"
#include "tables/table_file.h"

#include <pugixml.hpp>
#include <QString>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

namespace tables::mbus {

inline constexpr int kNodes = 0;
inline constexpr int kVariables = 1;

// "Nodo" attributes.
inline constexpr const char* Enable_Node = "Enable_Node";
inline constexpr const char* ID = "ID";  // an address override some files carry
inline constexpr const char* ID_Primary = "ID_Primary";
inline constexpr const char* ID_Secondary = "ID_Secondary";
inline constexpr const char* Descrizione = "Descrizione";
inline constexpr const char* Send_SND_NKE = "Send_SND_NKE";
inline constexpr const char* Reset_App = "Reset_App";
inline constexpr const char* Node_State = "Node_State";
inline constexpr const char* Ident_Num = "Ident_Num";
inline constexpr const char* BCDtoINT_IN = "BCDtoINT_IN";
inline constexpr const char* Swap_IN = "Swap_IN";
inline constexpr const char* Node_ID_Type = "Node_ID_Type";
inline constexpr const char* Var_List_Type = "Var_List_Type";
inline constexpr const char* Cut_After = "Cut_After";
// "Variabile" attributes.
inline constexpr const char* Enable = "Enable";
inline constexpr const char* Desc = "Desc";
inline constexpr const char* Type = "Type";
inline constexpr const char* Fun_Field = "Fun_Field";
inline constexpr const char* Dim = "Dim";
inline constexpr const char* Unit = "Unit";
inline constexpr const char* Scale = "Scale";
inline constexpr const char* StoNumber = "StoNumber";
inline constexpr const char* Tariff = "Tariff";
inline constexpr const char* VIFE = "VIFE";
inline constexpr const char* BCDtoINT = "BCDtoINT";
inline constexpr const char* SWAP = "SWAP";
inline constexpr const char* VIF_ASCII = "VIF_ASCII";
inline constexpr const char* Length = "Length";
inline constexpr const char* TP_Mod_Regs = "TP_Mod_Regs";
inline constexpr const char* ForceInteger32 = "ForceInteger32";
inline constexpr const char* Position = "Position";
inline constexpr const char* Post_Operation = "Post_Operation";
inline constexpr const char* Conv_Float = "Conv_Float";  // product 21 only
// What the scan's result writer adds to them.
inline constexpr const char* Node_Enable = "Node_Enable";
inline constexpr const char* Secondary_address = "Secondary_address";
inline constexpr const char* MBus_Type = "MBus_Type";
inline constexpr const char* NS_VarType = "NS_VarType";
inline constexpr const char* IN_VarType = "IN_VarType";
inline constexpr const char* ModReg = "ModReg";
inline constexpr const char* ModScale = "ModScale";
inline constexpr const char* BACnet_EngUnits = "BACnet_EngUnits";
inline constexpr const char* BACnet_DataType = "BACnet_DataType";
// A wireless meter's identity and key (the key bytes as wMBus_Key_1 .. wMBus_Key_16).
inline constexpr const char* wMBus_ManID = "wMBus_ManID";
inline constexpr const char* wMBus_Add = "wMBus_Add";
inline constexpr const char* wMBus_Ver = "wMBus_Ver";
inline constexpr const char* wMBus_DevType = "wMBus_DevType";
inline constexpr const char* wMBus_En_Key = "wMBus_En_Key";
inline constexpr const char* wMBus_Key_ = "wMBus_Key_";

// An entry's SNMP attributes in file order (product 21 only), for nodes (NS_, IN_) and variables.
enum SnmpAttribute { kCommunityName, kOnChange, kOnTimer, kTimer, kSnmpDesc, kIpAdd, kMnemonic };
using SnmpNames = const char* const[7];
inline constexpr SnmpNames kNsNames = {"NS_Community_Name", "NS_OnChange", "NS_OnTimer", "NS_Timer", "NS_Desc", "NS_IP_Add", "NS_Mnemonic"};
inline constexpr SnmpNames kInNames = {"IN_Community_Name", "IN_OnChange", "IN_OnTimer", "IN_Timer", "IN_Desc", "IN_IP_Add", "IN_Mnemonic"};
inline constexpr SnmpNames kVarNames = {"Var_Community_Name", "Var_OnChange", "Var_OnTimer", "Var_Timer", "Var_Desc", "Var_IP_Add", "Var_Mnemonic"};

inline constexpr int kTimePoint = 20;
inline constexpr int kVifInAscii = 21;
inline constexpr int kVariableLength = 7;

// The SNMP settings of one entry (node state, identification number or variable); product 21 only.
struct SnmpEntry {
    QString commName;
    bool onChange = true;
    bool onTimer = true;
    int timer = 0;
    QString desc;
    QString ipAdd;
    QString mnemonic;
};

struct Variable {
    bool enable = false;
    QString description;
    int typeOfData = 0;
    int functionField = 0;
    int dimension = 0;
    int unita = 0;
    bool scale = false;
    uint32_t storageNumber = 0;
    int tariff = 0;
    int vife = 0;
    bool bcdToInt = false;
    int swap = 0;
    int length = 0;
    QString vifAscii;
    bool tpModRegs = false;
    int position = 1;
    bool forceInteger32 = false;
    int postOperation = 0;
    bool convFloat = false;
    SnmpEntry snmp;
};

struct Node {
    bool enable = true;
    QString description;
    int idPrimary = 1;
    int idSecondary = 1;
    int sendSnk = 0;
    int resetApp = 0;
    std::vector<Variable> vars;
    int nodeState = 0;
    int identNum = 0;
    int bcdToIntIn = 0;
    int swapIdent = 0;
    int idType = 0;
    int varListType = 0;
    int cutAfter = 0;
    SnmpEntry ns;
    SnmpEntry in;

    // The address that identifies the node: the secondary one when it is addressed so.
    int ownAddress() const { return idType != 0 ? idSecondary : idPrimary; }
};

struct Network {
    std::vector<Node> nodes;
};

// A field of a node or a variable: its attribute, the text a missing one takes (nullptr: required; ""
// an empty text) and the member that holds it, read and written as the member's type says (a flag, a
// number, a storage number of 32 bits, a text).
template <class Row>
using Member = std::variant<bool Row::*, int Row::*, uint32_t Row::*, QString Row::*>;
template <class Row>
struct Field {
    const char* name;
    const char* absent;
    Member<Row> member;
    bool agentOnly = false;  // only the SNMP agent's file has it
};
// An entry's seven SNMP attributes (SnmpAttribute order) and the member that holds them.
template <class Row>
struct SnmpFields {
    SnmpEntry Row::* entry;
    const SnmpNames* names;
};

// The fields in the file's order: the only statement of them. The schema's groups, the reader and the
// writer walk them, the editor's pages and the image compiler's columns too.
inline constexpr Field<Node> kNodeFields[] = {
    {Enable_Node, "1", &Node::enable},       {ID_Primary, "1", &Node::idPrimary},   {ID_Secondary, "1", &Node::idSecondary},
    {Descrizione, nullptr, &Node::description}, {Send_SND_NKE, "0", &Node::sendSnk}, {Reset_App, "0", &Node::resetApp},
    {Node_State, "0", &Node::nodeState},     {Ident_Num, "0", &Node::identNum},     {BCDtoINT_IN, "0", &Node::bcdToIntIn},
    {Swap_IN, "0", &Node::swapIdent},        {Node_ID_Type, "0", &Node::idType},    {Var_List_Type, "0", &Node::varListType},
    {Cut_After, "0", &Node::cutAfter}};
inline constexpr SnmpFields<Node> kNodeSnmp[] = {{&Node::ns, &kNsNames}, {&Node::in, &kInNames}};
inline constexpr Field<Variable> kVariableFields[] = {
    {Enable, "0", &Variable::enable},        {Desc, nullptr, &Variable::description},
    {Type, nullptr, &Variable::typeOfData},  {Fun_Field, nullptr, &Variable::functionField},
    {Dim, nullptr, &Variable::dimension},    {Unit, "0", &Variable::unita},
    {Scale, "0", &Variable::scale},          {StoNumber, "0", &Variable::storageNumber},
    {Tariff, "0", &Variable::tariff},        {VIFE, "0", &Variable::vife},
    {BCDtoINT, "0", &Variable::bcdToInt},    {SWAP, "0", &Variable::swap},
    {VIF_ASCII, "", &Variable::vifAscii},    {Length, "0", &Variable::length},
    {TP_Mod_Regs, "0", &Variable::tpModRegs}, {ForceInteger32, "0", &Variable::forceInteger32},
    {Position, "1", &Variable::position},    {Post_Operation, "0", &Variable::postOperation},
    {Conv_Float, "0", &Variable::convFloat, true}};
inline constexpr SnmpFields<Variable> kVariableSnmp[] = {{&Variable::snmp, &kVarNames}};
// The seven of an entry, named by its SnmpNames; only the SNMP agent's file has them.
inline constexpr Field<SnmpEntry> kSnmpFields[] = {
    {nullptr, "", &SnmpEntry::commName}, {nullptr, "1", &SnmpEntry::onChange}, {nullptr, "1", &SnmpEntry::onTimer},
    {nullptr, "0", &SnmpEntry::timer},   {nullptr, "", &SnmpEntry::desc},      {nullptr, "", &SnmpEntry::ipAdd},
    {nullptr, "", &SnmpEntry::mnemonic}};
static_assert(std::size(kSnmpFields) == std::size(kNsNames));

namespace detail {
template <class Row, size_t N, size_t M>
constexpr int column(const Field<Row> (&fields)[N], const SnmpFields<Row> (&snmp)[M], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == fields[i].name) return int(i);
    for (size_t e = 0; e < M; ++e)
        for (size_t i = 0; i < std::size(kSnmpFields); ++i)
            if (name == (*snmp[e].names)[i]) return int(N + e * std::size(kSnmpFields) + i);
    throw std::out_of_range("not an M-Bus attribute");
}
} // namespace detail

// A row's column of an attribute, as RawFile reads the rows: the fields, then the SNMP entries, then a
// node's ID. An entry's seven lie side by side from the column of its first.
constexpr int nodeColumn(std::string_view name)
{
    if (name == ID) return int(std::size(kNodeFields) + std::size(kNodeSnmp) * std::size(kSnmpFields));
    return detail::column(kNodeFields, kNodeSnmp, name);
}
constexpr int variableColumn(std::string_view name) { return detail::column(kVariableFields, kVariableSnmp, name); }

// Strict: a missing "Descrizione" or "Desc", or a "Type", "Fun_Field" or "Dim" that is missing or not
// a number, stops the load with a message; what was read before stays. Lenient: they take "" or 0.
enum class Mode { Strict, Lenient };

struct LoadResult {
    Network network;
    QString error;  // empty when the whole file was read
    bool ok() const { return error.isEmpty(); }
};

LoadResult read(const pugi::xml_document& doc, int productIndex, Mode mode = Mode::Strict);
// A missing file is an empty network; a file that is not XML an error.
LoadResult load(const QString& path, int productIndex, Mode mode = Mode::Strict);
// The editor's attribute set in its order, the version comment after the root.
void write(pugi::xml_document& doc, const Network& network, int productIndex);

// Bytes a variable's value takes in the data area, scale byte not included: the layout the image
// gives it, so the count, the limits and the address map agree with the device.
int valueBytes(const Variable& v);
// The scale byte after a value: an SNMP agent's image keeps none.
int scaleBytes(const Variable& v, int productIndex);
// True when the image holds the node: enabled, with an enabled variable.
bool inImage(const Node& n);
// Bytes of the nodes the image holds (state, number, values and scale bytes), at least 1.
int bytesUsed(const Network& network, int productIndex);

const Schema& schema();

// A row as the file spells it, for a reader with leniency of its own (the image compiler): its
// group's attributes (and a node's ID) found in one pass over the row, the first of a repeated name
// counting, as a lookup by name does.
// A column the row lacks is empty; the columns are its file's (RawFile::nodeColumns, variableColumns).
using RawRow = Cells;

// M_Bus.xml unread: every element under the root is a node, every element under a node a variable.
// A row's cells are found when it is read and not kept, so a build holds little more than the file.
class RawFile {
public:
    explicit RawFile(const QString& path);
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    bool exists() const { return exists_; }
    const QString& error() const { return error_; }  // "<path>: <why>" for a file that is not XML
    // The nodes in file order.
    const std::vector<pugi::xml_node>& nodes() const { return nodes_; }
    RawRow node(pugi::xml_node n) const { return RawRow(n, nodeColumns_); }
    // `f(RawRow)` for each variable of a node, in file order.
    template <class F>
    void forEachVariable(pugi::xml_node n, F&& f) const
    {
        for (pugi::xml_node v = n.first_child(); v; v = v.next_sibling())
            if (v.type() == pugi::node_element) f(RawRow(v, variableColumns_));
    }
    // What the rows are read by: a name's column found once per file, not per row.
    const Columns& nodeColumns() const { return nodeColumns_; }
    const Columns& variableColumns() const { return variableColumns_; }

private:
    pugi::xml_document doc_;
    bool exists_ = false;
    QString error_;
    Columns nodeColumns_, variableColumns_;
    std::vector<pugi::xml_node> nodes_;
};

} // namespace tables::mbus
