#pragma once
// The ParGen.xml model as data: per product its keys in the written order, their value forms,
// the controls of the settings window they come from, and the defaults the window loads (the keys and
// defaults themselves are described in tables/pargen_keys.h).
//
// Control values are kept as texts in one form for every kind of control:
//   edit field: its text; check box and radio button: "1" / "0"; list: the item index in decimal.
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace settings {

enum class Form {
    Text,           // the edit text as typed
    Flag,           // "1" checked, "0" not
    Index,          // zero-based item index, -1 without selection
    ItemText,       // the chosen item's own text
    OneHot,         // "1" when the version list holds `hot`, else "0"
    Radio,          // Working_mode: "1" single slave, "0" normal
    DmxType,        // "0" IN, "1" OUT; on reading "0" is IN and any other text OUT
    DmxChannelIn,   // PROFINET_NB_IN of DMX: the channel count when OUT, else "1"
    DmxChannelOut,  // PROFINET_NB_OUT of DMX: the channel count when IN, else "1"
    Fixed,          // always `missing`, whatever the window shows
};

struct KeySpec {
    std::string key;
    std::string control;  // empty: the key has no control (a fixed value the window does not read)
    Form form = Form::Text;
    QString missing;      // control value when the file exists but lacks the key (Fixed: the text written)
    QString noFile;       // control value when there is no file
    bool fromFile = true; // false: the window shows `missing` whatever the file holds
    int hot = 0;          // OneHot: the version index this key stands for
};

// One address block (IP, mask, gateway octets and the gateway check box) of the window.
struct AddressBlock {
    const tables::pargen::AddressKeys& keys;  // its keys and their defaults
    const char* controlPre;   // "E_" + "IP1" + controlPost
    const char* controlPost;
    const char* gatewayCheck; // check box enabling the gateway

    // The twelve octet fields in order IP 1-4, mask 1-4, gateway 1-4.
    std::vector<std::string> octetControls() const;
};

// The blocks by their window box.
extern const AddressBlock kMainAddress;
extern const AddressBlock kModbusTcpMasterAddress;
extern const AddressBlock kModbusTcpSlaveAddress;
extern const AddressBlock kEtherNetIpAddress;
extern const AddressBlock kSnmpAddress;
extern const AddressBlock kEthernetAddress;

// The items of a list control, index 0 first; empty for a control that is no list.
const QStringList& choiceItems(const std::string& control);

// The keys of a product in the order they are written; empty for an unknown index.
const std::vector<KeySpec>& productKeys(int productIndex);
// The product's family has its table of keys.
bool hasFamilyKeys(int productIndex);
// "1.001" for "SW_VERSION = 1.001".
QString versionOf(int productIndex);

// Every product's controls with their values, as the window would load them.
using ControlValues = std::map<std::string, QString>;
// One control assignment of the loading, in the window's loading order (the handlers of a real
// window run in this order).
using Assignment = std::pair<std::string, QString>;

// Loading of the file as the window does it: each key on its own. A file that is missing gives the
// no-file defaults; a file that failed to parse reads as if every key were missing (callers check
// `failed()` first: the window does not load such a file at all).
std::vector<Assignment> loadAssignments(int productIndex, const tables::ParGenFile& file);
ControlValues loadControls(int productIndex, const tables::ParGenFile& file);

// The texts of the keys written from the given control values, in the written order.
using KeyText = std::pair<std::string, QString>;
using ControlReader = std::function<QString(const std::string& control)>;
std::vector<KeyText> keyTexts(int productIndex, const ControlReader& read);
std::vector<KeyText> keyTexts(int productIndex, const ControlValues& values);

// The value of `key` for the product as the settings window would load it and write it back
// (the text, with the window's default); none when the product does not write that key.
std::optional<QString> valueOf(int productIndex, const tables::ParGenFile& file, const std::string& key);

// Builds the whole document: root Par_Gen, the keys, then the version comment.
void buildDocument(pugi::xml_document& doc, int productIndex, const std::vector<KeyText>& keys);
// Replaces the file whole or not at all.
bool saveParGen(const QString& path, int productIndex, const std::vector<KeyText>& keys, QString* error = nullptr);

} // namespace settings
