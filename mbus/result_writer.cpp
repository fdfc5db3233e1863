#include "mbus/result_writer.h"

#include "common/file.h"
#include "common/xml.h"
#include "crypto/aes.h"
#include "mbus/radio_modules.h"
#include "mbus/record_decoder.h"
#include "mbus/scan_form.h"
#include "tables/mbus.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace mbus {

namespace {
namespace mb = tables::mbus;

void put(pugi::xml_node n, const char* name, const QString& value) { common::setAttr(n, name, value); }
void put(pugi::xml_node n, const char* name, int64_t value) { put(n, name, QString::number(value)); }

// The number of frames as the readers of M_Bus.xml take it: a stored v means v + 1.
int storedCutAfter(int frames) { return std::max(frames - 1, 0); }

int funField(int f) { return f == 1 ? 2 : f == 2 ? 1 : f; }

// A unit text as a meter sent it, so that the file holds it and reads it back as written: a character
// below 0x20, which XML does not allow or a reader takes for a space, is written as "?".
QString deviceText(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = u'?';
    return text;
}

void wipeText(char* text, size_t size) { crypto::wipe(std::span(reinterpret_cast<uint8_t*>(text), size)); }

// A key byte goes into the document from the stack, never through a string on the heap.
void putKeyByte(pugi::xml_node n, const char* name, uint8_t byte)
{
    char digits[4] = {};
    std::to_chars(digits, digits + 3, byte);
    n.append_attribute(name).set_value(digits);
    wipeText(digits, sizeof digits);
}

// The document the result is built in: the meter keys in it, the loaded file's as well as the new
// ones, are overwritten before its memory goes back to the heap.
struct KeyDocument : pugi::xml_document {
    KeyDocument() = default;
    KeyDocument(const KeyDocument&) = delete;
    KeyDocument& operator=(const KeyDocument&) = delete;
    ~KeyDocument()
    {
        struct Wiper : pugi::xml_tree_walker {
            bool for_each(pugi::xml_node& n) override
            {
                for (pugi::xml_attribute a : n.attributes())
                    if (std::strncmp(a.name(), mb::wMBus_Key_, std::strlen(mb::wMBus_Key_)) == 0)
                        wipeText(const_cast<char*>(a.value()), std::strlen(a.value()));
                return true;
            }
        } wiper;
        traverse(wiper);
    }
};
} // namespace

int dimCode(int dataField)
{
    static const int kDim[16] = {255, 0, 1, 4, 2, 6, 5, 3, 255, 0, 1, 4, 2, 7, 5, 255};
    return dataField >= 0 && dataField < 16 ? kDim[dataField] : 255;
}

int registers(const TVariable_MBus& v)
{
    // Variable length: halves go to the even neighbour (1 byte 1, 2 bytes 2, 3 and 4 bytes 2, 6 bytes 4).
    if (v.dimension() == 13) return int(std::nearbyint((v.nbyte() + 1) / 2.0));
    return (dataFieldBytes(v.dimension()) + 1) / 2;  // a register a started pair of bytes
}

namespace {

// The document the nodes go into: the loaded file's first node when adding, else a new root.
pugi::xml_node openDocument(const TSaveConfXML& in, pugi::xml_document& doc)
{
    if (!in.Append) return doc.append_child(mb::schema().root);
    const common::XmlLoadResult r = common::loadSecretXmlFile(in.File_Name, doc);
    if (!r) throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(in.File_Name, r.message).toStdString());
    // A declaration or comment first is no root to add to: the nodes would be lost.
    const pugi::xml_node root = common::documentRoot(doc);
    if (!root) throw std::runtime_error(QStringLiteral("%1 cannot be read: its first node is no element").arg(in.File_Name).toStdString());
    return root;
}

