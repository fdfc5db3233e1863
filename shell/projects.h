#pragma once
// Projects: a folder under PROJECTS per project; creating, listing, opening, reopening at start-up.
#include <QString>
#include <QStringList>

namespace state {
class AppState;
}

namespace shell {

// Message-table slots of the new-project name errors.
inline constexpr int kNameInvalid = 43;        // "Error! Name project is not valid"
inline constexpr int kNameExists = 44;         // "... because directory already exists"
inline constexpr int kNameEmpty = 45;          // "Error! Name Project is not valid"
// Main window project labels.
inline constexpr int kNoProjectLine1 = 9;
inline constexpr int kNoProjectLine2 = 10;
inline constexpr int kOpenProjectLine1 = 11;

// A name that stays one folder inside PROJECTS: not ".", "..", no path separator, no control character.
bool isSafeProjectName(const QString& name);

// Creates the project folder (one level) and its bin folder, then makes it the open project.
// Returns 0, or the message slot of the error (45 empty, 43 unsafe or not creatable, 44 exists);
// on an error nothing is created and the state is unchanged.
int createProject(state::AppState& state, const QString& name);

// Folder names directly inside the projects folder, hidden ones left out, sorted by name.
QStringList existingProjects(const QString& projectsFolder);
// Index of the first entry equal to `name` after upper-casing a to z, or -1.
int searchProject(const QStringList& names, const QString& name);
// The open project's name as the part of Project_Path after the projects folder; empty when none.
QString currentProjectName(const state::AppState& state);

// Makes `name` the open project (empty: none), derives the file paths and settles its staged sets (a
// set that cannot be completed is shown as an error); the folder is not checked.
void openProject(state::AppState& state, const QString& name);
// Start-up: the remembered project reopens only when its folder exists, else no project is open.
void reopenLastProject(state::AppState& state);

// The two lines of the main window's project frame.
struct ProjectLabels {
    QString line1;
    QString line2;
};
ProjectLabels projectLabels(const state::AppState& state);

} // namespace shell
