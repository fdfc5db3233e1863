#pragma once
// The state every window shares: product, folders, open project and its file paths, options,
// message table, row clipboard. One instance, owned by the program and handed to every window.
#include "platform/ui.h"
#include "products/products.h"
#include "products/project_files.h"
#include "state/lang_strings.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace state {

inline constexpr const char* kDefaultIpAddress = "192.168.2.205";

class AppState {
public:
    AppState(int productIndex, platform::Ui& ui);

    const int ProductIndex;
    const products::ProductRow& product;
    platform::Ui& ui;

    QString Project_Name;
    QString Project_Path;  // empty: no project open
    QString Exe_Folder;
    QString Projects_Folder;
    QString Master_Folder;
    QString Language_Folder;
    QString Main_Caption;
    QString SW_Code;
    QString SW_Desc;
    QString Last_IP_Address = QString::fromLatin1(kDefaultIpAddress);
    QString Language_Name = QStringLiteral("English");
    bool Opt_Enable_Internet = false;
    bool Opt_Enable_Update = false;
    bool Opt_Jump_Field_Tables = false;
    bool Opt_Double_Click_Auto_Size = false;
    // The day the configurator started (the state is made at start-up); the GSDML file name carries it.
    QDate Start_Date = QDate::currentDate();

    products::ProjectFiles files;
    LangStrings Lang_Strings;
    QStringList Row_Clipboard;
    QStringList MIB_Read_Desc;
    QStringList MIB_Write_Desc;

    bool projectOpen() const { return !Project_Path.isEmpty(); }
    // Sets the program folders from the executable's folder.
    void setExeFolder(const QString& folder);
    // Derives the project file paths from Project_Path for the product's family.
    void Set_Files();
    // Settles the open project before its files are read and holds it for the read (see ProjectRead);
    // false, with the message shown, where a set of it cannot be completed or another program holds it:
    // the caller then reads nothing. The caller keeps it while it reads, and shows nothing meanwhile.
    products::ProjectRead settled();
};

} // namespace state
