#include "shell/settings_file.h"

#include "common/file.h"
#include "common/xml.h"
#include "state/app_state.h"

namespace shell {

namespace {
struct Flag {
    const char* key;
    bool Settings::*value;
};

// In the order they are written.
constexpr Flag kFlags[] = {
    {"enable_internet", &Settings::Opt_Enable_Internet},
    {"enable_update", &Settings::Opt_Enable_Update},
    {"enable_jump_field_tables", &Settings::Opt_Jump_Field_Tables},
    {"Double_Click_Auto_Size", &Settings::Opt_Double_Click_Auto_Size},
};

// The key's element under the group under the root; none when any of them is missing.
pugi::xml_node keyNode(pugi::xml_node root, const char* group, const char* key)
{
    return root.child(group).child(key);
}

void readText(pugi::xml_node root, const char* group, const char* key, QString& value)
{
    const pugi::xml_node node = keyNode(root, group, key);
    if (node) value = common::xmlString(node.text().get());
}

const char* flagText(bool on) { return on ? "1" : "0"; }

// Which shared value each setting is.
struct Shared {
    QString Settings::*setting;
    QString state::AppState::*state;
};
constexpr Shared kShared[] = {
    {&Settings::Project_Name, &state::AppState::Project_Name},
    {&Settings::Last_IP_Address, &state::AppState::Last_IP_Address},
    {&Settings::Language_Name, &state::AppState::Language_Name},
};
struct SharedFlag {
    bool Settings::*setting;
    bool state::AppState::*state;
};
constexpr SharedFlag kSharedFlags[] = {
    {&Settings::Opt_Enable_Internet, &state::AppState::Opt_Enable_Internet},
    {&Settings::Opt_Enable_Update, &state::AppState::Opt_Enable_Update},
    {&Settings::Opt_Jump_Field_Tables, &state::AppState::Opt_Jump_Field_Tables},
    {&Settings::Opt_Double_Click_Auto_Size, &state::AppState::Opt_Double_Click_Auto_Size},
};
} // namespace

Settings readSettings(const QString& path)
{
    Settings s;
    pugi::xml_document doc;
    if (!common::loadXmlFile(path, doc)) return s;
    // The root is the document's first node whatever its name; a leading comment or declaration has no
    // children, so every lookup under it fails and every value keeps its default.
    const pugi::xml_node root = doc.first_child();
    readText(root, "lastproj", "projectname", s.Project_Name);
    readText(root, "lastipadd", "ipaddress", s.Last_IP_Address);
    readText(root, "lastlang", "language", s.Language_Name);
    for (const Flag& f : kFlags)
        s.*f.value = std::string_view(keyNode(root, "lastinternet", f.key).text().get()) == "1";
    return s;
}

namespace {
void buildSettings(pugi::xml_document& doc, const Settings& s)
{
    pugi::xml_node root = doc.append_child("Conf_Settings");
    common::appendTextElement(root.append_child("lastproj"), "projectname", s.Project_Name);
    common::appendTextElement(root.append_child("lastipadd"), "ipaddress", s.Last_IP_Address);
    common::appendTextElement(root.append_child("lastlang"), "language", s.Language_Name);
    pugi::xml_node flags = root.append_child("lastinternet");
    for (const Flag& f : kFlags) flags.append_child(f.key).text().set(flagText(s.*f.value));
}
} // namespace

QByteArray settingsBytes(const Settings& s)
{
    pugi::xml_document doc;
    buildSettings(doc, s);
    return common::xmlBytes(doc);
}

bool writeSettings(const QString& path, const Settings& settings, QString* error)
{
    pugi::xml_document doc;
    buildSettings(doc, settings);
    return common::saveXmlFile(doc, path, error);
}

QString settingsPath(const state::AppState& state)
{
    return state.Exe_Folder + u'/' + QString::fromLatin1(kSettingsFileName);
}

void loadSettings(state::AppState& state)
{
    // Runs at start: a save killed in an earlier run may have left its temporary beside the file.
    common::clearStaleTemporaries(settingsPath(state));
    const Settings s = readSettings(settingsPath(state));
    for (const Shared& f : kShared) state.*f.state = s.*f.setting;
    for (const SharedFlag& f : kSharedFlags) state.*f.state = s.*f.setting;
}

Settings currentSettings(const state::AppState& state)
{
    Settings s;
    for (const Shared& f : kShared) s.*f.setting = state.*f.state;
    for (const SharedFlag& f : kSharedFlags) s.*f.setting = state.*f.state;
    return s;
}

} // namespace shell
