/*
 * Edits the eight byte fields of one CAN frame at a time, in a modal window that serves both
 * directions. The constructor builds the widgets and sets their texts; a show then loads the map,
 * lists its frames and fills the fields from frame 0. A field is stored in the map when it loses
 * the focus, so the map keeps the edits while the user moves between frames. OK runs the
 * subclass's check and then saves the map, and closes the window if both succeed. The index shown_
 * ties the fields to a frame, and nothing is stored while it is -1.
 */
#include "editors/ui/can/tf_info.h"

#include "editors/ui/editor_dialog.h"
#include "platform/form_behaviour.h"
#include "products/products.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace editors::can {

namespace {
constexpr int kClientWidth = 687;
constexpr int kClientHeight = 508;
} // namespace

InfoDialog::InfoDialog(state::AppState& state, MapDirection direction, const char* name, QWidget* parent)
    : QDialog(parent), state_(state), map_(state, direction)
{
    setObjectName(QString::fromLatin1(name));
    setModal(true);
    auto* main = new QVBoxLayout(this);

    const TitlePanel title = addTitlePanel(this, main, state.SW_Code);
    P_Title = title.panel;
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    auto* body = new QGridLayout;
    ST_Title_Cob = new QLabel(this);
    ST_Title_Bytes = new QLabel(this);
    ListBox1 = new QListWidget(this);
    body->addWidget(ST_Title_Cob, 0, 0);
    body->addWidget(ST_Title_Bytes, 0, 1);
    body->addWidget(ListBox1, 1, 0);
    auto* panels = new QVBoxLayout;
    // Index k here is field k + 1 of the map, whose calls count the fields from 1.
    for (size_t k = 0; k < Panel.size(); ++k) {
        Panel[k] = new QWidget(this);
        auto* row = new QHBoxLayout(Panel[k]);
        Before[k] = new QLabel(Panel[k]);
        Edit[k] = new QLineEdit(QStringLiteral("none"), Panel[k]);
        // The dialog watches the field so that eventFilter can store its text when the focus
        // leaves it.
        Edit[k]->installEventFilter(this);
        After[k] = new QLabel(Panel[k]);
        Mark[k] = new QLabel(Panel[k]);
        for (QWidget* w : {static_cast<QWidget*>(Before[k]), static_cast<QWidget*>(Edit[k]), static_cast<QWidget*>(After[k]),
                           static_cast<QWidget*>(Mark[k])})
            row->addWidget(w);
        panels->addWidget(Panel[k]);
    }
    body->addLayout(panels, 1, 1);
    main->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Btn_OK = new QPushButton(this);
    Btn_Cancel = new QPushButton(this);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    main->addLayout(buttons);

    // The row change is used rather than a click, so moving through the list with the keyboard
    // shows the frame too.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(Btn_OK, &QPushButton::clicked, this, &InfoDialog::bitbtn1Click);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    FormCreate();
}

void InfoDialog::FormCreate()
{
    resize(kClientWidth, kClientHeight);
    Set_Lang();
}

void InfoDialog::Set_Lang()
{
    const state::LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t[map_.slot(337)]);
    L_SW_Desc->setText(t[map_.slot(338)]);
    Btn_OK->setText(t[map_.slot(339)]);
    Btn_Cancel->setText(t[map_.slot(340)]);
    ST_Title_Cob->setText(t[map_.slot(341)]);
    ST_Title_Bytes->setText(t[map_.slot(342)]);
    // The agents map their bytes into the SNMP tables.
    const bool agent = products::isSnmpAgent(state_.ProductIndex);
    // An SNMP agent takes slot 878 (receive) or 879 (send) directly; other products go through the
    // map's own slot numbering.
    const int after = agent ? (map_.direction() == MapDirection::Receive ? 878 : 879) : map_.slot(351);
    for (size_t k = 0; k < Panel.size(); ++k) {
        // The eight fields take slots 343 to 350 in turn, each translated by the map for its
        // direction.
        Before[k]->setText(t[map_.slot(343 + int(k))]);
        After[k]->setText(t[after]);
        Mark[k]->setText(t[map_.slot(352)]);
    }
}

void InfoDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Loading again then would run in the middle of an edit.
    if (!event->spontaneous()) FormShow();
}

void InfoDialog::FormShow()
{
    platform::guarded(state_.ui, [this] {
        // Until a frame is shown, a field that loses the focus must not be stored: EditExit
        // returns early on -1.
        shown_ = -1;
        const std::optional<QString> error = map_.load();
        if (map_.unsettled()) platform::rejectWhenShown(this);
        // Keeps clear, addItems and setCurrentRow from running ListBox1Click. The first frame is
        // therefore shown by the explicit showFrame(0) below, which also covers a list that is
        // already on row 0 and would signal nothing.
        const QSignalBlocker block(ListBox1);
        // The same frames as at the last show: the list stays, and with it its laid-out items.
        if (listed_ != map_.cobIds) {
            ListBox1->clear();
            ListBox1->addItems(map_.cobIds);
            listed_ = map_.cobIds;
        }
        // The error does not end the show: frames that were loaded are still displayed after the
        // box.
        if (error) state_.ui.error(*error);
        if (map_.Data_arr.empty()) {
            for (QWidget* p : Panel) p->setEnabled(false);
            return;
        }
        ListBox1->setCurrentRow(0);
        showFrame(0);
    });
}

void InfoDialog::ListBox1Click()
{
    const int frame = ListBox1->currentRow();
    // The row is -1 when nothing is selected, and a row without data behind it is ignored, so
    // showFrame gets a valid index.
    if (frame >= 0 && frame < int(map_.Data_arr.size())) showFrame(frame);
}

void InfoDialog::showFrame(int frame)
{
    // From here on a lost focus stores into the new frame, so an edit of the previous frame has to
    // be stored before this call.
    shown_ = frame;
    for (int k = 1; k <= int(Panel.size()); ++k) {
        const bool inUse = map_.inUse(frame, k);
        Panel[size_t(k - 1)]->setEnabled(inUse);
        Mark[size_t(k - 1)]->setVisible(!inUse);
        Edit[size_t(k - 1)]->setText(map_.fieldText(frame, k));
    }
}

bool InfoDialog::EditExit(int k)
{
    if (shown_ < 0) return true;
    // A refused text stays in the field, which gets the focus back for correction.
    const std::optional<QString> error = map_.store(shown_, k, Edit[size_t(k - 1)]->text());
    if (!error) return true;
    state_.ui.error(*error);
    Edit[size_t(k - 1)]->setFocus();
    return false;
}

bool InfoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base class, and the line edit still handles
    // its own loss of focus.
    if (event->type() == QEvent::FocusOut) {
        for (size_t k = 0; k < Edit.size(); ++k)
            if (watched == Edit[k]) EditExit(int(k) + 1);
    }
    return QDialog::eventFilter(watched, event);
}

void InfoDialog::bitbtn1Click()
{
    platform::guarded(state_.ui, [this] {
        // The check comes first, so a map that fails it is never written. A save that fails
        // without an error text leaves the window open with no box.
        if (!checkBeforeSave()) return;
        QString error;
        if (!map_.save(&error)) {
            if (!error.isEmpty()) state_.ui.error(error);
            return;
        }
        accept();
    });
}

TF_Rec_Info::TF_Rec_Info(state::AppState& state, QWidget* parent)
    : InfoDialog(state, MapDirection::Receive, "F_Rec_Info", parent)
{
}

// The map returns a text when it finds a duplicate and nothing otherwise, so true means that OK
// may go on to save.
bool TF_Rec_Info::Controlla_dati()
{
    const std::optional<QString> error = map().duplicate();
    if (error) state_.ui.error(*error);
    return !error;
}

TF_Sen_Info::TF_Sen_Info(state::AppState& state, QWidget* parent)
    : InfoDialog(state, MapDirection::Send, "F_Sen_Info", parent)
{
}

} // namespace editors::can
