#include "shell/projects.h"

#include "common/text.h"
#include "state/app_state.h"

#include <QDir>
#include <QFileInfo>
#include <tuple>

namespace shell {

bool isSafeProjectName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
    return true;
}

int createProject(state::AppState& state, const QString& name)
{
    if (name.isEmpty()) return kNameEmpty;
    if (!isSafeProjectName(name)) return kNameInvalid;
    const QString path = state.Projects_Folder + u'/' + name;
    if (QFileInfo(path).isDir()) return kNameExists;
    if (!QDir().mkdir(path)) return kNameInvalid;
    // A missing bin folder shows later, when the compiler cannot write its images.
    QDir().mkpath(path + QStringLiteral("/bin"));
    state.Project_Name = name;
    state.Project_Path = path;
    state.Set_Files();
    return 0;
}

QStringList existingProjects(const QString& projectsFolder)
{
    return QDir(projectsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

int searchProject(const QStringList& names, const QString& name)
{
    const QString key = common::upperAZ(name);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (common::upperAZ(names[i]) == key) return int(i);
    return -1;
}

QString currentProjectName(const state::AppState& state)
{
    const QString prefix = state.Projects_Folder + u'/';
    return state.Project_Path.startsWith(prefix) ? state.Project_Path.mid(prefix.size()) : QString();
}

void openProject(state::AppState& state, const QString& name)
{
    state.Project_Name = name;
    state.Project_Path = name.isEmpty() ? QString() : state.Projects_Folder + u'/' + name;
    state.Set_Files();
    // A save or build a kill cut short is finished (or dropped) before anything reads the project. One
    // that cannot be completed is told now; each reader settles again and reads nothing until it is.
    std::ignore = state.settled();
}

void reopenLastProject(state::AppState& state)
{
    // The name comes from the settings file: one that would leave PROJECTS opens nothing.
    const QString& name = state.Project_Name;
    const bool found = isSafeProjectName(name) && QFileInfo(state.Projects_Folder + u'/' + name).isDir();
    openProject(state, found ? name : QString());
}

ProjectLabels projectLabels(const state::AppState& state)
{
    const state::LangStrings& t = state.Lang_Strings;
    if (state.Project_Name.isEmpty()) return {t[kNoProjectLine1], t[kNoProjectLine2]};
    return {t[kOpenProjectLine1], state.Project_Name};
}

} // namespace shell
