#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace common {

// Replaces the file whole or not at all: written beside it, then renamed over it.
// On failure the old file is untouched and `error` (when given) says why.
// True for a regular file (or a link to one). Readers open nothing else: a folder has no bytes, and a
// FIFO or device would block the reader or never end.
bool isRegularFile(const QString& path);

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// The same for a file only its owner may read (mode 0600): it can hold keys.
bool writePrivateFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

struct NamedBytes {
    QString name;
    QByteArray bytes;
};

// Where replaceFileSet stands; a test stops it there to play a kill.
enum class FileSetStage { Staged, Swapped };

// Replaces the files of `folder` named in `files` as one set, so that a reader (or a kill at any
// moment) finds either the whole old set or the whole new one, never files of two writes. Other
// files of the folder are kept. On failure the old set is untouched and `error` says why.
bool replaceFileSet(const QString& folder, const std::vector<NamedBytes>& files, QString* error = nullptr,
                    const std::function<void(FileSetStage)>& stage = {});

} // namespace common
