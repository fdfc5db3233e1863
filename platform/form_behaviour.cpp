#include "platform/form_behaviour.h"
#include "platform/click_once.h"
#include "platform/list_placement.h"
#include "platform/visible_tab_chain.h"

#include "common/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr char kCancelButton[] = "platformCancelButton";
constexpr char kDotNext[] = "platformDotNext";  // a box of a row that "." steps through: the box after it
constexpr auto kShifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Qt's message boxes and file dialogs keep the keys and buttons they come with.
bool keepsItsOwnKeys(const QWidget* window)
{
    return qobject_cast<const QMessageBox*>(window) || qobject_cast<const QFileDialog*>(window);
}

bool selectsOnFocus(Qt::FocusReason reason, bool firstInWindow)
{
    switch (reason) {
    case Qt::MouseFocusReason:    // the click puts the cursor where it points
    case Qt::PopupFocusReason:    // back from a menu or a list: the edit was never left
    case Qt::MenuBarFocusReason: return false;
    case Qt::ActiveWindowFocusReason: return firstInWindow;  // back from another window, unless it just opened
    default: return true;  // Tab, Backtab, a shortcut, code
    }
}

// Gives an edit the rules of what the user enters, with no limit, unless it has them (or a validator of Qt's own).
void guardEdit(QObject* watched);

// The application's event filter: focus and Escape, for every window alike.
class FormBehaviour : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto& key = *static_cast<const QKeyEvent*>(event);
            return escape(watched, key) || enter(watched, key) || dot(watched, key);
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return refusedPress(watched, *static_cast<const QMouseEvent*>(event));
        case QEvent::Polish:
            noDefaultButton(watched);
            guardEdit(watched);
            break;
        case QEvent::Show: opened(watched); break;
        case QEvent::FocusIn: focused(watched, static_cast<const QFocusEvent*>(event)->reason()); break;
        default: break;
        }
        return false;
    }

private:
    // The dialog sees the key only once the focused control and its parents have left it alone (an
    // open list or a cell editor takes it first), where the dialog's own handler would close it.
    static bool escape(QObject* watched, const QKeyEvent& key)
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || key.key() != Qt::Key_Escape || (key.modifiers() & kShifts)) return false;
        if (keepsItsOwnKeys(dialog)) return false;
        if (QAbstractButton* cancel = cancelButton(dialog)) cancel->click();
        return true;
    }

    // Enter presses the push button that has the focus and no other: no window has a default button.
    // The focused control sees the key first (an open list, a cell editor, a grid's own handler or an
    // edit's Enter take it there); what it leaves alone stops at its dialog.
    static bool enter(QObject* watched, const QKeyEvent& key)
    {
        if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) || (key.modifiers() & kShifts)) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || keepsItsOwnKeys(widget->window())) return false;
        if (auto* button = qobject_cast<QPushButton*>(widget); button && button->hasFocus()) {
            button->click();
            return true;
        }
        return qobject_cast<QDialog*>(widget) != nullptr;
    }

    // The box's own filters (a maximum length) come after this one: a "." in a full box still moves on.
    static bool dot(QObject* watched, const QKeyEvent& key)
    {
        if (key.text() != u".") return false;
        auto* box = qobject_cast<QLineEdit*>(watched);
        const QVariant step = box ? box->property(kDotNext) : QVariant();
        if (!step.isValid()) return false;
        const auto next = step.value<QPointer<QLineEdit>>();
        if (next && next->isVisible() && next->isEnabled()) next->setFocus(Qt::OtherFocusReason);
        return true;
    }

    // A click gives the button the focus before it presses it, so the field left stores what was typed.
    // A field that refuses its text takes the focus back, and with it the press: the button stays up.
    static bool refusedPress(QObject* watched, const QMouseEvent& mouse)
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || mouse.button() != Qt::LeftButton || !(button->focusPolicy() & Qt::ClickFocus)) return false;
        if (!mouse.spontaneous() || keepsItsOwnKeys(button->window())) return false;
        return button->window()->focusWidget() != button;
    }

    // Qt makes a dialog's push buttons default ones that Enter presses from any field.
    static void noDefaultButton(QObject* watched)
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && !keepsItsOwnKeys(button->window())) button->setAutoDefault(false);
    }

    void opened(QObject* watched)
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return;
        std::erase_if(opened_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
        opened_.emplace_back(window);
    }

    void focused(QObject* watched, Qt::FocusReason reason)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->isWindow()) return;
        // The first focus in a window just opened, whichever control takes it.
        const auto it = std::find(opened_.begin(), opened_.end(), widget->window());
        const bool first = it != opened_.end();
        if (first) opened_.erase(it);
        if (!selectsOnFocus(reason, first)) return;
        if (auto* edit = editOf(widget)) edit->selectAll();
        else if (auto* field = dynamic_cast<SelectsOnFocus*>(widget)) field->selectAll();
    }

    // The edit that takes the focus: an edit, or the line of an editable list, which the list takes it for.
    static QLineEdit* editOf(QWidget* widget)
    {
        if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
        return qobject_cast<QLineEdit*>(widget);
    }

    std::vector<QPointer<QWidget>> opened_;  // windows shown whose first focus is still to come
};

