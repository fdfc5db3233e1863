/*
 * Keeps the M-Bus network in memory while it is edited: load reads it together with the byte
 * settings, the add, delete, copy and paste methods change it, and ok writes it back. select
 * chooses the node and variable these methods act on, with -1 for none. The shown address texts
 * form a second list parallel to the nodes, so both must grow and shrink at the same index. Edits
 * set changed_, which mayClose reads; loadFailed_ and unsettled_ remember a load that stopped, and
 * make ok ask first or refuse.
 */
#include "editors/mbus/meter_bus.h"

#include "common/file.h"
#include "common/text.h"
#include "common/xml.h"
#include "editors/table_editor.h"
#include "products/converters.h"
#include "products/products.h"
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <QFile>
#include <QFileInfo>

namespace editors::mbus {

namespace {
namespace mb = tables::mbus;
namespace key = tables::pargen::mbus;

// A new entry's SNMP settings: empty, off and 0.
mb::SnmpEntry emptySnmp() { return {.onChange = false, .onTimer = false}; }

int numberOr(const QString& text, int def) { return common::strToIntDef(text, def); }

bool inRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
} // namespace

// The copy goes without the post operation, the float conversion and the SNMP settings; every
// other field is taken over. copyNode applies the same rule to each variable of a node.
Variable copiedVariable(const Variable& v)
{
    Variable c = v;
    c.postOperation = 0;
    c.convFloat = false;
    c.snmp = emptySnmp();
    return c;
}

MeterBus::MeterBus(state::AppState& state) : state_(state) {}

void MeterBus::load()
{
    // Until the network is read whole: a load that stops anywhere leaves it so.
    loadFailed_ = true;
    // The selection is an index into the old network and would point at the wrong entry in the new
    // one. The copied node and variable are left alone, so they can still be pasted after a
    // reload.
    node_ = var_ = -1;
    changed_ = false;
    // A save cut short is finished first, so the window shows the set it saved (both lie in the project folder).
    products::ProjectRead read = products::settleProjectFolder(state_.Project_Path);
    // The assignment is meant: it keeps the reason for ok, which shows it again and refuses to
    // save. The network is emptied so that nothing of the previous one stays on view.
    if ((unsettled_ = read.why)) {
        net_ = {};
        idTexts_.clear();
        state_.ui.error(*unsettled_);
        return;
    }
    const tables::ParGenFile pg = tables::ParGenFile::load(state_.files.FileName_ParGen);
    // An SNMP agent takes neither the automatic count nor the working mode from ParGen.xml. Its
    // limit is the constant kAgentBytes, and only here does the map type come from the file.
    if (products::isSnmpAgent(state_.ProductIndex)) {
        autoCalc_ = false;
        workingMode_ = 0;
        parGenBytes_ = kAgentBytes;
        mapType_ = products::SNMP_Map_Code(pg.text(key::SNMP_MAP).value_or(QString()));
    } else {
        autoCalc_ = pg.text(key::AUTO_CALC_BYTE) == QStringLiteral("1");
        workingMode_ = pg.integer(key::WORKING_MODE);
        parGenBytes_ = pg.integer(key::NB_OUT);
        mapType_ = 1;
    }
    mb::LoadResult r = mb::load(state_.files.FileName_M_Bus, state_.ProductIndex);
    net_ = std::move(r.network);
    idTexts_.clear();
    // Rebuilt from the numbers, one text per node in the same order, because nodeText reads both
    // lists with one index.
    for (const Node& n : net_.nodes) idTexts_.push_back(QString::number(n.ownAddress()));
    read.done();
    // The network was taken over before this test, so whatever a failed read returned stays in the
    // window, and ok asks before saving it.
    loadFailed_ = !r.ok();
    if (loadFailed_) state_.ui.error(r.error);
}

void MeterBus::select(int node, int var)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge index. A variable
    // counts only within a valid node, so var_ >= 0 implies node_ >= 0, which deleteItems and
    // copyVariable rely on.
    const bool nodeOk = node >= 0 && size_t(node) < net_.nodes.size();
    const bool varOk = nodeOk && var >= 0 && size_t(var) < net_.nodes[size_t(node)].vars.size();
    node_ = nodeOk ? node : -1;
    var_ = varOk ? var : -1;
}

Node* MeterBus::selectedNode() { return node_ >= 0 ? &net_.nodes[size_t(node_)] : nullptr; }

