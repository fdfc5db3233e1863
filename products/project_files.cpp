#include "products/project_files.h"

#include "common/file.h"

namespace shell {

QString binFolder(const QString& projectPath)
{
    return projectPath + QStringLiteral("/bin");
}

std::optional<QString> settleProject(const QString& projectPath)
{
    if (std::optional<QString> why = settleProjectFolder(projectPath)) return why;
    return projectPath.isEmpty() ? std::nullopt : common::settleFilesInPlace(binFolder(projectPath));
}

std::optional<QString> settleProjectFolder(const QString& projectPath)
{
    return projectPath.isEmpty() ? std::nullopt : common::settleFilesInPlace(projectPath);
}

} // namespace shell
