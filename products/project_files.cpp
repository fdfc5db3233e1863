#include "products/project_files.h"

#include "common/file.h"

namespace shell {

QString binFolder(const QString& projectPath)
{
    return projectPath + QStringLiteral("/bin");
}

void settleProject(const QString& projectPath)
{
    if (projectPath.isEmpty()) return;
    common::settleFilesInPlace(projectPath);
    common::settleFilesInPlace(binFolder(projectPath));
}

void settleProjectFolder(const QString& projectPath)
{
    if (!projectPath.isEmpty()) common::settleFilesInPlace(projectPath);
}

} // namespace shell
