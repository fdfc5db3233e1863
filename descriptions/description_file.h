#pragma once
// What every description writer shares: the fault that stops it, the write of its file and its step
// (settle, ask for the file, settle again, write).
#include "platform/ui.h"
#include "state/app_state.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace descriptions {

// A fault that stops a description file: its text is what the error box shows.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DescriptionError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Replaces `path` whole with `bytes`. Throws DescriptionError with the file layer's message; an old file
// then stays as it was.
void writeDescriptionFile(const QString& path, const QByteArray& bytes);

// One writer's step, as its step handler fills it in.
struct DescriptionSave {
    platform::FileDialogRequest dialog;
    // Before the dialog, under the first settle's hold: what must hold before the user is asked (a read
    // of the project, a check of a name); a DescriptionError ends the step.
    std::function<void()> before;
    // The file written for the name chosen in the dialog; unset: that name.
    std::function<QString(const QString& chosen)> target;
    // The message slot asked before an existing file is replaced; none: it is replaced without a question.
    std::optional<int> overwriteQuestion;
    // `write` reads the project: it is then settled again after the dialog and held for that read.
    bool writeReadsProject = true;
    // Writes the file at the path; throws DescriptionError.
    std::function<void(const QString& path)> write;
};

// Settles the project (a message ends the step), runs `before`, drops the hold, shows the save dialog
// (Cancel ends), asks before replacing a file (No ends), settles again where `write` reads the project,
// and writes. Every fault shows in the error box once the hold is dropped, and writes nothing.
void saveDescription(state::AppState& state, const DescriptionSave& save);

} // namespace descriptions