void saveDocument(const TSaveConfXML& in, const pugi::xml_document& doc)
{
    if (const std::optional<QString> why = common::unwritableText(doc, in.File_Name)) throw std::runtime_error(why->toStdString());
    QString error;
    // Written whole, readable by its owner only: a result may carry meter keys, which are wiped
    // from the text once it is written, and from the stack that pugixml serialised it through.
    QByteArray text = common::xmlBytesInOneBuffer(doc);
    crypto::wipeStackBelow();
    const bool written = common::writePrivateFileAtomic(in.File_Name, text, &error);
    wipe(text);
    if (!written)
        throw std::runtime_error(error.toStdString());
}

void putVariable(pugi::xml_node node, const TVariable_MBus& v, size_t k, int code, bool takes, int& reg, bool checkBcd)
{
    pugi::xml_node x = node.append_child(mb::schema().groups[mb::kVariables].rowElement);
    put(x, mb::Enable, v.Enable ? 1 : 0);
    put(x, mb::Position, int64_t(k) + 1);
    put(x, mb::Desc, QStringLiteral("%1 (U%2S%3T%4)").arg(v.Desc_Type_Data(), QString::number(v.device()), QString::number(v.storage_number()), QString::number(v.tarif())));
    put(x, mb::Type, v.type_data());
    put(x, mb::VIF_ASCII, v.type_data() == mb::kVifInAscii ? deviceText(v.VIF_ASCII()) : QString());
    put(x, mb::Fun_Field, funField(v.function_fild()));
    put(x, mb::Length, v.dimension() == 13 && takes ? v.nbyte() : 0);
    if (code != 12) put(x, mb::ModReg, reg);
    if (takes) reg += registers(v);
    put(x, mb::Dim, dimCode(v.dimension()));
    put(x, mb::Unit, v.device());
    put(x, mb::StoNumber, v.storage_number());
    put(x, mb::Tariff, v.tarif());
    put(x, mb::VIFE, v.Type_Data_Vife());
    if (code == 12) {
        put(x, mb::BACnet_EngUnits, 0);
        put(x, mb::BACnet_DataType, 0);
        put(x, mb::Post_Operation, 0);
    } else {
        put(x, mb::ModScale, 0);
    }
    put(x, mb::BCDtoINT, v.Is_BCD() && checkBcd ? 1 : 0);
    put(x, mb::SWAP, 0);
}

void putBacnetNode(pugi::xml_node n)
{
    for (const char* a : {mb::Node_State, mb::Ident_Num, mb::BCDtoINT_IN, mb::Swap_IN, mb::Var_List_Type,
                          mb::NS_VarType, mb::IN_VarType})
        put(n, a, 0);
}

// The node-state and identification-number registers of per-node mode.
void putNodeRegisters(pugi::xml_node n, const TSaveConfXML& in, int stateRegisters, int identRegisters, int& reg)
{
    if (in.StartModnode != 1 || !asksStartRegisters(in.XML_Code_Dev)) return;
    put(n, mb::Node_State, in.En_NodeState ? reg : 0);
    if (in.En_NodeState) reg += stateRegisters;
    put(n, mb::Ident_Num, in.En_IdeNum ? reg : 0);
    if (in.En_IdeNum) reg += identRegisters;
}

} // namespace

