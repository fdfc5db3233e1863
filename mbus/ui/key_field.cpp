/*
 * Edits and paints a key of up to 32 characters held in a fixed buffer. Keys, mouse and clipboard
 * all end in a few primitives: `insert` and `removeRange` change the characters, `moveTo` and
 * `selectAll` change the cursor and anchor. The selection is whatever lies between anchor and
 * cursor, and both stay within 0 to `length_`. Painting and mouse hits measure with the same
 * `textRect` and `advance`, so a click lands where the character is drawn. Places that an edit
 * vacates are wiped at once, and the whole buffer is wiped on clearing and destruction.
 */
#include "mbus/ui/key_field.h"

#include "common/text.h"
#include "crypto/aes.h"
#include "mbus/scan_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace mbus {

namespace {
// A digit's place here is its value, which `paintEvent` relies on when it uses `hexDigitValue` as
// the index into `digits_`.
constexpr char16_t kDigits[] = u"0123456789ABCDEF";
// A line edit's room around its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// An overload for the raw buffer; the one for a QString comes from scan_form.h.
void wipe(std::span<char16_t> chars)
{
    crypto::wipe(std::span(reinterpret_cast<uint8_t*>(chars.data()), chars.size_bytes()));
}
} // namespace

KeyField::KeyField(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // The LineEdit control type lets the style space the field in a layout as it would a line
    // edit.
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    prepareDigits();
}

KeyField::~KeyField()
{
    wipe(chars_);
}

// The layouts hold for one font, so this must run again whenever the font changes; `changeEvent`
// sees to it.
void KeyField::prepareDigits()
{
    for (size_t d = 0; d < digits_.size(); ++d) {
        digits_[d].setTextFormat(Qt::PlainText);
        digits_[d].setText(QString(QChar(kDigits[d])));
        digits_[d].prepare(QTransform(), font());
    }
}

// `text` must not be a view of this field's own characters: they are wiped before they would be
// copied.
void KeyField::setText(QStringView text)
{
    clear();
    insert(text);
}

void KeyField::clear()
{
    // The whole buffer is wiped, not just the first `length_` characters.
    wipe(chars_);
    length_ = cursor_ = anchor_ = 0;
    update();
}

void KeyField::selectAll()
{
    anchor_ = 0;
    cursor_ = length_;
    update();
}

void KeyField::paste()
{
    // Nothing is filtered out: a space or line break in the clipboard takes up one of the 32
    // places, and the dialog's check refuses the key later.
    QString clip = QGuiApplication::clipboard()->text();
    insert(clip);
    wipe(clip);
}

// The selection goes first, so its places count as room, and it goes even if `typed` is empty.
// What does not fit is dropped from the end: with 30 characters in the field, a paste of 5 adds
// the first 2.
void KeyField::insert(QStringView typed)
{
    if (hasSelection()) removeRange(selectionStart(), selectionEnd());
    const int n = std::min(int(typed.size()), kMaxLength - length_);
    if (n <= 0) return;
    // Copied from the back because the ranges may overlap. With "ABEF", cursor 2 and "CD" typed, E
    // and F move to places 4 and 5, C and D fill 2 and 3, and the length becomes 6.
    std::copy_backward(chars_.begin() + cursor_, chars_.begin() + length_, chars_.begin() + length_ + n);
    for (int i = 0; i < n; ++i) chars_[size_t(cursor_ + i)] = common::upperAZ(typed[i].unicode());
    length_ += n;
    cursor_ += n;
    anchor_ = cursor_;
    update();
}

// Limits are clamped here so that callers need not check: Backspace at the start asks for -1 to 0,
// which becomes an empty range and does nothing.
void KeyField::removeRange(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, length_);
    if (from >= to) return;
    // Removing 1 to 3 from "ABCDEF" moves D, E and F down to give "ADEF"; `left` is 4, so places 4
    // and 5 still hold E and F and need wiping.
    std::copy(chars_.begin() + to, chars_.begin() + length_, chars_.begin() + from);
    const int left = length_ - (to - from);
    // The characters moved down leave their old places cleared.
    wipe(std::span(chars_).subspan(size_t(left), size_t(length_ - left)));
    length_ = left;
    cursor_ = anchor_ = from;
    update();
}

// With the cursor at 5, a step of -1 removes character 4 and a step of 1 removes character 5.
void KeyField::erase(int step)
{
    if (hasSelection()) return removeRange(selectionStart(), selectionEnd());
    removeRange(std::min(cursor_, cursor_ + step), std::max(cursor_, cursor_ + step));
}

// Leaving the anchor where it is makes or extends a selection; moving it along with the cursor
// drops the selection.
void KeyField::moveTo(int position, bool select)
{
    cursor_ = std::clamp(position, 0, length_);
    if (!select) anchor_ = cursor_;
    update();
}

