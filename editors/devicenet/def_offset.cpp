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
#include <map>
#include <stdexcept>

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
    if (!r) throw std::runtime_error(r.message.toStdString());
    return true;
}

// A required text: present, whatever it holds.
QString requiredText(const tables::Row& row, const char* name)
{
    row.require(name);
    return row.text(name);
}

// Fills the entries the file has, by position, up to the slave's count. A row lacking one of its two
// attributes stops the load with the row's message, the entries before it kept.
void loadBytes(pugi::xml_node group, const QString& fileName, int g, const tables::Columns& columns, QStringList& offsets,
               QStringList& mnemonics)
{
    const int offset = columns[off::Offset], mnemonic = columns[off::Mnemonic];
    tables::Cells cells;
    qsizetype j = 0;
    for (pugi::xml_node node = group.first_child(); node && j < offsets.size(); node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        cells.read(node, columns);
        const auto stop = [&](const char* name) {
            tables::Row(node, columns, fileName, off::schema().groups[size_t(g)], int(j) + 1, nullptr).require(name);
        };
        if (!cells[offset]) stop(off::Offset);
        offsets[j] = QString::fromUtf8(cells[offset].value());
        if (!cells[mnemonic]) stop(off::Mnemonic);
        mnemonics[j] = QString::fromUtf8(cells[mnemonic].value());
        ++j;
    }
}

void saveBytes(pugi::xml_node slave, int g, const QStringList& offsets, const QStringList& mnemonics)
{
    const tables::Group& group = off::schema().groups[size_t(g)];
    const pugi::xml_node holder = tables::appendHolder(slave, group);
    for (qsizetype j = 0; j < offsets.size(); ++j) {
        pugi::xml_node row = tables::appendRow(holder, group);
        row.append_attribute(off::Offset).set_value(offsets[j].toUtf8().constData());
        row.append_attribute(off::Mnemonic).set_value(mnemonics[j].toUtf8().constData());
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
    shell::settleProject(state_.Project_Path);
    complete_ = false;
    List_Slaves_DN.clear();
    MAX_BYTE_IN = MAX_BYTE_OUT = kDefaultMaxBytes;
    const auto parGen = tables::ParGenFile::load(state_.files.FileName_ParGen);
    if (parGen.exists() && !parGen.failed()) {
        MAX_BYTE_IN = parGen.integer(tables::pargen::devicenet_master::NB_IN);
        MAX_BYTE_OUT = parGen.integer(tables::pargen::devicenet_master::NB_OUT);
    }
    try {
        Load_Slave_DN();
        Load_Offset_Slave_DN();
    } catch (const std::runtime_error& e) {
        state_.ui.error(QString::fromStdString(e.what()));
        return false;
    }
    complete_ = true;
    return true;
}

void DefOffset::Load_Slave_DN()
{
    pugi::xml_document doc;
    const QString& path = state_.files.FileName_DNETM_Net;
    if (!loadFile(path, doc)) return;
    const QString fileName = QFileInfo(path).fileName();
    const tables::Group& group = net::schema().groups[net::kSlaves];
    const tables::Columns columns(group);
    int number = 0;
    for (pugi::xml_node n : elements(tables::root(doc))) {
        const tables::Row row(n, columns, fileName, group, ++number, nullptr);
        TSlave_DN s{.ID_Text = requiredText(row, net::ID), .NB_IN = requiredText(row, net::NB_IN),
                    .NB_OUT = requiredText(row, net::NB_OUT), .Mnemonic = requiredText(row, net::Mnemonic)};
        s.ID = uint8_t(row.required(net::ID));
        s.ByteIN = uint16_t(row.required(net::NB_IN));
        s.ByteOUT = uint16_t(row.required(net::NB_OUT));
        const QString none = QString::fromLatin1(off::None);
        s.SL_ByteIN = QStringList(s.ByteIN, none);
        s.SL_ByteIN_M = QStringList(s.ByteIN, QString());
        s.SL_ByteOUT = QStringList(s.ByteOUT, none);
        s.SL_ByteOUT_M = QStringList(s.ByteOUT, QString());
        List_Slaves_DN.push_back(std::move(s));
    }
}

void DefOffset::Load_Offset_Slave_DN()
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
        loadBytes(tables::holder(nodes[i], groups[off::kByteIn]), fileName, off::kByteIn, in, s.SL_ByteIN, s.SL_ByteIN_M);
        loadBytes(tables::holder(nodes[i], groups[off::kByteOut]), fileName, off::kByteOut, out, s.SL_ByteOUT,
                  s.SL_ByteOUT_M);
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
