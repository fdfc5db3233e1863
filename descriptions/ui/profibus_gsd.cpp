#include "descriptions/ui/profibus_gsd.h"

#include "descriptions/description_file.h"
#include "descriptions/gsd_writer.h"

#include <QFileInfo>

namespace descriptions {

void Create_GSD_File(state::AppState& state)
{
    GsdLengths lengths{};
    DescriptionSave save;
    // The lengths are read and checked before the user is asked for a file; the write reads nothing more.
    save.before = [&] {
        const QString& parGen = state.files.FileName_ParGen;
        if (!QFileInfo::exists(parGen)) throw DescriptionError(state.Lang_Strings[336]);
        lengths = gsdLengths(state.ProductIndex, parGen);
        if (const auto refused = gsdLengthsRefused(lengths)) throw DescriptionError(*refused);
    };
    save.dialog.folder = state.Project_Path;
    save.dialog.filter = QStringLiteral("Generic Station Description (*.gsd)|*.gsd");
    save.target = gsdFileName;
    save.overwriteQuestion = 335;
    save.writeReadsProject = false;
    save.write = [&](const QString& path) { Write_GSD_File(path, state.ProductIndex, lengths); };
    saveDescription(state, save);
}

} // namespace descriptions