// What the user enters into one edit, as a validator (every edit gets one as it is polished, with no
// limit): what a change of the user's brings in is kept to the characters a project file's text can hold
// (a paste, drop or insert can bring in others; typing cannot), and a maximum length. Qt's own maximum
// length would cut a longer text the program sets. A change of the user's that makes the text longer than
// the limit keeps as much of what it inserted as fits beside what it left of the text before; a change
// that inserts nothing is taken. A masked edit moves its cursor and deletes by whole characters, as an
// edit that shows its text does: Qt steps there one code unit at a time, splitting a pair. A change that
// would still leave half of a pair alone leaves it out.
class EditRules : public QValidator {
public:
    EditRules(QLineEdit* edit, int length) : QValidator(edit), limit(length), edit_(edit), accepted_(edit->text())
    {
        edit->installEventFilter(this);
        // The selection (or the cursor) as it stood before a change is what the change replaced:
        // the edit tells of both only once its change has been validated.
        keepSpan();
        connect(edit, &QLineEdit::selectionChanged, this, [this] { keepSpan(); });
        connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int from, int to) {
            keepSpan();
            wholeCharacters(from, to);
        });
    }

    State validate(QString& input, int& pos) const override
    {
        // The program's own texts leave the edit unmodified; they are taken as they are.
        if (edit_->isModified()) {
            input = common::writableChange(accepted_, input, &pos);
            if (limit >= 0 && input.size() > limit) input = fitted(input, pos);
        }
        accepted_ = input;
        return Acceptable;
    }

    int limit;

protected:
    // A key that could only insert past the limit is refused before the edit sees it: the text and its
    // selection stay, and no change is signalled. A typed character takes one code unit, or two.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = *static_cast<const QKeyEvent*>(event);
        if (key.matches(QKeySequence::Delete)) return deletePairInMask();
        if (limit < 0) return false;
        const qsizetype room = limit - (edit_->text().size() - edit_->selectionLength());
        if (key.matches(QKeySequence::Paste)) return room <= 0;
        const QList<uint> typed = key.text().toUcs4();
        if (typed.isEmpty() || !QChar::isPrint(typed.front()) || (key.modifiers() & Qt::ControlModifier)) return false;
        return room < (QChar::requiresSurrogates(typed.front()) ? 2 : 1);
    }

