/*
 * Builds three modal-style dialogs that take a meter key, one start register, or a start address
 * for each node. In each, OK runs a check first and closes the dialog only if it passes; otherwise
 * an error text from the language strings is shown and the entry stays for correction. The caller
 * reads the result after acceptance, through `takeKey`, `StartModAdd` or `startAddresses`. Each
 * constructor ends with `Set_Lang`, which needs the widgets to exist and can be called again to
 * change the language.
 */
#include "mbus/ui/scan_dialogs.h"

#include "mbus/scan_form.h"
#include "mbus/ui/key_field.h"
#include "platform/form_behaviour.h"
#include "state/app_state.h"
#include "widgets/grid_keys.h"
#include "widgets/window_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mbus {

namespace {

// Cancel is connected here, but OK is left to the caller, whose check must run before accepting.
// The buttons have no text until `Set_Lang`. The row has no parent yet, so the caller must add it
// to a layout.
QHBoxLayout* okCancel(QDialog* d, QPushButton*& ok, QPushButton*& cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    ok = new QPushButton(d);
    cancel = new QPushButton(d);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    platform::setCancelButton(cancel);
    return row;
}

} // namespace

TFInsertKeyWireless::TFInsertKeyWireless(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FInsertKeyWireless"));
    widgets::styleWindow(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("TFInsertKeyWireless { border: 1px solid gray; }"));
    // The layout is installed on the dialog, so widgets created without a parent come to belong to
    // the dialog when added.
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    L_InsKey = new QLabel;
    E_Key = new KeyField;
    left->addWidget(L_InsKey);
    left->addWidget(E_Key);
    row->addLayout(left, 1);
    row->addLayout(okCancel(this, Btn_OK, Btn_Cancel));
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    setFixedSize(481, 47);
    Set_Lang();
}

void TFInsertKeyWireless::Set_Lang()
{
    const state::LangStrings& l = state_.Lang_Strings;
    L_InsKey->setText(l[1300]);
    Btn_OK->setText(l[1301]);
    Btn_Cancel->setText(l[1302]);
}

// Looks at the characters alone; the length is checked by `keyErrorSlot`.
bool TFInsertKeyWireless::Check_Data(QStringView key)
{
    return hexDigits(key);
}

void TFInsertKeyWireless::Btn_OKClick()
{
    // 0 means the key is good; any other value is the number of the message to show. The dialog
    // stays open with the typed key in place.
    if (const int slot = keyErrorSlot(E_Key->text())) {
        state_.ui.error(state_.Lang_Strings[slot]);
        return;
    }
    accept();
}

void TFInsertKeyWireless::showEvent(QShowEvent* event)
{
    E_Key->clear();
    QDialog::showEvent(event);
}

// Accepting and rejecting both come through here. After an accept the key must stay in the field,
// because `takeKey` has yet to read it.
void TFInsertKeyWireless::done(int r)
{
    // A key typed and then cancelled does not wait in the hidden field.
    if (r != Accepted) E_Key->clear();
    QDialog::done(r);
}

crypto::Key TFInsertKeyWireless::takeKey()
{
    // The key has to be built before the field is cleared, since `text()` is a view into the
    // field's buffer. The key can be taken once per entry: a second call finds the field empty.
    const crypto::Key key = keyOf(E_Key->text());
    E_Key->clear();
    return key;
}

TFScanModbusStart::TFScanModbusStart(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FScanModbusStart"));
    widgets::styleWindow(this);
    auto* v = new QVBoxLayout(this);
    // The title is empty for now; `Set_Lang` fills it from the language strings.
    L_SW_Code = widgets::codeTitle(this, {}, 16);
    L_SW_Desc = new QLabel;
    QFont bold = L_SW_Desc->font();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    v->addWidget(L_SW_Code);
    v->addWidget(L_SW_Desc);
    L_StartModAdd = new QLabel;
    E_StartModAdd = new QLineEdit;
    v->addWidget(L_StartModAdd);
    v->addWidget(E_StartModAdd);
    v->addLayout(okCancel(this, Btn_OK, Btn_Cancel));
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    setFixedSize(331, 162);
    Set_Lang();
}