// Returns whether the key was an editing key, even if it changed nothing. With a selection, a
// plain left or right goes to that end of it instead of moving one character.
bool KeyField::editKey(QKeyEvent* e)
{
    using K = QKeySequence;
    static const std::pair<K::StandardKey, void (*)(KeyField&)> kEdits[] = {
        {K::SelectAll, [](KeyField& f) { f.selectAll(); }},
        {K::Paste, [](KeyField& f) { f.paste(); }},
        {K::Delete, [](KeyField& f) { f.erase(1); }},
        {K::MoveToPreviousChar, [](KeyField& f) { f.moveTo(f.hasSelection() ? f.selectionStart() : f.cursor_ - 1, false); }},
        {K::MoveToNextChar, [](KeyField& f) { f.moveTo(f.hasSelection() ? f.selectionEnd() : f.cursor_ + 1, false); }},
        {K::SelectPreviousChar, [](KeyField& f) { f.moveTo(f.cursor_ - 1, true); }},
        {K::SelectNextChar, [](KeyField& f) { f.moveTo(f.cursor_ + 1, true); }},
        {K::MoveToStartOfLine, [](KeyField& f) { f.moveTo(0, false); }},
        {K::MoveToEndOfLine, [](KeyField& f) { f.moveTo(f.length_, false); }},
        {K::SelectStartOfLine, [](KeyField& f) { f.moveTo(0, true); }},
        {K::SelectEndOfLine, [](KeyField& f) { f.moveTo(f.length_, true); }},
    };
    // Backspace is a standard key of the Mac's alone: elsewhere it is the key itself, as line edits take it.
    if (e->key() == Qt::Key_Backspace) {
        erase(-1);
        return true;
    }
    for (const auto& [key, run] : kEdits) {
        if (e->matches(key)) {
            run(*this);
            return true;
        }
    }
    return false;
}

void KeyField::keyPressEvent(QKeyEvent* e)
{
    // Editing keys are tried first, so their text is not inserted as characters.
    if (editKey(e)) return e->accept();
    // The event's own text is one keystroke: it never holds more of the key than that.
    const QString typed = e->text();
    // Return and Escape carry no printable text; ignoring them lets the event go on to the dialog.
    if (typed.isEmpty() || !typed.front().isPrint()) return e->ignore();
    insert(typed);
    e->accept();
}

void KeyField::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return e->ignore();
    // With Shift held the anchor stays, so the click extends the selection up to the clicked
    // place.
    moveTo(positionAt(int(e->position().x())), e->modifiers().testFlag(Qt::ShiftModifier));
}

void KeyField::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton) moveTo(positionAt(int(e->position().x())), true);
}

void KeyField::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The key is one word.
    if (e->button() == Qt::LeftButton) selectAll();
}

void KeyField::focusOutEvent(QFocusEvent* e)
{
    // The caret is painted only with the focus, so it has to be painted away.
    update();
    QWidget::focusOutEvent(e);
}

void KeyField::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange) prepareDigits();
    QWidget::changeEvent(e);
}

namespace {
// Describes a sunken line edit frame for this widget; size, text area and painting all use it, so
// they agree with each other.
QStyleOptionFrame frameOption(const QWidget* w)
{
    QStyleOptionFrame o;
    o.initFrom(w);
    o.lineWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, w);
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    return o;
}
} // namespace

QRect KeyField::textRect() const
{
    const QStyleOptionFrame o = frameOption(this);
    return style()->subElementRect(QStyle::SE_LineEditContents, &o, this)
        .marginsRemoved(QMargins(kHorizontalMargin, kVerticalMargin, kHorizontalMargin, kVerticalMargin));
}

qreal KeyField::advance(char16_t c) const
{
    return QFontMetricsF(font()).horizontalAdvance(QChar(c));
}

int KeyField::positionAt(int x) const
{
    qreal at = textRect().left();
    for (int i = 0; i < length_; ++i) {
        const qreal w = advance(chars_[size_t(i)]);
        // The nearer edge wins: for a character 10 wide starting at 0, x = 4 gives the place
        // before it and x = 6 the place after. Beyond the last character the result is `length_`.
        if (x < at + w / 2) return i;
        at += w;
    }
    return length_;
}

QSize KeyField::sizeHint() const
{
    const QFontMetrics fm(font());
    const QStyleOptionFrame o = frameOption(this);
    // Room for 32 characters as wide as "0", whatever the field holds, so typing does not change
    // the layout.
    const QSize text(fm.horizontalAdvance(QLatin1Char('0')) * kMaxLength + 2 * kHorizontalMargin,
                     fm.height() + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &o, text, this);
}

QSize KeyField::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QStyleOptionFrame o = frameOption(this);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &o,
                                     QSize(fm.maxWidth() + 2 * kHorizontalMargin, fm.height() + 2 * kVerticalMargin), this);
}

void KeyField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QStyleOptionFrame panel = frameOption(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = textRect();
    p.setClipRect(r);
    const qreal lineHeight = QFontMetricsF(font()).height();
    const qreal top = r.top() + (r.height() - lineHeight) / 2;
    const QPalette& colours = panel.palette;
    // The caret starts at the left edge, which is right for cursor 0; the loop moves it to the
    // right edge of the character before the cursor.
    qreal x = r.left(), caret = x;
    for (int i = 0; i < length_; ++i) {
        const char16_t c = chars_[size_t(i)];
        const qreal w = advance(c);
        const bool selected = i >= selectionStart() && i < selectionEnd();
        if (selected) p.fillRect(QRectF(x, top, w, lineHeight), colours.brush(QPalette::Highlight));
        p.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // A character that is no digit cannot be part of a key: it is laid out as it comes.
        const int d = hexDigitValue(c);
        // `QStaticText` for another character is made and laid out at each painting, unlike the
        // sixteen prepared ones.
        p.drawStaticText(QPointF(x, top), d >= 0 ? digits_[size_t(d)] : QStaticText(QString(QChar(c))));
        x += w;
        if (i + 1 == cursor_) caret = x;
    }
    if (hasFocus()) {
        p.setPen(colours.color(QPalette::Text));
        p.drawLine(QLineF(caret, top, caret, top + lineHeight));
    }
}

} // namespace mbus