bool MeterBus::Check_Node_ID2(int id, bool secondaryType)
{
    // Only nodes of the same address type are compared, so a primary 5 and a secondary 5 do not
    // collide here, while checkNode would refuse the second.
    for (const Node& n : net_.nodes)
        if ((n.idType != 0) == secondaryType && n.ownAddress() == id) {
            state_.ui.error(msg(789));
            return false;
        }
    return true;
}

bool MeterBus::addressInRange(int id, bool secondary, int primaryMessage, int secondaryMessage)
{
    if (inRange(id, 0, secondary ? kMaxSecondary : kMaxPrimary)) return true;
    state_.ui.error(msg(secondary ? secondaryMessage : primaryMessage));
    return false;
}

bool MeterBus::checkNode(const NodeEntry& e, int skip)
{
    const bool secondary = e.node.idType != 0;
    // A text that is no number becomes -1, which lies below the range and so gets the same message
    // as an address out of range.
    const int id = numberOr(secondary ? e.idSecondary : e.idPrimary, -1);
    if (!addressInRange(id, secondary, 787, 788)) return false;
    // The editor's own check compares addresses whatever their type.
    for (size_t i = 0; i < net_.nodes.size(); ++i)
        if (int(i) != skip && net_.nodes[i].ownAddress() == id) {
            state_.ui.error(msg(789));
            return false;
        }
    return true;
}

bool MeterBus::addNode(const NodeEntry& e, bool add)
{
    Node* target = add ? nullptr : selectedNode();
    if (!add && !target) return false;
    if (!checkNode(e, var_ < 0 ? node_ : -1)) return false;
    Node n = e.node;
    // The field not chosen is stored too; one that is not a number keeps the default address.
    n.idPrimary = numberOr(e.idPrimary, 1);
    n.idSecondary = numberOr(e.idSecondary, 1);
    const QString& typed = n.idType != 0 ? e.idSecondary : e.idPrimary;
    if (target) {
        // The entry holds only the node's own fields, so the variables and both SNMP settings are
        // carried over from the old node before it is overwritten. Without this, changing a
        // description would drop the variables.
        n.vars = std::move(target->vars);
        n.ns = target->ns;
        n.in = target->in;
        *target = std::move(n);
        idTexts_[size_t(node_)] = typed;
    } else {
        n.vars.clear();
        n.ns = n.in = emptySnmp();
        net_.nodes.push_back(std::move(n));
        idTexts_.push_back(typed);
    }
    changed_ = true;
    return true;
}

bool MeterBus::checkVariable(const VariableEntry& e)
{
    // Parsed as 64 bits because the upper bound, 4294967295, does not fit an int. Anything that is
    // no number becomes -1 and is refused.
    const int64_t storage = common::parseInt64(e.storageNumber).value_or(-1);
    if (!inRange(storage, 0, 0xFFFFFFFFLL)) {
        state_.ui.error(msg(783));
        return false;
    }
    if (!inRange(numberOr(e.tariff, -1), 0, 0xFFFFF)) {
        state_.ui.error(msg(784));
        return false;
    }
    // The length matters only for the variable-length dimension. For the others it goes unchecked,
    // and addVariable stores 0 if the text is no number.
    if (e.var.dimension == mb::kVariableLength && !inRange(numberOr(e.length, -1), 0, 191)) {
        state_.ui.error(msg(785));
        return false;
    }
    if (!inRange(numberOr(e.position, -1), 1, 100)) {
        state_.ui.error(msg(786));
        return false;
    }
    return true;
}

bool MeterBus::addVariable(const VariableEntry& e, bool add)
{
    Node* node = selectedNode();
    if (!node || (!add && var_ < 0)) return false;
    if (!checkVariable(e)) return false;
    Variable v = e.var;
    // The value is there to dereference because checkVariable has refused texts that do not parse,
    // and its range check makes the cast to 32 bits lossless.
    v.storageNumber = uint32_t(*common::parseInt64(e.storageNumber));
    v.tariff = numberOr(e.tariff, 0);
    v.length = numberOr(e.length, 0);
    v.position = numberOr(e.position, 1);
    if (add) {
        v.snmp = emptySnmp();
        node->vars.push_back(std::move(v));
    } else {
        // The entry does not decide the SNMP settings: those of the old variable are moved across
        // before it is replaced.
        Variable& old = node->vars[size_t(var_)];
        v.snmp = old.snmp;
        old = std::move(v);
    }
    changed_ = true;
    return true;
}

