#pragma once
// A family's table of fixed-size records, filled in order up to its capacity. The image is the used
// records one after the other, no header and no checksum.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace compiler {

class RecordTable {
public:
    // Fills `image` (cleared here); `fileName` and `rows` ("polls", "frames") name the table in the
    // message when it is full.
    RecordTable(QByteArray& image, size_t recordSize, size_t capacity, QString fileName, QString rows);

    // The next record, zero-filled. When the table is full: BuildError naming the file and the
    // capacity, so the build stops and no bank file is written.
    std::span<uint8_t> next();
    uint32_t count() const { return count_; }
    // For a table filled from several files: the file the next records come from.
    void setFileName(QString fileName) { fileName_ = std::move(fileName); }

private:
    QByteArray& image_;
    size_t recordSize_;
    size_t capacity_;
    QString fileName_;
    QString rows_;
    uint32_t count_ = 0;
};

} // namespace compiler
