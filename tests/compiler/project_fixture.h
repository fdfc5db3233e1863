/*
 * Gives a test a project folder on disk, an application state that points into it and a scripted
 * user interface. Opening a project creates its folder and sets the state's paths; the test then
 * writes input files there, runs a build and reads the results back from bin/. The free functions
 * wrap parameters in their XML root and read the built bytes as unsigned, little-endian numbers.
 */
#pragma once
// A temporary project folder of one product, with the files a test writes into it.
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace compiler_test {

struct ProjectFixture {
    explicit ProjectFixture(int productIndex = 3004) : state(productIndex, ui)
    {
        state.setExeFolder(dir.path() + QStringLiteral("/exe"));
        QDir().mkpath(state.Exe_Folder);
        openProject(QStringLiteral("P1"));
    }

    void openProject(const QString& name)
    {
        state.Project_Name = name;
        state.Project_Path = dir.path() + u'/' + name;
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
    }

    void write(const QString& fileName, const QByteArray& text) const
    {
        QFile f(state.Project_Path + u'/' + fileName);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file; bankExists
    // tells the two apart.
    QByteArray bank(const QString& name) const
    {
        QFile f(state.Project_Path + QStringLiteral("/bin/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool bankExists(const QString& name) const
    {
        return QFile::exists(state.Project_Path + QStringLiteral("/bin/") + name);
    }

    // Declared in this order because state is constructed with ui; destruction runs backwards, so
    // the folder is removed last.
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state;
};

// A ParGen.xml holding the given keys.
inline QByteArray parGen(const QByteArray& keys)
{
    return "<Parametri_Generali>" + keys + "</Parametri_Generali>";
}

inline uint8_t byteAt(const QByteArray& b, qsizetype i)
{
    return static_cast<uint8_t>(b.at(i));
}

// A failed ASSERT_LT leaves only this function, and the calling test goes on.
inline void expectBytes(const QByteArray& file, qsizetype off, const std::vector<uint8_t>& bytes, const char* what)
{
    qsizetype i = off;
    for (uint8_t b : bytes) {
        ASSERT_LT(i, file.size()) << what;
        EXPECT_EQ(byteAt(file, i), b) << what << " at offset " << i;
        ++i;
    }
}

inline uint32_t u32At(const QByteArray& b, qsizetype i)
{
    // Bytes 78 56 34 12 in hex give 0x12345678.
    return uint32_t(byteAt(b, i)) | uint32_t(byteAt(b, i + 1)) << 8 | uint32_t(byteAt(b, i + 2)) << 16 |
           uint32_t(byteAt(b, i + 3)) << 24;
}

inline uint32_t u16At(const QByteArray& b, qsizetype i)
{
    return uint32_t(byteAt(b, i)) | uint32_t(byteAt(b, i + 1)) << 8;
}

inline uint32_t sumOf2044(const QByteArray& b, qsizetype from = 0)
{
    uint32_t s = 0;
    for (qsizetype i = from; i < from + 2044; ++i) s += byteAt(b, i);
    return s;
}

} // namespace compiler_test
