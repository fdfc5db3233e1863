#pragma once
// The real meters' answers in the shared test data, one RSP_UD frame as hex per <name>.hex file.
#include <QDir>
#include <QFile>

namespace mbus_testing {

inline QDir realFrames()
{
    return QDir(QStringLiteral(MEKANOR_TESTDATA_DIR "/mbus-frames"));
}

// The frames' files in name order, as mbussim loads a directory.
inline QStringList realFrameFiles()
{
    return realFrames().entryList({"*.hex"}, QDir::Files, QDir::Name);
}

inline QByteArray readHexFrame(const QString& path)
{
    QFile hex(path);
    if (!hex.open(QIODevice::ReadOnly)) return {};
    return QByteArray::fromHex(hex.readAll().simplified().replace(' ', ""));
}

} // namespace mbus_testing
