#pragma once
// The advanced device functions' datagrams (commands 0xB0 to 0xB6 on the converter's application
// port) and the poll descriptions, with no widgets.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace state {
class AppState;
class LangStrings;
}

namespace advance {

inline constexpr int kPolls = 1024;
inline constexpr int kStatusBytes = 129;

enum Command : uint8_t {
    ReadStatus = 0xB0,
    WriteStatus = 0xB1,
    ReadErrors = 0xB2,
    WriteTransparent = 0xB3,
    ReadTransparent = 0xB4,
    SlavePolls = 0xB5,
    OnePoll = 0xB6,
};

// 0xB1 and 129 status bytes: the bit of poll p is set when `disabled[p - 1]`.
QByteArray writeStatusRequest(const std::vector<bool>& disabled);
// The polls a 0xB0 reply marks disabled, poll 1 first (at most kPolls); none for another reply.
std::optional<std::vector<bool>> disabledPolls(const QByteArray& reply);
// The error counters of a 0xB2 reply, poll 1 first; a trailing group of fewer than 4 bytes is dropped.
std::optional<std::vector<uint32_t>> errorCounters(const QByteArray& reply);
// The mode byte of a 0xB4 reply.
std::optional<uint8_t> transparentMode(const QByteArray& reply);
// 0xB5 or 0xB6 with its number and 1 for disable.
QByteArray enableRequest(Command command, int number, bool disable);

// One description per child node of the groups Modbus_Read, then Modbus_Write, of
// ModbusM_SetAccess.xml; none without the file. Throws std::runtime_error for a file that cannot be parsed.
QStringList pollDescriptions(state::AppState& state);
// PROFINET_IP1 to PROFINET_IP4 of ParGen.xml joined with "."; a missing file or part takes its part of
// 192.168.0.5.
QString deviceAddress(const QString& parGenPath);

// A display-only grid of text cells with message-table headers; no item per cell.
class TextGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    TextGrid(int rows, int columns, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column 0, the row number, is fixed: never the current cell.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows 1 .. rows, columns 0 .. columns - 1, as in the grid with its header row.
    const QString& cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void setHeaders(const QStringList& headers);

private:
    int rows_;
    int columns_;
    std::vector<QString> cells_;
    QStringList headers_;
};

} // namespace advance
