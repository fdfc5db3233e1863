/*
 * Hands the typed name to createProject and closes with acceptance only when that returns zero.
 * Any other result is the slot of a message in the language table, which is shown while the dialog
 * stays open with the name as typed.
 */
#include "shell/ui/new_project.h"

#include "shell/projects.h"
#include "state/app_state.h"

#include <QLineEdit>
#include <QPushButton>

namespace shell {

TFNew_Project::TFNew_Project(state::AppState& state, QWidget* parent)
    : ProjectDialog(state, "FNew_Project", 24, QSize(331, 162), parent)
{
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 96, 299, 22);
    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    // Enter in the name does what OK does.
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);
    Set_Lang();
}

void TFNew_Project::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFNew_Project::FormShow()
{
    // The same dialog object serves later showings, so the previous name would otherwise still be
    // there.
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick()
{
    const int error = createProject(state_, E_New_Proj->text());
    if (error) {
        state_.ui.error(state_.Lang_Strings[error]);
        return;
    }
    accept();
}

void TFNew_Project::Set_Lang()
{
    setTextsFrom(38);
}

} // namespace shell
