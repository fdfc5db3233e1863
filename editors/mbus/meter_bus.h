#pragma once
// The M-Bus network editor without its window: the network of M_Bus.xml as a tree of nodes and
// variables, the selection, add / modify / delete / copy / paste with their checks, the byte budget,
// OK (ParGen.xml and M_Bus.xml written as one set), Import and the address map export.
#include "common/file.h"
#include "state/app_state.h"
#include "tables/mbus.h"

#include <functional>
#include <optional>

namespace editors::mbus {

using tables::mbus::Network;
using tables::mbus::Node;
using tables::mbus::Variable;

// What the Nodes page holds; the ID fields as typed.
struct NodeEntry {
    Node node;  // every field but the addresses
    QString idPrimary = QStringLiteral("1");
    QString idSecondary = QStringLiteral("1");
};

// What the Variables page holds; the number fields as typed.
struct VariableEntry {
    Variable var;  // every field but the numbers below
    QString storageNumber = QStringLiteral("0");
    QString tariff = QStringLiteral("0");
    QString length = QStringLiteral("0");
    QString position = QStringLiteral("1");
};

// Primary addresses 0..255, secondary 0..99999999.
inline constexpr int kMaxPrimary = 255;
inline constexpr int kMaxSecondary = 99999999;
// Data image limits: product 21 holds 1024 bytes, the others 1439 with automatic counting.
inline constexpr int kAgentBytes = 1024;
inline constexpr int kAutoBytes = 1439;

class MeterBus {
public:
    explicit MeterBus(state::AppState& state);

    // FormShow: the byte-count settings from ParGen.xml, then M_Bus.xml. A load that stops on a bad
    // required attribute shows its message, and OK then asks before it saves the cut network. A set
    // in the project folder that cannot be completed is shown and reads nothing: OK then shows it
    // again and writes nothing.
    void load();
    bool unsettled() const { return unsettled_.has_value(); }
    bool loadFailed() const { return loadFailed_; }

    const Network& network() const { return net_; }
    int nodeIndex() const { return node_; }
    int varIndex() const { return var_; }
    // -1 / -1: nothing (or the root); node / -1: a node; node / var: a variable. Out of range is nothing.
    void select(int node, int var = -1);
    bool changed() const { return changed_; }

    // Add when `add`, else modify the selected node (nothing when none). False: refused, nothing changed.
    bool addNode(const NodeEntry& e, bool add);
    bool addVariable(const VariableEntry& e, bool add);
    // Delete Items: the selection, or every node when none is selected, after the question. False
    // when the answer was No: nothing changed, the selection included.
    bool deleteItems();
    void copyVariable();
    void pasteVariable();
    void copyNode();
    bool canPasteVariable() const { return copyVar_.has_value(); }
    bool canPasteNode() const { return copyNode_.has_value(); }
    const std::optional<Node>& copiedNode() const { return copyNode_; }
    // The New Node ID dialog's OK: range, then Check_Node_ID2. True: the dialog may close.
    bool newNodeIdOk(const QString& primary, const QString& secondary, bool secondaryType);
    // Paste Node with the addresses the dialog accepted.
    void pasteNode(int primary, int secondary, bool secondaryType);
    // True when no node has `id` as its own address with the same addressing type; else message 789.
    bool Check_Node_ID2(int id, bool secondaryType);

    int Calcola_Byte_Usati() const { return tables::mbus::bytesUsed(net_, state_.ProductIndex); }
    QString byteLabel() const;
    // OK: the byte check, the question after a load that stopped, then PROFINET_NB_OUT (automatic
    // counting) and M_Bus.xml as one set, replaced in the project folder and nothing else of it.
    // False: the window stays open and nothing is written.
    bool ok();
    // Test seam: called at each step of OK's replacement, where a test plays a kill.
    void setSaveStage(std::function<void(common::InPlaceStage)> stage) { saveStage_ = std::move(stage); }
    // Cancel: true when the window may close (asks 798 after changes).
    bool mayClose();
    // Import Network: the chosen file replaces M_Bus.xml as it stands (after 799 when there is one),
    // then the network is loaded again from it.
    void importNetwork();
    // Export Add Map: the CSV of the data image, with the count's sizes; replaces an existing file.
    void exportMap();

    // The tree's text of node i: its address as loaded, or the ID field's text as typed.
    QString nodeText(size_t i) const;
    static QString varText(const Variable& v);

    bool autoCalc() const { return autoCalc_; }
    int workingMode() const { return workingMode_; }
    int parGenBytes() const { return parGenBytes_; }
    int mapType() const { return mapType_; }

    Network& mutableNetwork() { return net_; }  // the SNMP dialog writes its entries back

private:
    QString msg(int n) const { return state_.Lang_Strings.text(n); }
    bool byteCheck();
    bool addressInRange(int id, bool secondary, int primaryMessage, int secondaryMessage);
    bool checkNode(const NodeEntry& e, int skip);
    bool checkVariable(const VariableEntry& e);
    Node* selectedNode();

    state::AppState& state_;
    Network net_;
    std::vector<QString> idTexts_;  // per node, the address the tree shows
    int node_ = -1;
    int var_ = -1;
    bool changed_ = false;
    bool loadFailed_ = false;
    std::optional<QString> unsettled_;
    bool autoCalc_ = false;
    int workingMode_ = 0;
    int parGenBytes_ = kAutoBytes;
    int mapType_ = 1;
    std::optional<Variable> copyVar_;
    std::optional<Node> copyNode_;
    std::function<void(common::InPlaceStage)> saveStage_;
};

// The copied part of a variable: neither Post_Operation, Conv_Float nor the SNMP entry.
Variable copiedVariable(const Variable& v);

} // namespace editors::mbus
