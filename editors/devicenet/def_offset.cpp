#include "editors/devicenet/def_offset.h"

#include "common/text.h"
#include "common/xml.h"
#include "editors/table_editor.h"
#include "tables/dnetm_defoff.h"
#include "tables/dnetm_net.h"
#include "tables/pargen_file.h"
#include "tables/row_reader.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <array>
#include <map>
#include <stdexcept>
#include <string_view>

namespace editors::devicenet {

namespace {
namespace net = tables::dnetm_net;
namespace off = tables::dnetm_defoff;
using tables::elements;

// False when the file is missing (nothing to read); throws when it cannot be read.
bool loadFile(const QString& path, pugi::xml_document& doc)
{
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return false;
    if (!r) throw std::runtime_error(cannotRead(path, r.message).toStdString());
    return true;
}

// A required text: present, whatever it holds.
QString requiredText(const tables::Row& row, const char* name)
{
    row.require(name);
    return row.text(name);
}

// What the offsets file gave of a slave's four lists (in, in mnemonics, out, out mnemonics): how many
// entries from the first on.
using Given = std::array<qsizetype, 4>;

// off::None as a literal: the copies filling the lists share it without counting, and an entry that is
// this very text is told by where its characters lie.
const QString& noneText()
{
    static_assert(std::string_view(off::None) == "None");
    static const QString none = QStringLiteral("None");
    return none;
}

// Writes the entry over the one of the load before, whose string goes just as the new one comes.
void put(QStringList& list, qsizetype at, QString text)
{
    if (at < list.size())
        list[at] = std::move(text);
    else
        list.append(std::move(text));
}

// The list made `count` entries long, those from `from` on `text` (a literal or null): an entry that
// is already that very text (its characters where the text's lie, as many) is only read.
void fillFrom(QStringList& list, qsizetype from, qsizetype count, const QString& text)
{
    list.resize(std::min(list.size(), count));
    QString* entries = list.data();
    for (qsizetype j = from; j < list.size(); ++j)
        if (entries[j].constData() != text.constData() || entries[j].size() != text.size()) entries[j] = text;
    list.resize(count, text);
}

// Writes the entries the file has, by position, up to the slave's count, counting them in `offsets`
// and `mnemonics` given. A row lacking one of its two attributes stops the load with the row's message,
// the entries before it kept.
void loadBytes(pugi::xml_node group, const QString& fileName, int g, const tables::Columns& columns, qsizetype count,
               QStringList& offsets, qsizetype& offsetsGiven, QStringList& mnemonics, qsizetype& mnemonicsGiven)
{
    const int offset = columns[off::Offset], mnemonic = columns[off::Mnemonic];
    tables::Cells cells;
    qsizetype j = 0;
    for (pugi::xml_node node = group.first_child(); node && j < count; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        cells.read(node, columns);
        const auto stop = [&](const char* name) {
            tables::Row(node, columns, fileName, off::schema().groups[size_t(g)], int(j) + 1, nullptr).require(name);
        };
        if (!cells[offset]) stop(off::Offset);
        put(offsets, j, common::xmlString(cells[offset].value()));
        offsetsGiven = j + 1;
        if (!cells[mnemonic]) stop(off::Mnemonic);
        put(mnemonics, j, common::xmlString(cells[mnemonic].value()));
        mnemonicsGiven = ++j;
    }
}

// The entries the offsets file did not give: "None", no mnemonic.
void fillRest(TSlave_DN& s, const Given& given)
{
    fillFrom(s.SL_ByteIN, given[0], s.ByteIN, noneText());
    fillFrom(s.SL_ByteIN_M, given[1], s.ByteIN, QString());
    fillFrom(s.SL_ByteOUT, given[2], s.ByteOUT, noneText());
    fillFrom(s.SL_ByteOUT_M, given[3], s.ByteOUT, QString());
}

void saveBytes(pugi::xml_node slave, int g, const QStringList& offsets, const QStringList& mnemonics)
{
    const tables::Group& group = off::schema().groups[size_t(g)];
    const pugi::xml_node holder = tables::appendHolder(slave, group);
    for (qsizetype j = 0; j < offsets.size(); ++j) {
        pugi::xml_node row = tables::appendRow(holder, group);
        row.append_attribute(off::Offset).set_value(common::xmlUtf8(offsets[j]).constData());
        row.append_attribute(off::Mnemonic).set_value(common::xmlUtf8(mnemonics[j]).constData());
    }
}
} // namespace

QStringList DefOffset::offsetItems(int max)
{
    // A limit read from the project bounds the list; beyond this it would only stall the window.
    max = std::min(max, kMaxOffsetItems);
    QStringList items{QString::fromLatin1(off::None)};
    items.reserve(std::max(max, 0) + 1);
    for (int i = 0; i < max; ++i) items.append(QString::number(i));
    return items;
}

bool DefOffset::load()
{
    complete_ = false;
    products::ProjectRead read = products::settleProjectFolder(state_.Project_Path);
    if ((unsettled_ = read.why)) {
        List_Slaves_DN.clear();
        state_.ui.error(*unsettled_);
        return false;
    }
    MAX_BYTE_IN = MAX_BYTE_OUT = kDefaultMaxBytes;
    const auto parGen = tables::ParGenFile::load(state_.files.FileName_ParGen);
    if (parGen.exists() && !parGen.failed()) {
        MAX_BYTE_IN = parGen.integer(tables::pargen::devicenet_master::NB_IN);
        MAX_BYTE_OUT = parGen.integer(tables::pargen::devicenet_master::NB_OUT);
    }
    std::optional<QString> stopped;
    std::vector<Given> given;
    try {
        Load_Slave_DN();
        given.resize(List_Slaves_DN.size());
        Load_Offset_Slave_DN(given);
    } catch (const std::runtime_error& e) {
        stopped = QString::fromStdString(e.what());
    }
    given.resize(List_Slaves_DN.size());
    for (size_t i = 0; i < List_Slaves_DN.size(); ++i) fillRest(List_Slaves_DN[i], given[i]);
    read.done();
    if (stopped) {
        state_.ui.error(*stopped);
        return false;
    }
    complete_ = true;
    return true;
}

void DefOffset::Load_Slave_DN()
{
    // The slaves of the load before are written over, their lists left for the offsets to replace;
    // those not read again, and one whose row stops the load, go.
    size_t read = 0;
    const auto keepRead = qScopeGuard([&] { List_Slaves_DN.resize(read); });
    pugi::xml_document doc;
    const QString& path = state_.files.FileName_DNETM_Net;
    if (!loadFile(path, doc)) return;
    const QString fileName = QFileInfo(path).fileName();
    const tables::Group& group = net::schema().groups[net::kSlaves];
    const tables::Columns columns(group);
    for (pugi::xml_node n : elements(tables::root(doc))) {
        const tables::Row row(n, columns, fileName, group, int(read) + 1, nullptr);
        if (read == List_Slaves_DN.size()) List_Slaves_DN.emplace_back();
        TSlave_DN& s = List_Slaves_DN[read];
        s.ID_Text = requiredText(row, net::ID);
        s.NB_IN = requiredText(row, net::NB_IN);
        s.NB_OUT = requiredText(row, net::NB_OUT);
        s.Mnemonic = requiredText(row, net::Mnemonic);
        s.ID = uint8_t(row.required(net::ID));
        s.ByteIN = uint16_t(row.required(net::NB_IN));
        s.ByteOUT = uint16_t(row.required(net::NB_OUT));
        ++read;
    }
}

void DefOffset::Load_Offset_Slave_DN(std::vector<std::array<qsizetype, 4>>& given)
{
    pugi::xml_document doc;
    const QString& path = state_.files.FileName_DNETM_DefOff;
    if (!loadFile(path, doc)) return;
    const QString fileName = QFileInfo(path).fileName();
    const std::vector<pugi::xml_node> nodes = elements(tables::root(doc));
    const auto& groups = off::schema().groups;
    const tables::Columns in(groups[off::kByteIn]), out(groups[off::kByteOut]);
    for (size_t i = 0; i < nodes.size() && i < List_Slaves_DN.size(); ++i) {
        TSlave_DN& s = List_Slaves_DN[i];
        Given& g = given[i];
        loadBytes(tables::holder(nodes[i], groups[off::kByteIn]), fileName, off::kByteIn, in, s.ByteIN, s.SL_ByteIN, g[0],
                  s.SL_ByteIN_M, g[1]);
        loadBytes(tables::holder(nodes[i], groups[off::kByteOut]), fileName, off::kByteOut, out, s.ByteOUT, s.SL_ByteOUT,
                  g[2], s.SL_ByteOUT_M, g[3]);
    }
}

std::optional<QString> DefOffset::Check_Data() const
{
    // Keyed by offset, so an offset beyond MAX_BYTE_OUT (a hand-written file) is checked too.
    struct Use {
        const TSlave_DN* slave;
        qsizetype byte;
    };
    std::map<int32_t, Use> used;
    for (const TSlave_DN& s : List_Slaves_DN) {
        for (qsizetype j = 0; j < s.SL_ByteOUT.size(); ++j) {
            const int32_t offset = common::strToIntDef(s.SL_ByteOUT[j], -1);
            if (offset < 0) continue;
            const auto [it, fresh] = used.try_emplace(offset, Use{&s, j});
            if (fresh) continue;
            return state_.Lang_Strings[582] + QStringLiteral("\n\r(First ID = %1 Byte = %2, Second ID = %3 Byte = %4)")
                                                  .arg(unsigned(it->second.slave->ID)).arg(it->second.byte).arg(unsigned(s.ID)).arg(j);
        }
    }
    return std::nullopt;
}

bool DefOffset::save()
{
    if (unsettled_) {
        state_.ui.error(*unsettled_);
        return false;
    }
    if (const auto problem = Check_Data()) {
        state_.ui.error(*problem);
        return false;
    }
    // The slaves and offsets that were not read would be lost.
    if (!complete_ && !confirmIncompleteSave(state_.ui)) return false;
    pugi::xml_document doc;
    pugi::xml_node root = tables::newDocument(off::schema(), state_.ProductIndex, doc);
    for (const TSlave_DN& s : List_Slaves_DN) {
        const pugi::xml_node slave = root.append_child(off::Slave);
        saveBytes(slave, off::kByteIn, s.SL_ByteIN, s.SL_ByteIN_M);
        saveBytes(slave, off::kByteOut, s.SL_ByteOUT, s.SL_ByteOUT_M);
    }
    QString error;
    if (common::saveXmlFile(doc, state_.files.FileName_DNETM_DefOff, &error)) {
        complete_ = true;
        return true;
    }
    state_.ui.error(error);
    return false;
}

} // namespace editors::devicenet