bool Save_XML_Conf_Wired(const std::vector<TSlave_MBus>& slaves, const TSaveConfXML& in, bool checkBcd)
{
    if (slaves.empty()) return false;
    KeyDocument doc;
    pugi::xml_node root = openDocument(in, doc);
    const int code = in.XML_Code_Dev;
    const bool perNode = in.StartModnode == 1;
    pugi::xml_node holder = root;
    if (code == 4 || code == 7) {
        holder = root.append_child("Group");
        put(holder, "Baudrate", in.Index_Baud);
        put(holder, "Parity", in.Index_Par);
    }
    int reg = in.Mod_Start;
    for (size_t i = 0; i < slaves.size(); ++i) {
        const TSlave_MBus& s = slaves[i];
        if (perNode && i < in.SMN_Array.size()) reg = in.SMN_Array[i];
        pugi::xml_node n = holder.append_child(mb::schema().groups[mb::kNodes].rowElement);
        put(n, mb::Node_Enable, s.Enable ? 1 : 0);
        if (among(code, {2, 4, 5, 7, 8})) put(n, mb::ID, s.Primary_Addresss);
        if (among(code, {4, 7})) put(n, mb::Secondary_address, s.Secondary_Addresss());
        put(n, mb::ID_Primary, s.Primary_Addresss);
        put(n, mb::ID_Secondary, s.Secondary_Addresss());
        put(n, mb::Node_ID_Type, in.Node_ID_Type);
        put(n, mb::Descrizione, s.descManufacture());
        put(n, mb::Send_SND_NKE, in.SND_NKE == 1 ? 1 : 0);
        put(n, mb::Reset_App, in.Reset_App == 1 ? 1 : 0);
        put(n, mb::Cut_After, storedCutAfter(in.Cut_After));
        if (code == 12) {
            put(n, mb::MBus_Type, 1);
            putBacnetNode(n);
        } else if (code == 13 || code == 14) {
            put(n, mb::MBus_Type, 1);
        }
        putNodeRegisters(n, in, 1, 2, reg);
        for (size_t k = 0; k < s.List_Var.size(); ++k)
            putVariable(n, s.List_Var[k], k, code, !perNode || s.List_Var[k].Enable, reg, checkBcd);
    }
    saveDocument(in, doc);
    return true;
}

bool Save_XML_Conf_Wireless(const std::vector<TSlave_wMBus>& meters, const TSaveConfXML& in, bool checkBcd)
{
    if (meters.empty()) return false;
    KeyDocument doc;
    pugi::xml_node root = openDocument(in, doc);
    const int code = in.XML_Code_Dev;
    const bool perNode = in.StartModnode == 1;
    int reg = in.Mod_Start;
    for (size_t i = 0; i < meters.size(); ++i) {
        const TSlave_wMBus& m = meters[i];
        if (perNode && i < in.SMN_Array.size()) reg = in.SMN_Array[i];
        pugi::xml_node n = root.append_child(mb::schema().groups[mb::kNodes].rowElement);
        put(n, mb::Node_Enable, m.Enable ? 1 : 0);
        if (among(code, {2, 4, 5, 7, 8, 10})) put(n, mb::ID, 1);
        if (among(code, {4, 7})) put(n, mb::Secondary_address, 1);
        put(n, mb::ID_Primary, 1);
        put(n, mb::ID_Secondary, 1);
        put(n, mb::Node_ID_Type, 0);
        put(n, mb::Descrizione, m.ALA_Manu_str);
        put(n, mb::Send_SND_NKE, 0);
        put(n, mb::Reset_App, 0);
        put(n, mb::Cut_After, 3);
        if (code == 12) putBacnetNode(n);
        putNodeRegisters(n, in, 2, 1, reg);
        put(n, mb::MBus_Type, 0);
        put(n, mb::wMBus_ManID, m.ALA_Manufacturer);
        put(n, mb::wMBus_Add, m.ALA_Address);
        put(n, mb::wMBus_Ver, m.ALA_Version);
        put(n, mb::wMBus_DevType, m.ALA_DeviceType);
        put(n, mb::wMBus_En_Key, m.Enable_Key ? 1 : 0);
        for (size_t k = 0; k < crypto::kBlock; ++k)
            putKeyByte(n, (QByteArray(mb::wMBus_Key_) + QByteArray::number(qsizetype(k) + 1)).constData(), m.Key[k]);
        for (size_t k = 0; k < m.List_Var.size(); ++k) {
            const TVariable_MBus& v = m.List_Var[k];
            if (v.Real_Wireless_Var) putVariable(n, v, k, code, !perNode || v.Enable, reg, checkBcd);
        }
    }
    saveDocument(in, doc);
    return true;
}

} // namespace mbus
