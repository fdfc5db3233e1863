#pragma once
// A project folder, a scripted UI and the shared state, for the editor tests.
#include "common/file.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace editors_testing {

struct Project {
    explicit Project(int productIndex = 3004) : state(productIndex, ui)
    {
        state.Project_Path = dir.path();
        state.Set_Files();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    void write(const QString& path, const QByteArray& text) const { ASSERT_TRUE(common::writeFileAtomic(path, text)); }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state;
};

} // namespace editors_testing
