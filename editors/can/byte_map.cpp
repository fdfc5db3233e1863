/*
 * Holds the map from each CAN frame's data bytes to process-data positions, from loading to
 * saving. load() settles the project folder, then loadFiles() reads the byte budget, the frames
 * and last the map rows, which belong to frames by order alone. The window edits positions through
 * store() and shows them through fieldText(); duplicate() is a separate check that save() does not
 * run. What load() leaves in unsettled_ and complete_ decides whether save() refuses, asks first
 * or writes at once.
 */
#include "editors/can/byte_map.h"

#include "common/text.h"
#include "common/xml.h"
#include "editors/table_editor.h"
#include "products/products.h"
#include "tables/can_frames.h"
#include "tables/pargen_file.h"
#include "tables/row_reader.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <algorithm>

namespace editors::can {

namespace {
namespace cf = tables::can_frames;
namespace ci = tables::can_info;

constexpr int kAgentBytes = 1024;

const tables::Schema& frameSchema(MapDirection d)
{
    return d == MapDirection::Receive ? cf::receiveSchema() : cf::sendSchema();
}
const tables::Schema& infoSchema(MapDirection d)
{
    return d == MapDirection::Receive ? ci::receiveSchema() : ci::sendSchema();
}
const tables::Group& infoRows(MapDirection d) { return infoSchema(d).groups[ci::kRows]; }

// A frame maps at most its eight data bytes, whatever its length says.
int mappedBytes(const TRecInfo& info) { return std::min<int>(info.Dim, ci::kBytes); }

// The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the file name or
// message stays as it is.
QString cannotBeRead(const QString& path, const QString& message)
{
    return QStringLiteral("%1 cannot be read: %2").arg(QFileInfo(path).fileName(), message);
}

QString notANumber(const QString& path, size_t row, const char* attribute)
{
    return QStringLiteral("%1: row %2, %3 is missing or not a number")
        .arg(QFileInfo(path).fileName(), QString::number(row), QLatin1String(attribute));
}
} // namespace

ByteMap::ByteMap(state::AppState& state, MapDirection direction) : state_(state), direction_(direction) {}

QString ByteMap::text(int receiveSlot) const { return state_.Lang_Strings[slot(receiveSlot)]; }

std::optional<QString> ByteMap::load()
{
    // Cleared before any reading, so every early exit leaves the map marked incomplete and save()
    // asks.
    complete_ = false;
    // It reads files of the project folder only.
    const products::ProjectRead read = products::settleProjectFolder(state_.Project_Path);
    // Assigns and tests at once: a load that settles also drops the message of an earlier one that
    // did not.
    if ((unsettled_ = read.why)) {
        Data_arr.clear();
        cobIds.clear();
        return unsettled_;
    }
    std::optional<QString> error = loadFiles();
    complete_ = !error;
    return error;
}

std::optional<QString> ByteMap::loadFiles()
{
    const products::ProjectFiles& files = state_.files;
    if (products::isSnmpAgent(state_.ProductIndex)) {
        Num_Byte_Max = kAgentBytes;
    } else {
        namespace key = tables::pargen::can::byte_map;
        const auto parGen = tables::ParGenFile::load(files.FileName_ParGen);
        // The budget is crossed: the receive map is bounded by NB_OUT, the send map by NB_IN.
        Num_Byte_Max = parGen.integer(direction_ == MapDirection::Receive ? key::NB_OUT : key::NB_IN);
    }
    // Data_arr and cobIds are parallel lists, cleared and filled together; duplicate() looks up a
    // frame's Cob-ID by its index in Data_arr.
    Data_arr.clear();
    cobIds.clear();

    pugi::xml_document frames;
    const tables::Schema& fs = frameSchema(direction_);
    const common::XmlLoadResult read = tables::load(files.*fs.path, frames);
    // A missing frame file is no error: Data_arr stays empty and the load ends as complete.
    if (read.status != common::XmlLoad::Ok && read.status != common::XmlLoad::Missing)
        return cannotBeRead(files.*fs.path, read.message);
    if (read) {
        const pugi::xml_node group = tables::holder(tables::root(frames), fs.groups[cf::kFrames]);
        for (pugi::xml_node row : group.children()) {
            // A frame without a size ends the loading there: the frames before it stay, no map is read.
            const std::optional<int32_t> dim = tables::attrInt(row.attribute(cf::Dimension));
            // Returns before either list grows, so both keep the same length. With two frames
            // read, the message names row 3.
            if (!dim) return notANumber(files.*fs.path, Data_arr.size() + 1, cf::Dimension);
            cobIds.append(common::xmlString(row.attribute(cf::Cob_Id).value()));
            TRecInfo info;
            info.Dim = uint8_t(*dim);  // the low byte: -1 reads as 255, 260 as 4
            // The array's own default is 0, which is a real position; a frame without a map row
            // must read as "none" instead.
            info.PosB.fill(ci::kNone);
            Data_arr.push_back(info);
        }
    }
    if (Data_arr.empty()) return std::nullopt;

    pugi::xml_document infoDoc;
    const tables::Schema& is = infoSchema(direction_);
    const QString& infoPath = files.*is.path;
    const common::XmlLoadResult infoRead = tables::load(infoPath, infoDoc);
    if (infoRead.status == common::XmlLoad::Missing) return std::nullopt;
    if (!infoRead) return cannotBeRead(infoPath, infoRead.message);
    size_t i = 0;
    // Row n belongs to frame n. Surplus rows are ignored, and frames beyond the last row stay
    // unmapped.
    for (pugi::xml_node row : tables::root(infoDoc).children()) {
        if (i == Data_arr.size()) break;
        // The increment makes i the one-based row number that the error below reports.
        TRecInfo& info = Data_arr[i++];
        for (int k = 0; k < mappedBytes(info); ++k) {
            const std::optional<int32_t> v = tables::attrInt(row.attribute(ci::B[size_t(k)]));
            if (!v) return notANumber(infoPath, i, ci::B[size_t(k)]);
            // Keeps the low 16 bits: -1 becomes 65535, which is "none", and 65536 becomes 0.
            info.PosB[size_t(k)] = uint16_t(*v);
        }
    }
    return std::nullopt;
}

bool ByteMap::inUse(int frame, int k) const { return k <= mappedBytes(Data_arr[size_t(frame)]); }

// k must be 1..8 even for a byte not in use, because the position is read before inUse() is asked.
QString ByteMap::fieldText(int frame, int k) const
{
    const uint16_t pos = Data_arr[size_t(frame)].PosB[size_t(k - 1)];
    return !inUse(frame, k) || pos == ci::kNone ? QStringLiteral("none") : QString::number(pos);
}

std::optional<QString> ByteMap::store(int frame, int k, const QString& fieldText)
{
    uint16_t& pos = Data_arr[size_t(frame)].PosB[size_t(k - 1)];
    const QString t = common::trim(fieldText);
    if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        pos = ci::kNone;
        return std::nullopt;
    }
    const int32_t v = common::strToIntDef(t, -1);
    // With a budget of 1440, 1439 is stored and 1440 refused. Text that is no number arrives as -1
    // and fails too. The last condition keeps 65535 from being stored as a position, where it
    // would mean "none".
    if (v >= 0 && v < Num_Byte_Max && v < ci::kNone) {
        pos = uint16_t(v);
        return std::nullopt;
    }
    // Bytes 1..8 have the receive slots 353..360; text() adds 30 for the send window.
    return text(352 + k) + QString::number(Num_Byte_Max - 1) + text(361);
}

