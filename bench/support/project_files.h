#pragma once
// What the compile benchmarks share: writing a project file, and the floor of a build (the files
// parsed as the readers parse them, as many bytes written into as many files).
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <vector>

namespace bench_support {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

inline void parseFiles(std::initializer_list<QString> paths)
{
    constexpr unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
    for (const QString& path : paths) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(path.toUtf8().constData(), flags));
    }
}

inline void writeSameBytes(const QString& folder, const std::vector<qsizetype>& sizes)
{
    for (size_t i = 0; i < sizes.size(); ++i) {
        QSaveFile f(folder + "/" + QString::number(i));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(sizes[i], '\x5A'));
        f.commit();
    }
}

} // namespace bench_support
