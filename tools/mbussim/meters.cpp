/*
 * Loads meters from hex files, checks the shape and checksum of their frames, and picks the
 * telegram each request gets. loadMeters hands the bytes of each file to meterFromFrames, which
 * keeps the frames whole in a Meter. telegramFor then steps through them, and renumber edits them
 * in place.
 */
#include "tools/mbussim/meters.h"

#include "mbus/link_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mbussim {

namespace {
constexpr qsizetype kHeaderEnd = 19;  // 68 L L 68 C A CI and the 12-byte fixed header
} // namespace

QByteArray Meter::telegramFor(uint8_t c)
{
    const bool fcv = (c & 0x10) != 0;
    const int fcb = (c >> 5) & 1;
    // The count stays put only for a repeated valid bit. After a reset, C fields 7B, 7B, 5B get
    // the first telegram twice, then the second.
    if (!(fcv && fcb == fcb_ && sent_ > 0)) ++sent_;
    // -1 equals neither bit value, so the request after one without a valid bit moves on too.
    fcb_ = fcv ? fcb : -1;
    return telegrams[(sent_ - 1) % telegrams.size()];
}

std::optional<Meter> meterFromFrames(const QByteArray& bytes, QString& why)
{
    Meter m;
    for (qsizetype at = 0; at < bytes.size();) {
        // L leaves out six bytes of the frame: L = 15 means 21 bytes, the shortest accepted here.
        // mid() stops at the end of the data, so a cut frame fails the length test below.
        const QByteArray f = bytes.mid(at, bytes.size() - at >= 2 ? uint8_t(bytes[at + 1]) + 6 : 0);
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
        m.telegrams.push_back(f);
        at += n;
    }
    if (m.telegrams.empty()) {
        why = QStringLiteral("not a long frame with a fixed header");
        return std::nullopt;
    }
    const QByteArray& f = m.telegrams.front();
    m.primary = uint8_t(f[5]);
    for (size_t i = 0; i < 4; ++i) m.id[i] = uint8_t(f[7 + qsizetype(i)]);
    m.manufacturer = {uint8_t(f[11]), uint8_t(f[12])};
    m.version = uint8_t(f[13]);
    m.medium = uint8_t(f[14]);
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
        // All white space goes, so line breaks may fall anywhere in the hex text.
        const QByteArray frames = QByteArray::fromHex(file.readAll().simplified().replace(' ', ""));
        QString why;
        std::optional<Meter> m = meterFromFrames(frames, why);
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
        for (QByteArray& f : m.telegrams) {
            f[5] = char(m.primary);
            // The address byte lies inside the summed range, so the checksum must follow it.
            f[f.size() - 2] = char(mbus::frameSum(f, 4, f.size() - 2));
        }
    }
}

} // namespace mbussim
