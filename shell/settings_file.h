#pragma once
// Mekanor.xml beside the executable: last project, last device address, language and four options.
#include <QString>

namespace state {
class AppState;
}

namespace shell {

struct Settings {
    QString Project_Name;
    QString Last_IP_Address = QStringLiteral("192.168.2.205");
    QString Language_Name = QStringLiteral("English");
    bool Opt_Enable_Internet = false;
    bool Opt_Enable_Update = false;
    bool Opt_Jump_Field_Tables = false;
    bool Opt_Double_Click_Auto_Size = false;
};

inline constexpr const char* kSettingsFileName = "Mekanor.xml";

// Each value on its own: a missing file, group or key (or a file that is not XML) gives that value's default.
Settings readSettings(const QString& path);
// The whole file as written: Conf_Settings and its four groups, no declaration, no comment.
QByteArray settingsBytes(const Settings& settings);
// Replaces the file whole; on failure (a text XML cannot hold too) the old file stays and `error` says why.
bool writeSettings(const QString& path, const Settings& settings, QString* error = nullptr);

QString settingsPath(const state::AppState& state);
// Reads the settings file into the shared state (Project_Path is left to the caller), first clearing what
// saves of it killed in an earlier run left beside it.
void loadSettings(state::AppState& state);
Settings currentSettings(const state::AppState& state);

} // namespace shell
