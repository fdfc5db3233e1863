#include "descriptions/profinet_xml.h"

#include "descriptions/gsdml_file_name.h"
#include "descriptions/gsdml_writer.h"

#include <QFileInfo>

namespace descriptions {

QString gsdmlFileNameRefused()
{
    return QStringLiteral("Error! The file name must not contain \"/\"");
}

void Save_PROFINET_XML(state::AppState& state, const QString& Name_File_XML)
{
    platform::guarded(state.ui, [&] {
        if (!state.settled()) return;
        // The name is joined to a folder below, so it must not name a folder of its own.
        if (!gsdmlFileNameAllowed(Name_File_XML)) {
            state.ui.error(gsdmlFileNameRefused());
            return;
        }
        platform::FileDialogRequest request;
        request.folder = state.Project_Path;
        request.fileName = Name_File_XML;
        // One filter whose pattern is the name itself: the list shows only a file of exactly that name.
        request.filter = QStringLiteral("PROFINET XML (*.xml)|") + Name_File_XML;
        const QString chosen = state.ui.saveFile(request);
        if (chosen.isEmpty()) return;

        // Only the folder is taken from the dialog; the file always gets the composed name.
        const QString path = QFileInfo(chosen).absolutePath() + u'/' + Name_File_XML;
        if (QFileInfo::exists(path) && !state.ui.yesNo(state.Lang_Strings[196])) return;
        // The project is read after the dialog: settled again and held for that read.
        const products::ProjectRead read = state.settled();
        if (read) writeGsdml(state.ProductIndex, state.files, path);
    });
}

} // namespace descriptions