void TFScanModbusStart::Set_Lang()
{
    widgets::setTexts(this, state_.Lang_Strings, 1400,
                    {{L_SW_Code, 1401}, {L_SW_Desc, 1402}, {L_StartModAdd, 1403}, {Btn_OK, 1404}, {Btn_Cancel, 1405}});
    // Must follow `setTexts`, which writes the caption as stored: "A && B" is then shown as "A &
    // B".
    L_SW_Code->setText(labelText(L_SW_Code->text()));
}

void TFScanModbusStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each showing, so a dialog moved by the user comes back to the centre.
    platform::centreOnScreen(this);
}

// `StartModAdd` changes only when the entry passes, so after a refusal or a cancel it still holds
// the earlier value, 1 at first. "0" and "65536" are both refused.
void TFScanModbusStart::Btn_OKClick()
{
    const auto r = startRegister(E_StartModAdd->text());
    if (!r) {
        state_.ui.error(state_.Lang_Strings[1406]);
        return;
    }
    StartModAdd = *r;
    accept();
}

TFModbusStartAdd_SD::TFModbusStartAdd_SD(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FModbusStartAdd_SD"));
    widgets::styleWindow(this);
    auto* v = new QVBoxLayout(this);
    // This title is the device's `SW_Code` as it stands at construction; `Set_Lang` does not touch
    // it.
    L_SW_Code = widgets::codeTitle(this, state.SW_Code, 16);
    L_SW_Desc = new QLabel;
    v->addWidget(L_SW_Code);
    v->addWidget(L_SW_Desc);
    auto* boxes = new QHBoxLayout;
    CB_En_NodeState = new QCheckBox;
    CB_En_IndNum = new QCheckBox;
    boxes->addWidget(CB_En_NodeState);
    boxes->addWidget(CB_En_IndNum);
    v->addLayout(boxes);
    // The grid starts without rows. Whoever opens the dialog adds one for each node, with the
    // start address in column 1.
    sga = new widgets::KeyedGrid<QTableWidget>(0, 2);
    sga->verticalHeader()->hide();
    sga->verticalHeader()->setDefaultSectionSize(21);
    sga->setColumnWidth(0, 200);
    sga->setColumnWidth(1, 200);
    v->addWidget(sga, 1);
    v->addLayout(okCancel(this, Btn_OK, Btn_Cancel));
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    setFixedSize(511, 336);
    Set_Lang();
}

void TFModbusStartAdd_SD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::centreOnScreen(this);
}

void TFModbusStartAdd_SD::Set_Lang()
{
    const state::LangStrings& l = state_.Lang_Strings;
    widgets::setTexts(this, l, 1500,
                    {{L_SW_Desc, 1501}, {CB_En_NodeState, 1502}, {CB_En_IndNum, 1503}, {Btn_OK, 1506}, {Btn_Cancel, 1507}});
    // The column headings belong to the grid and are not widgets of their own, so they are set
    // apart from the other texts.
    sga->setHorizontalHeaderLabels({l[1504], l[1505]});
}

QStringList TFModbusStartAdd_SD::startAddresses() const
{
    QStringList out;
    for (int r = 0; r < sga->rowCount(); ++r) {
        const QTableWidgetItem* cell = sga->item(r, 1);
        // A cell that was never filled has no item; it counts as empty text rather than being
        // skipped, so that list positions match grid rows and the error names the right one.
        out << (cell ? cell->text() : QString());
    }
    return out;
}

// Reports the first bad row alone. For row 3 the message is text 1508, then "3", then the text for
// an empty or an out-of-range address.
bool TFModbusStartAdd_SD::Check_Data()
{
    const auto bad = startAddressError(startAddresses());
    if (!bad) return true;
    const state::LangStrings& l = state_.Lang_Strings;
    state_.ui.error(l[1508] + QString::number(bad->row) + l[bad->slot]);
    return false;
}

void TFModbusStartAdd_SD::Btn_OKClick()
{
    // The check covers the addresses; the two boxes are left for the caller to read.
    if (Check_Data()) accept();
}

} // namespace mbus
