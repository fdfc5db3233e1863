#pragma once
// Starting another program and waiting for it, bounded.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace platform {

enum class StartOutcome { Finished, TimedOut, NotStarted };

struct StartResult {
    StartOutcome outcome = StartOutcome::NotStarted;
    QString error;  // why it did not start
    // TimedOut: a small watch of the program still running past the bound, destroyed when it ends.
    QPointer<QObject> running;
};

inline constexpr int kStartProgramTimeoutMs = 150000;

// Starts `program` with `arguments` (an argument list, never a shell line) and waits until it ends
// or `timeoutMs` pass; a program still running then is left running, and only `running` is kept for it.
// While it waits, the program's windows go on painting; what the user types or clicks meanwhile is
// dropped, never delivered once the wait ends, and a window the user closes through the window manager
// stays open.
StartResult Start_Program(const QString& program, const QStringList& arguments, const QString& workingFolder = {},
                          int timeoutMs = kStartProgramTimeoutMs);

// Opens a web page in the default browser; false when no browser took it.
bool openWebPage(const QString& url);

} // namespace platform
