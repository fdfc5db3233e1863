#pragma once
// The Open Configuration dialog: the folders under PROJECTS, the open one preselected.
#include "shell/ui/project_dialog.h"

#include <QStringList>

class QListWidget;

namespace shell {

class TFOpenConf : public ProjectDialog {
    Q_OBJECT
public:
    TFOpenConf(state::AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void ListBox1Click(int row);
    void Load_Existing_Configuration();
    int Search_Open_Conf(const QString& name) const;
    void Set_Lang();

    QStringList SL;     // the project names found at the last showing
    QString Name_Conf;  // the chosen project; kept between showings

    QListWidget* ListBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace shell
