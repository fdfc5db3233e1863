#pragma once
// What the compile benchmarks share: writing a project file, and the floor of a build (the files
// parsed as the readers parse them, as many bytes written into as many files, replaced as one set
// as every build must write its bank files).
#include "common/file.h"

#include <QFile>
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
    std::vector<common::NamedBytes> files;
    for (size_t i = 0; i < sizes.size(); ++i) files.push_back({QString::number(i), QByteArray(sizes[i], '\x5A')});
    common::replaceFileSet(folder, files);
}

} // namespace bench_support
