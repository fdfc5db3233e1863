#include "shell/ui/project_dialog.h"

#include "platform/form_behaviour.h"
#include "state/app_state.h"
#include "widgets/window_style.h"

#include <QLabel>
#include <QPushButton>

namespace shell {

ProjectDialog::ProjectDialog(AppState& state, const char* name, int codePointSize, QSize client, QWidget* parent)
    : QDialog(parent), state_(state)
{
    setObjectName(QString::fromLatin1(name));
    styleWindow(this);
    L_SW_Code = codeTitle(this, state_.SW_Code, codePointSize);
    L_SW_Desc = placeLabel(this, "L_SW_Desc", 16, 50);
    Label1 = placeLabel(this, "Label1", 16, 78);
    const int buttonTop = client.height() - 36;
    Btn_OK = placeButton(this, "Btn_OK", client.width() - 210, buttonTop, 90, 28);
    Btn_Cancel = placeButton(this, "Btn_Cancel", client.width() - 106, buttonTop, 90, 28);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    setFixedSize(client);
}

void ProjectDialog::setTextsFrom(int firstSlot)
{
    setTexts(this, state_.Lang_Strings, firstSlot,
             {{L_SW_Desc, firstSlot + 1}, {Label1, firstSlot + 2}, {Btn_OK, firstSlot + 3}, {Btn_Cancel, firstSlot + 4}});
}

} // namespace shell
