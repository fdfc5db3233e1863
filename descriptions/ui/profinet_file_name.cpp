#include "descriptions/ui/profinet_file_name.h"

#include "descriptions/gsdml_file_name.h"
#include "descriptions/profinet_xml.h"
#include "platform/form_behaviour.h"
#include "products/products.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstring>

namespace descriptions {

namespace {
// The longer A-series prefixes (model code 9-Knnn) push the user part and the suffix 10 pixels to the right.
bool widePrefix(int productIndex)
{
    const products::ProductRow* row = products::findProduct(productIndex);
    return row && !products::isSnmpAgent(productIndex) && !products::isOem(productIndex) && std::strchr(row->Device_Code, '-');
}

constexpr int kMargin = 16;
constexpr int kGap = 8;  // between a fixed part and the edit beside it
} // namespace

TFProfinetFileName::TFProfinetFileName(state::AppState& state_, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      state(state_)
{
    P_Title = new QFrame(this);
    L_SW_Code = new QLabel(P_Title);
    L_SW_Desc = new QLabel(P_Title);
    L_Select_Name = new QLabel(this);
    L_FixPart_1 = new QLabel(this);
    L_UsedPart = new QLabel(this);
    L_FixPart_2 = new QLabel(this);
    L_XML_Fix1 = new QLabel(this);
    E_XML_User = new QLineEdit(this);
    L_XML_Fix2 = new QLabel(this);
    P_Button = new QFrame(this);
    Btn_OK = new QPushButton(P_Button);
    Btn_Cancel = new QPushButton(P_Button);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { platform::guarded(state.ui, [this] { Btn_OK_Click(); }); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    FormCreate();
}

void TFProfinetFileName::FormCreate()
{
    // The date is the day the configurator started, however much later the window is made.
    L_XML_Fix1->setText(gsdmlFilePrefix(state.ProductIndex));
    L_XML_Fix2->setText(gsdmlDateSuffix(state.Start_Date));
    L_XML_Fix1->adjustSize();
    L_XML_Fix2->adjustSize();

    // The design places, where the fixed parts fit in them at the window's font; a wider prefix moves
    // the user part and the suffix to its right, and the window widens for the suffix, so that both
    // fixed parts show whole.
    const bool wide = widePrefix(state.ProductIndex);
    const int userLeft = std::max(wide ? 189 : 179, kMargin + L_XML_Fix1->width() + kGap);
    const int suffixLeft = userLeft + 268;
    const int width = std::max(wide ? 550 : 540, suffixLeft + L_XML_Fix2->width() + kMargin);
    setFixedSize(width, 205);

    P_Title->setGeometry(0, 0, width, 69);
    QFont codeFont = L_SW_Code->font();
    codeFont.setPointSize(20);
    L_SW_Code->setFont(codeFont);
    L_SW_Code->setStyleSheet(QStringLiteral("color: grey"));
    L_SW_Code->setGeometry(kMargin, 4, width - 2 * kMargin, 36);
    L_SW_Code->setText(state.SW_Code);
    QFont descFont = L_SW_Desc->font();
    descFont.setBold(true);
    L_SW_Desc->setFont(descFont);
    L_SW_Desc->setStyleSheet(QStringLiteral("color: grey"));
    L_SW_Desc->setGeometry(kMargin, 44, width - 2 * kMargin, 20);

    L_Select_Name->move(kMargin, 70);
    L_FixPart_1->move(kMargin, 107);
    L_UsedPart->move(userLeft, 107);
    L_FixPart_2->move(suffixLeft, 107);
    L_XML_Fix1->move(kMargin, 126);
    E_XML_User->setGeometry(userLeft, 123, suffixLeft - userLeft - 1, E_XML_User->sizeHint().height());
    L_XML_Fix2->move(suffixLeft, 126);

    P_Button->setGeometry(0, 205 - 40, width, 40);
    Btn_OK->setGeometry(16, 6, 110, 28);
    Btn_Cancel->setGeometry(134, 6, 110, 28);
    Set_Lang();
}

void TFProfinetFileName::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::centreOnScreen(this);
}

void TFProfinetFileName::Btn_OK_Click()
{
    const QString user = E_XML_User->text();
    // Refused only where no file name can hold it.
    if (!gsdmlUserPartAllowed(user)) {
        state.ui.error(gsdmlFileNameRefused());
        return;
    }
    Name_File_XML = composeGsdmlFileName(L_XML_Fix1->text(), user, L_XML_Fix2->text());
    accept();
}

void TFProfinetFileName::Set_Lang()
{
    const state::LangStrings& t = state.Lang_Strings;
    setWindowTitle(t[188]);
    L_SW_Desc->setText(t[189]);
    L_Select_Name->setText(t[190]);
    L_FixPart_1->setText(t[191]);
    L_UsedPart->setText(t[192]);
    L_FixPart_2->setText(t[193]);
    Btn_OK->setText(t[194]);
    Btn_Cancel->setText(t[195]);
    for (QLabel* l : {L_Select_Name, L_FixPart_1, L_UsedPart, L_FixPart_2}) l->adjustSize();
}

TFProfinetFileName& FProfinetFileName(state::AppState& state)
{
    static QPointer<TFProfinetFileName> instance;
    if (instance && &instance->state != &state) delete instance.data();
    if (!instance) {
        instance = new TFProfinetFileName(state);
        // Gone before the application object, which a widget must not outlive.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance.data(), [] { delete instance.data(); });
    }
    return *instance;
}

void PROFINET_XML(state::AppState& state, TFProfinetFileName& dialog)
{
    if (dialog.exec() == QDialog::Accepted) Save_PROFINET_XML(state, dialog.Name_File_XML);
}

void PROFINET_XML(state::AppState& state)
{
    PROFINET_XML(state, FProfinetFileName(state));
}

} // namespace descriptions
