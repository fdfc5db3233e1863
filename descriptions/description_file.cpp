#include "descriptions/description_file.h"

#include "common/file.h"

#include <QFileInfo>

namespace descriptions {

void writeDescriptionFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!common::writeFileAtomic(path, bytes, &error)) throw DescriptionError(error);
}

void saveDescription(state::AppState& state, const DescriptionSave& save)
{
    // A fault unwinds the hold before the guard shows it.
    platform::guarded(state.ui, [&] {
        {
            const products::ProjectRead read = state.settled();
            if (!read) return;
            if (save.before) save.before();
        }
        const QString chosen = state.ui.saveFile(save.dialog);
        if (chosen.isEmpty()) return;
        const QString path = save.target ? save.target(chosen) : chosen;
        if (save.overwriteQuestion && QFileInfo::exists(path) && !state.ui.yesNo(state.Lang_Strings[*save.overwriteQuestion]))
            return;
        if (!save.writeReadsProject) {
            save.write(path);
            return;
        }
        // The project is read after the dialog: settled again and held for that read.
        const products::ProjectRead read = state.settled();
        if (read) save.write(path);
    });
}

} // namespace descriptions
