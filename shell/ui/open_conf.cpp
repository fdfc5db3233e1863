/*
 * Rereads the project folders at each showing, selects the open project's row and mirrors the
 * selected row in Name_Conf, which stays readable after the dialog has closed.
 */
#include "shell/ui/open_conf.h"

#include "shell/projects.h"
#include "state/app_state.h"

#include <QListWidget>
#include <QPushButton>

namespace shell {

TFOpenConf::TFOpenConf(state::AppState& state, QWidget* parent)
    : ProjectDialog(state, "FOpenConf", products::titlePointSize(state.ProductIndex), QSize(377, 351), parent)
{
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(16, 96, 345, 204);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    Set_Lang();
}

void TFOpenConf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFOpenConf::FormShow()
{
    Load_Existing_Configuration();
    const int found = Search_Open_Conf(currentProjectName(state_));
    // Nothing found: the first entry; an empty list keeps the name chosen before.
    const int row = found >= 0 ? found : (SL.isEmpty() ? -1 : 0);
    if (row < 0) return;
    ListBox1->setCurrentRow(row);
    // Set here as well because Qt emits currentRowChanged only when the current row really
    // changes.
    Name_Conf = SL[row];
}

void TFOpenConf::ListBox1Click(int row)
{
    // Qt reports row -1 when no item is current; the range check then leaves the earlier choice in
    // Name_Conf.
    if (row >= 0 && row < SL.size()) Name_Conf = SL[row];
}

void TFOpenConf::Load_Existing_Configuration()
{
    SL = existingProjects(state_.Projects_Folder);
    const QSignalBlocker quiet(ListBox1);  // emptying the list chooses nothing
    ListBox1->clear();
    ListBox1->addItems(SL);
}

int TFOpenConf::Search_Open_Conf(const QString& name) const
{
    return searchProject(SL, name);
}

void TFOpenConf::Set_Lang()
{
    setTextsFrom(46);
}

} // namespace shell
