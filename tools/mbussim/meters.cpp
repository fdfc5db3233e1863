#include "tools/mbussim/meters.h"

#include "mbus/link_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mbussim {

namespace {
constexpr qsizetype kHeaderEnd = 19;  // 68 L L 68 C A CI and the 12-byte fixed header
} // namespace

std::optional<Meter> meterFromFrame(const QByteArray& f, QString& why)
{
    const qsizetype n = f.size();
    if (n < kHeaderEnd + 2 || uint8_t(f[0]) != 0x68 || uint8_t(f[3]) != 0x68 || f[1] != f[2]
        || uint8_t(f[1]) + 6 != n || uint8_t(f[n - 1]) != 0x16) {
        why = QStringLiteral("not a long frame with a fixed header");
        return std::nullopt;
    }
    if (uint8_t(f[n - 2]) != mbus::frameSum(f, 4, n - 2)) {
        why = QStringLiteral("wrong checksum");
        return std::nullopt;
    }
    Meter m;
    m.primary = uint8_t(f[5]);
    for (size_t i = 0; i < 4; ++i) m.id[i] = uint8_t(f[7 + qsizetype(i)]);
    m.manufacturer = {uint8_t(f[11]), uint8_t(f[12])};
    m.version = uint8_t(f[13]);
    m.medium = uint8_t(f[14]);
    m.frame = f;
    return m;
}

std::vector<Meter> loadMeters(const QStringList& paths, QString& error)
{
    QStringList files;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (!info.isDir()) {
            files << p;
            continue;
        }
        const QDir dir(p);
        for (const QString& name : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    }
    std::vector<Meter> meters;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = path + QStringLiteral(": cannot be read");
            return {};
        }
        const QByteArray frame = QByteArray::fromHex(file.readAll().simplified().replace(' ', ""));
        QString why;
        std::optional<Meter> m = meterFromFrame(frame, why);
        if (!m) {
            error = path + QStringLiteral(": ") + why;
            return {};
        }
        meters.push_back(std::move(*m));
    }
    return meters;
}

void renumber(std::vector<Meter>& meters, int first)
{
    int a = first;
    for (Meter& m : meters) {
        m.primary = uint8_t(a++);
        m.frame[5] = char(m.primary);
        m.frame[m.frame.size() - 2] = char(mbus::frameSum(m.frame, 4, m.frame.size() - 2));
    }
}

} // namespace mbussim