bool MeterBus::deleteItems()
{
    // The selection sets how much goes: no node means the whole network, a node without a variable
    // that node, and otherwise the one variable. Each case has its own question, and a no leaves
    // everything unchanged.
    if (node_ < 0) {
        if (!state_.ui.yesNo(msg(790))) return false;
        if (!net_.nodes.empty()) changed_ = true;
        net_.nodes.clear();
        idTexts_.clear();
    } else if (var_ < 0) {
        if (!state_.ui.yesNo(msg(791))) return false;
        net_.nodes.erase(net_.nodes.begin() + node_);
        idTexts_.erase(idTexts_.begin() + node_);
        changed_ = true;
    } else {
        if (!state_.ui.yesNo(msg(792))) return false;
        auto& vars = net_.nodes[size_t(node_)].vars;
        vars.erase(vars.begin() + var_);
        changed_ = true;
    }
    // The selected index may now lie past the end or name the next entry, so the selection is
    // dropped.
    select(-1);
    return true;
}

void MeterBus::copyVariable()
{
    if (node_ < 0) {
        state_.ui.error(msg(794));
        return;
    }
    if (var_ < 0) {
        state_.ui.error(msg(793));
        return;
    }
    copyVar_ = copiedVariable(net_.nodes[size_t(node_)].vars[size_t(var_)]);
}

void MeterBus::pasteVariable()
{
    if (!copyVar_) {
        state_.ui.error(msg(796));
        return;
    }
    if (node_ < 0) {
        state_.ui.error(msg(797));
        return;
    }
    // Appends a copy, so the same variable can be pasted several times. The selection does not
    // move.
    net_.nodes[size_t(node_)].vars.push_back(*copyVar_);
    changed_ = true;
}

void MeterBus::copyNode()
{
    if (node_ < 0) {
        state_.ui.error(msg(795));
        return;
    }
    Node c = net_.nodes[size_t(node_)];
    c.ns = c.in = emptySnmp();
    for (Variable& v : c.vars) v = copiedVariable(v);
    copyNode_ = std::move(c);
}

bool MeterBus::newNodeIdOk(const QString& primary, const QString& secondary, bool secondaryType)
{
    // Has to be asked before pasteNode, which takes the numbers without checking them.
    const int id = numberOr(secondaryType ? secondary : primary, -1);
    return addressInRange(id, secondaryType, 807, 808) && Check_Node_ID2(id, secondaryType);
}

void MeterBus::pasteNode(int primary, int secondary, bool secondaryType)
{
    if (!copyNode_) return;
    // Works on a copy of the kept node, so it can be pasted again under another address.
    Node n = *copyNode_;
    n.idPrimary = primary;
    n.idSecondary = secondary;
    n.idType = secondaryType ? 1 : 0;
    idTexts_.push_back(QString::number(n.ownAddress()));
    net_.nodes.push_back(std::move(n));
    changed_ = true;
}

QString MeterBus::byteLabel() const { return msg(810) + QString::number(Calcola_Byte_Usati()); }

bool MeterBus::byteCheck()
{
    const int count = Calcola_Byte_Usati();
    if (products::isSnmpAgent(state_.ProductIndex)) {
        if (count <= kAgentBytes) return true;
        state_.ui.error(msg(936) + QString::number(kAgentBytes));
        return false;
    }
    // Three outcomes remain. With the automatic count, more than kAutoBytes is refused; with
    // another working mode and no automatic count, there is no limit; in mode 0, exceeding the
    // count from ParGen.xml only warns and the save goes on.
    if (workingMode_ != 0 || autoCalc_) {
        if (!autoCalc_ || count <= kAutoBytes) return true;
        state_.ui.error(msg(809));
        return false;
    }
    if (count > parGenBytes_) state_.ui.warning(msg(860) + QStringLiteral(" (%1)").arg(parGenBytes_));
    return true;
}

