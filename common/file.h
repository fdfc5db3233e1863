#pragma once
#include <QByteArray>
#include <QString>

namespace common {

// Replaces the file whole or not at all: written beside it, then renamed over it.
// On failure the old file is untouched and `error` (when given) says why.
// True for a regular file (or a link to one). Readers open nothing else: a folder has no bytes, and a
// FIFO or device would block the reader or never end.
bool isRegularFile(const QString& path);

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace common