std::optional<QString> ByteMap::duplicate() const
{
    // Indexed by every position a file can hold, whatever the byte budget.
    struct Use {
        int frame = -1;
        int k = 0;
    };
    // Indexes run from 0 to kNone - 1, so kNone itself must be skipped before the lookup.
    std::vector<Use> used(ci::kNone);
    for (size_t f = 0; f < Data_arr.size(); ++f) {
        for (int k = 1; k <= ci::kBytes; ++k) {
            const uint16_t pos = Data_arr[f].PosB[size_t(k - 1)];
            if (pos == ci::kNone) continue;
            Use& u = used[pos];
            if (u.frame < 0) {
                u = {int(f), k};
                continue;
            }
            // If byte 1 of the first frame and byte 3 of the second both hold 12, the text gives
            // 12, the second frame's Cob-ID and 3, then the first frame's Cob-ID and 1.
            return text(362) + QString::number(pos) + text(363) + cobIds[qsizetype(f)] + text(364) +
                   QString::number(k) + text(365) + cobIds[u.frame] + text(366) + QString::number(u.k);
        }
    }
    return std::nullopt;
}

bool ByteMap::save(QString* error)
{
    if (unsettled_) {
        if (error) *error = *unsettled_;
        return false;
    }
    // The maps that were not read would be lost.
    if (!complete_ && !confirmIncompleteSave(state_.ui)) {
        // The empty text lets the caller tell a declined question from a failed write.
        if (error) error->clear();
        return false;
    }
    const tables::Schema& is = infoSchema(direction_);
    pugi::xml_document doc;
    const pugi::xml_node holder = tables::appendHolder(tables::newDocument(is, state_.ProductIndex, doc), infoRows(direction_));
    // One row per frame, unmapped ones included, since the next load matches rows to frames by
    // order.
    for (const TRecInfo& info : Data_arr) {
        pugi::xml_node row = tables::appendRow(holder, infoRows(direction_));
        for (int k = 0; k < ci::kBytes; ++k) row.append_attribute(ci::B[size_t(k)]).set_value(unsigned(info.PosB[size_t(k)]));
    }
    if (!common::saveXmlFile(doc, state_.files.*is.path, error)) return false;
    // The file now holds what is in memory, so the next save need not ask.
    complete_ = true;
    return true;
}

} // namespace editors::can