bool MeterBus::ok()
{
    if (unsettled_) {
        state_.ui.error(*unsettled_);
        return false;
    }
    if (!byteCheck()) return false;
    // The nodes and variables that were not read would be lost.
    if (loadFailed_ && !confirmIncompleteSave(state_.ui)) return false;
    // Both files are first built in memory, so a refusal on the way down leaves the disk
    // untouched.
    std::vector<common::NamedBytes> files;
    const QFileInfo parGen(state_.files.FileName_ParGen);
    // Only a missing ParGen.xml skips the count: one that is there and no file would leave M_Bus.xml
    // saved with a count that ParGen.xml does not hold.
    QString refused;
    const common::Entry standing = autoCalc_ ? common::entryAt(parGen.filePath(), &refused) : common::Entry::None;
    if (standing == common::Entry::Other) {
        state_.ui.error(refused);
        return false;
    }
    if (standing == common::Entry::File) {
        pugi::xml_document doc;
        const common::XmlLoadResult r = common::loadXmlFile(parGen.filePath(), doc);
        if (!r) {
            state_.ui.error(parGen.filePath() + QStringLiteral(": ") + r.message);
            return false;
        }
        pugi::xml_node root = common::documentRoot(doc);
        pugi::xml_node nbOut = root.child(key::NB_OUT.name);
        // A ParGen.xml without this element gets one, so the count is not lost.
        if (!nbOut) nbOut = root.append_child(key::NB_OUT.name);
        nbOut.text().set(QString::number(Calcola_Byte_Usati()).toUtf8().constData());
        files.push_back({parGen.fileName(), common::xmlBytes(doc)});
    }
    pugi::xml_document doc;
    mb::write(doc, net_, state_.ProductIndex);
    const QFileInfo network(state_.files.FileName_M_Bus);
    if (const std::optional<QString> why = common::unwritableText(doc, network.filePath())) {
        state_.ui.error(*why);
        return false;
    }
    files.push_back({network.fileName(), common::xmlBytes(doc)});
    QString error;
    // One call replaces both files, to keep the count and the network in step. The files are
    // passed by bare name under the folder of M_Bus.xml, so ParGen.xml must lie in that same
    // folder.
    if (!common::replaceFilesInPlace(network.path(), files, &error, saveStage_)) {
        state_.ui.error(error);
        return false;
    }
    // Reached only after a successful write: after a failed one, mayClose still asks and an
    // incomplete load still needs its confirmation.
    changed_ = false;
    loadFailed_ = false;
    return true;
}

bool MeterBus::mayClose() { return !changed_ || state_.ui.yesNo(msg(798)); }

void MeterBus::importNetwork()
{
    const QString chosen = state_.ui.openFile({.folder = state_.Project_Path, .filter = QStringLiteral("XML File (*.xml)|*.xml")});
    if (chosen.isEmpty()) return;
    const QString& target = state_.files.FileName_M_Bus;
    if (QFileInfo::exists(target) && !state_.ui.yesNo(msg(799))) return;
    // The content is not examined: the load that follows shows what the file makes.
    QFile f(chosen);
    if (!common::isRegularFile(chosen) || !f.open(QIODevice::ReadOnly)) {
        state_.ui.error(QStringLiteral("Cannot read %1").arg(chosen));
        return;
    }
    const QByteArray bytes = f.readAll();
    QString error;
    if (!common::writeFileAtomic(target, bytes, &error)) {
        state_.ui.error(error);
        return;
    }
    // Replaces the network in memory, unsaved edits included, and clears the changed mark.
    load();
}

void MeterBus::exportMap()
{
    QString name = state_.ui.saveFile({.folder = state_.Project_Path, .filter = QStringLiteral("comma-separated value (*.csv)|*.csv")});
    if (name.isEmpty()) return;
    if (!common::upperAZ(name).contains(QStringLiteral(".CSV"))) name += QStringLiteral(".csv");
    QString text = QStringLiteral("ID Node; Node Description; Variable Description; Position; Length;\r\n");
    int position = 0;
    // Each line starts where the previous one ended. A first node with state and identification
    // number gets positions 0 and 1, and its first variable starts at 5, after 1 + 4 bytes.
    const auto line = [&](const Node& n, const QString& what, int length) {
        text += QStringLiteral("%1; %2; %3; %4; %5;\r\n").arg(QString::number(n.ownAddress()), n.description, what, QString::number(position), QString::number(length));
        position += length;
    };
    for (const Node& n : net_.nodes) {
        if (!mb::inImage(n)) continue;
        if (n.nodeState == 1) line(n, QStringLiteral("Node State"), 1);
        if (n.identNum == 1) line(n, QStringLiteral("Identification Number"), 4);
        for (const Variable& v : n.vars) {
            if (!v.enable) continue;
            line(n, v.description, mb::valueBytes(v));
            // The scale takes one byte directly after the value it belongs to, so this line must
            // follow the variable's own.
            if (mb::scaleBytes(v, state_.ProductIndex)) line(n, QStringLiteral("Scale - ") + v.description, 1);
        }
    }
    QString error;
    if (!common::writeFileAtomic(name, text.toLatin1(), &error)) state_.ui.error(error);
}

QString MeterBus::nodeText(size_t i) const { return QStringLiteral("ID %1 - %2").arg(idTexts_[i], net_.nodes[i].description); }
QString MeterBus::varText(const Variable& v) { return QStringLiteral("VAR - ") + v.description; }

} // namespace editors::mbus