private:
    void keepSpan()
    {
        from_ = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
        to_ = from_ + edit_->selectionLength();
    }

    static bool insidePair(const QString& text, int at)
    {
        return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
    }

    // A masked edit shows a mark per code unit and steps over one (and an edit that shows its text
    // steps so over some characters it has no glyph for): a cursor, or the moving end of a selection,
    // left inside a pair goes on past it, the way it came.
    void wholeCharacters(int from, int to)
    {
        if (!insidePair(edit_->text(), to)) return;
        const int whole = to > from ? to + 1 : to - 1;
        if (!edit_->hasSelectedText()) {
            edit_->setCursorPosition(whole);
            return;
        }
        const int anchor = edit_->selectionStart() == to ? edit_->selectionEnd() : edit_->selectionStart();
        edit_->setSelection(anchor, whole - anchor);
    }

    // Delete in a masked edit before a pair takes the pair (Backspace already takes a pair whole).
    bool deletePairInMask()
    {
        if (edit_->echoMode() == QLineEdit::Normal || edit_->isReadOnly() || edit_->hasSelectedText()) return false;
        const int at = edit_->cursorPosition();
        if (!insidePair(edit_->text(), at + 1)) return false;
        edit_->setSelection(at, 2);
        edit_->del();
        return true;
    }

    // The change inserted the text before the cursor (`pos`) in place of the span; what follows the
    // cursor followed the span. A change that does not read so (an undo, a deletion) inserted what it
    // does not share with the text before it at its start.
    QString fitted(const QString& input, int& pos) const
    {
        const qsizetype tail = input.size() - pos;
        const bool inSpan = from_ <= pos && to_ <= accepted_.size() && accepted_.size() - to_ == tail &&
                            input.startsWith(QStringView(accepted_).left(from_)) && accepted_.endsWith(QStringView(input).mid(pos));
        if (!inSpan && input.size() <= accepted_.size()) return input;
        if (tail > accepted_.size() || !accepted_.endsWith(QStringView(input).mid(pos))) return refused(pos);
        qsizetype head = from_;
        if (!inSpan) {
            const qsizetype headMost = std::min<qsizetype>(pos, accepted_.size() - tail);
            for (head = 0; head < headMost && accepted_[head] == input[head];) ++head;
        }
        const qsizetype inserted = pos - head, room = limit - head - tail;
        if (inserted <= 0 || inserted <= room) return input;
        // A pair of code units that does not fit whole is left out whole.
        const qsizetype kept = common::leftWhole(QStringView(input).mid(head, inserted), room).size();
        if (kept == 0) return refused(pos);
        const QString out = input.left(head + kept) + input.mid(pos);
        pos = int(head + kept);
        return out;
    }

    QString refused(int& pos) const
    {
        pos = int(accepted_.size());
        return accepted_;
    }

    QLineEdit* edit_;
    mutable QString accepted_;  // the text as it stood after the last change
    qsizetype from_ = 0, to_ = 0;  // the selection, or the cursor, as it stood after the last change
};

void guardEdit(QObject* watched)
{
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->validator()) edit->setValidator(new EditRules(edit, -1));
}

} // namespace

void installFormBehaviour()
{
    // One filter per application object; it goes with it.
    static QPointer<FormBehaviour> installed;
    if (installed && installed->parent() == qApp) return;
    installed = new FormBehaviour(qApp);
    qApp->installEventFilter(installed);
    installVisibleTabChain(installed);
    installListPlacement(installed);
    installClickOnce(installed);
}

void setCancelButton(QAbstractButton* button)
{
    button->setProperty(kCancelButton, true);
}

QAbstractButton* cancelButton(const QWidget* window)
{
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    const auto cancel = std::find_if(buttons.begin(), buttons.end(), [window](const QAbstractButton* b) {
        return b->property(kCancelButton).toBool() && b->window() == window && b->isVisible() && b->isEnabled();
    });
    return cancel != buttons.end() ? *cancel : nullptr;
}

void setMaxLength(QLineEdit* edit, int length)
{
    if (auto* limit = dynamic_cast<const EditRules*>(edit->validator())) {
        const_cast<EditRules*>(limit)->limit = length;
        return;
    }
    edit->setValidator(new EditRules(edit, length));
}

int maxLength(const QLineEdit* edit)
{
    const auto* limit = dynamic_cast<const EditRules*>(edit->validator());
    return limit ? limit->limit : -1;
}

void rejectWhenShown(QDialog* dialog)
{
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void moveOnDot(const std::vector<QLineEdit*>& boxes, DotInLast last)
{
    for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i]->setProperty(kDotNext, QVariant::fromValue(QPointer(boxes[i + 1])));
    if (!boxes.empty() && last == DotInLast::Dropped) boxes.back()->setProperty(kDotNext, QVariant::fromValue(QPointer<QLineEdit>()));
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen) return;
    QRect frame(QPoint(), window->frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace platform
