/*
 * Encodes the requests sent to the converter, decodes its replies, and supplies the dialog with
 * poll descriptions, a start address and the model behind its grids. Each reply reader checks the
 * leading command byte and returns std::nullopt on a mismatch, so the dialog can hand it whatever
 * datagram arrives. Vectors count polls from 0 and grid rows count from 1, so element p belongs to
 * row p + 1. Only TextGrid keeps state between calls.
 */
#include "advance/advance_commands.h"

#include "common/text.h"
#include "common/xml.h"
#include "state/app_state.h"
#include "tables/pargen_file.h"
#include "tables/set_access.h"

#include <QFileInfo>
#include <stdexcept>

namespace advance {

QByteArray writeStatusRequest(const std::vector<bool>& disabled)
{
    QByteArray r(1 + kStatusBytes, '\0');
    r[0] = char(WriteStatus);
    // Poll 10 is p = 9 and sets bit 1 of byte 2. The highest p, 1023, lands in byte 128, so the
    // final byte stays zero, as do the bits of polls beyond a shorter vector.
    for (size_t p = 0; p < disabled.size() && p < size_t(kPolls); ++p)
        if (disabled[p]) r[int(1 + p / 8)] = char(uint8_t(r[int(1 + p / 8)]) | (1u << (p % 8)));
    return r;
}

namespace {
// The size is tested first, so an empty datagram is refused before its first byte is read. minSize
// includes the command byte.
bool isReply(const QByteArray& reply, Command command, int minSize = 1)
{
    return reply.size() >= minSize && uint8_t(reply[0]) == command;
}
} // namespace

std::optional<std::vector<bool>> disabledPolls(const QByteArray& reply)
{
    if (!isReply(reply, ReadStatus)) return std::nullopt;
    std::vector<bool> polls;
    // Lowest bit first, as writeStatusRequest packs them. A full reply carries 1032 bits and the
    // last 8 are dropped; a reply of 3 bytes gives just 16 polls.
    for (int i = 1; i < reply.size(); ++i)
        for (int j = 0; j < 8 && polls.size() < size_t(kPolls); ++j) polls.push_back(uint8_t(reply[i]) >> j & 1);
    return polls;
}

std::optional<std::vector<uint32_t>> errorCounters(const QByteArray& reply)
{
    if (!isReply(reply, ReadErrors)) return std::nullopt;
    std::vector<uint32_t> counters;
    for (int i = 1; i + 4 <= reply.size() && counters.size() < size_t(kPolls); i += 4) {
        uint32_t v = 0;
        // The least significant byte comes first on the wire: 01 02 00 00 gives 513.
        for (int b = 3; b >= 0; --b) v = v << 8 | uint8_t(reply[i + b]);
        counters.push_back(v);
    }
    return counters;
}

std::optional<uint8_t> transparentMode(const QByteArray& reply)
{
    if (!isReply(reply, ReadTransparent, 2)) return std::nullopt;
    return uint8_t(reply[1]);
}

QByteArray enableRequest(Command command, int number, bool disable)
{
    // The number is cut to one byte, so 256 would go out as 0; callers check the range beforehand.
    QByteArray r(3, '\0');
    r[0] = char(command);
    r[1] = char(uint8_t(number));
    r[2] = char(disable ? 1 : 0);
    return r;
}

namespace {
namespace sa = tables::set_access;
// labelSlots runs parallel to kDescribed: label f is printed before the value of attribute f, so
// the two must keep the same order.
struct PollKind {
    int group;
    int titleSlot;
    int labelSlots[5];  // of Slave_ID, Type, Address, NPoint, Mnemonic
};
constexpr PollKind kPollKinds[] = {{sa::kRead, 849, {256, 257, 258, 259, 264}}, {sa::kWrite, 850, {266, 267, 268, 269, 275}}};
constexpr const char* kDescribed[] = {sa::Slave_ID, sa::Type, sa::Address, sa::NPoint, sa::Mnemonic};
} // namespace

QStringList pollDescriptions(state::AppState& state)
{
    // Every child node of each group is a poll, whatever the editor would make of it.
    QStringList out;
    const QString& path = state.files.FileName_ModbusM_SetAccess;
    if (path.isEmpty() || !QFileInfo::exists(path)) return out;
    pugi::xml_document doc;
    const common::XmlLoadResult loaded = common::loadXmlFile(path, doc);
    if (!loaded) throw std::runtime_error(QStringLiteral("%1: %2").arg(path, loaded.message).toStdString());
    const pugi::xml_node root = common::documentRoot(doc);
    const state::LangStrings& t = state.Lang_Strings;
    // The dialog puts description n beside the status and counter of element n, so this order,
    // reads before writes, also decides which poll a text describes.
    for (const PollKind& k : kPollKinds) {
        for (pugi::xml_node poll : root.child(sa::schema().groups[size_t(k.group)].element).children()) {
            // Blanks between elements are no node to the reader.
            if (poll.type() == pugi::node_pcdata && common::trim(common::xmlString(poll.value())).isEmpty()) continue;
            QString d = t[k.titleSlot] + QStringLiteral("; ");
            for (int f = 0; f < 5; ++f)
                d += t[k.labelSlots[f]] + QStringLiteral(" = ") + common::attr(poll, kDescribed[f]) + QStringLiteral("; ");
            out << d;
        }
    }
    return out;
}

QString deviceAddress(const QString& parGenPath)
{
    // The converter's factory address fills in for the file and for each missing part.
    const tables::ParGenFile f = tables::ParGenFile::load(parGenPath);
    QStringList out;
    for (const tables::pargen::Key& key : tables::pargen::address::MAIN.ip)
        out << f.text(key).value_or(QString::fromLatin1(key.newProject));
    return out.join(QLatin1Char('.'));
}

TextGrid::TextGrid(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(columns), cells_(size_t(rows * columns))
{
}

int TextGrid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TextGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TextGrid::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return cells_[size_t(index.row() * columns_ + index.column())];
}

Qt::ItemFlags TextGrid::flags(const QModelIndex& index) const
{
    return index.isValid() && index.column() == 0 ? Qt::NoItemFlags : QAbstractTableModel::flags(index);
}

QVariant TextGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= headers_.size()) return {};
    return headers_[section];
}

// Unlike setCell, this does not check its arguments: row must be at least 1. With 4 columns, row 2
// and column 3 give element 7.
const QString& TextGrid::cell(int row, int column) const
{
    return cells_[size_t((row - 1) * columns_ + column)];
}

void TextGrid::setCell(int row, int column, const QString& text)
{
    if (row < 1 || row > rows_ || column < 0 || column >= columns_) return;
    cells_[size_t((row - 1) * columns_ + column)] = text;
    const QModelIndex i = index(row - 1, column);
    emit dataChanged(i, i);
}

void TextGrid::setHeaders(const QStringList& headers)
{
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

} // namespace advance
