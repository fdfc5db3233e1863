#pragma once
#include <QByteArray>
#include <QString>

namespace common {

// Replaces the file whole or not at all: written beside it, then renamed over it.
// On failure the old file is untouched and `error` (when given) says why.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace common
