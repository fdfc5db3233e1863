#include "descriptions/profinet_xml.h"

#include "descriptions/description_file.h"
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
    DescriptionSave save;
    // The name is joined to a folder below, so it must not name a folder of its own.
    save.before = [&] {
        if (!gsdmlFileNameAllowed(Name_File_XML)) throw DescriptionError(gsdmlFileNameRefused());
    };
    save.dialog.folder = state.Project_Path;
    save.dialog.fileName = Name_File_XML;
    // One filter whose pattern is the name itself: the list shows only a file of exactly that name.
    save.dialog.filter = QStringLiteral("PROFINET XML (*.xml)|") + Name_File_XML;
    // Only the folder is taken from the dialog; the file always gets the composed name.
    save.target = [&](const QString& chosen) { return QFileInfo(chosen).absolutePath() + u'/' + Name_File_XML; };
    save.overwriteQuestion = 196;
    save.write = [&](const QString& path) { writeGsdml(state.ProductIndex, state.files, path); };
    saveDescription(state, save);
}

} // namespace descriptions
