#include "descriptions/ui/profibus_gsd.h"

#include "common/file.h"
#include "descriptions/gsd_writer.h"

#include <QFileInfo>

namespace descriptions {

void Create_GSD_File(state::AppState& state)
{
    platform::guarded(state.ui, [&] {
        products::ProjectRead read = state.settled();
        if (!read) return;
        const QString& parGen = state.files.FileName_ParGen;
        if (!QFileInfo::exists(parGen)) {
            read.done();
            state.ui.error(state.Lang_Strings[336]);
            return;
        }
        const GsdLengths lengths = gsdLengths(state.ProductIndex, parGen);
        read.done();
        if (const auto refused = gsdLengthsRefused(lengths)) {
            state.ui.error(*refused);
            return;
        }
        platform::FileDialogRequest request;
        request.folder = state.Project_Path;
        request.filter = QStringLiteral("Generic Station Description (*.gsd)|*.gsd");
        const QString chosen = state.ui.saveFile(request);
        if (chosen.isEmpty()) return;
        const QString path = gsdFileName(chosen);
        if (QFileInfo::exists(path) && !state.ui.yesNo(state.Lang_Strings[335])) return;
        QString error;
        if (!common::writeFileAtomic(path, gsdDocument(state.ProductIndex, lengths, GsdMaker::build()), &error))
            state.ui.error(error);
    });
}

} // namespace descriptions
