/*
 * Grows the caller's image by one zeroed record per call and throws once the capacity is used up.
 */
#include "compiler/kit/record_table.h"

#include "compiler/build.h"

namespace compiler {

RecordTable::RecordTable(QByteArray& image, size_t recordSize, size_t capacity, QString fileName, QString rows)
    : image_(image), recordSize_(recordSize), capacity_(capacity), fileName_(std::move(fileName)),
      rows_(std::move(rows))
{
    image_.clear();
}

std::span<uint8_t> RecordTable::next()
{
    if (count_ == capacity_)
        throw BuildError(QStringLiteral("%1 holds more than %2 %3").arg(fileName_, QString::number(capacity_), rows_));
    // Reserving the full capacity at the first record lets later resizes keep the buffer in place,
    // so spans handed out earlier stay valid.
    if (count_ == 0) image_.reserve(qsizetype(capacity_ * recordSize_));
    image_.resize(qsizetype((count_ + 1) * recordSize_), '\0');
    return std::span(reinterpret_cast<uint8_t*>(image_.data()) + count_++ * recordSize_, recordSize_);
}

} // namespace compiler
