#include "products/project_files.h"

#include "common/file.h"

namespace shell {

QString binFolder(const QString& projectPath)
{
    return projectPath + QStringLiteral("/bin");
}

common::FolderNames settleProject(const QString& projectPath, std::chrono::nanoseconds quiet)
{
    if (projectPath.isEmpty()) return {};
    common::FolderNames names = common::settleFilesInPlace(projectPath, quiet);
    // A bin folder made since the names were read would have changed the folder and them.
    const QString bin = binFolder(projectPath);
    if (names.mayHold(bin)) common::settleFilesInPlace(bin, quiet);
    return names;
}

} // namespace shell
