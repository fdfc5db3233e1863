#include "products/project_files.h"

#include "common/file.h"

namespace products {

QString binFolder(const QString& projectPath)
{
    return projectPath + QStringLiteral("/bin");
}

ProjectRead settleProject(const QString& projectPath)
{
    ProjectRead read = settleProjectFolder(projectPath);
    if (read && !projectPath.isEmpty()) read.why = common::settleFilesInPlace(binFolder(projectPath), &read.bin);
    // A reader that is told why holds nothing while it shows that.
    if (read.why) read.done();
    return read;
}

ProjectRead settleProjectFolder(const QString& projectPath)
{
    ProjectRead read;
    if (!projectPath.isEmpty()) read.why = common::settleFilesInPlace(projectPath, &read.folder);
    return read;
}

} // namespace products
