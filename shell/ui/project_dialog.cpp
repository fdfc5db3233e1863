/*
 * Builds the frame around an input that the derived dialog adds itself. Texts are not set here:
 * the derived constructor calls setTextsFrom once its own controls exist.
 */
#include "shell/ui/project_dialog.h"

#include "platform/form_behaviour.h"
#include "state/app_state.h"
#include "widgets/window_style.h"

#include <QLabel>
#include <QPushButton>

namespace shell {

ProjectDialog::ProjectDialog(state::AppState& state, const char* name, int codePointSize, QSize client, QWidget* parent)
    : QDialog(parent), state_(state)
{
    setObjectName(QString::fromLatin1(name));
    widgets::styleWindow(this);
    L_SW_Code = widgets::codeTitle(this, state_.SW_Code, codePointSize);
    L_SW_Desc = widgets::placeLabel(this, "L_SW_Desc", 16, 50);
    Label1 = widgets::placeLabel(this, "Label1", 16, 78);
    // Buttons are placed from the client size, so both dialogs keep the same margins. With 331 by
    // 162, OK spans 121 to 211 and Cancel 225 to 315, at top 126.
    const int buttonTop = client.height() - 36;
    Btn_OK = widgets::placeButton(this, "Btn_OK", client.width() - 210, buttonTop, 90, 28);
    Btn_Cancel = widgets::placeButton(this, "Btn_Cancel", client.width() - 106, buttonTop, 90, 28);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    setFixedSize(client);
}

void ProjectDialog::setTextsFrom(int firstSlot)
{
    // Slot order is fixed: 38 gives description 39, caption 40, OK 41 and Cancel 42.
    widgets::setTexts(this, state_.Lang_Strings, firstSlot,
             {{L_SW_Desc, firstSlot + 1}, {Label1, firstSlot + 2}, {Btn_OK, firstSlot + 3}, {Btn_Cancel, firstSlot + 4}});
}

} // namespace shell
