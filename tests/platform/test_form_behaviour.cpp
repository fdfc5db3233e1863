// The form behaviours every window gets, on plain Qt widgets driven by keys and focus changes.
#include "platform/form_behaviour.h"
#include "tests/support/window_keys.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using testing_support::press;
using testing_support::showActive;
using testing_support::type;

namespace {

// A field that is no line edit, as the wireless key's: it keeps its own selection, all or none here.
class OwnField : public QWidget, public platform::SelectsOnFocus {
public:
    explicit OwnField(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    void selectAll() override { selected = true; }
    bool selected = false;
};

// An edit, the line of an editable list and a field of its own that selects on focus alike.
TEST(FormBehaviour, AnEditSelectsItsTextOnTakingTheFocus)
{
    enum Kind { Edit, List, Own };
    for (const Kind kind : {Edit, List, Own}) {
        QDialog window;
        QWidget* first = nullptr;
        QLineEdit* line = nullptr;
        OwnField* own = nullptr;
        if (kind == List) {
            auto* combo = new QComboBox(&window);
            combo->setEditable(true);
            combo->addItems({QStringLiteral("Public"), QStringLiteral("Private")});
            combo->setEditText(QStringLiteral("192"));
            first = combo;
            line = combo->lineEdit();
        } else if (kind == Edit) {
            first = line = new QLineEdit(QStringLiteral("192"), &window);
        } else {
            first = own = new OwnField(&window);
        }
        // The whole text is selected, or none of it, the cursor at 1.
        const auto selected = [&] { return line ? line->selectedText() == "192" : own->selected; };
        const auto placeCursor = [&] { line ? line->setCursorPosition(1) : void(own->selected = false); };
        const auto selectsNone = [&] { return line ? !line->hasSelectedText() : !own->selected; };
        auto* second = new QLineEdit(QStringLiteral("168"), &window);
        second->move(0, 40);
        ASSERT_TRUE(showActive(window));
        EXPECT_TRUE(selected()) << kind;  // the first focus of a window just opened

        const struct {
            Qt::FocusReason reason;
            bool selects;
        } cases[] = {
            {Qt::TabFocusReason, true},          {Qt::BacktabFocusReason, true}, {Qt::ShortcutFocusReason, true},
            {Qt::OtherFocusReason, true},        // from code: the "." moving on, a grid opening its cell
            {Qt::MouseFocusReason, false},       // the click places the cursor
            {Qt::PopupFocusReason, false},       // back from a menu
            {Qt::ActiveWindowFocusReason, false} // back in front: the selection as it was
        };
        for (const auto& c : cases) {
            second->setFocus();
            placeCursor();
            first->setFocus(c.reason);
            EXPECT_EQ(selected(), c.selects) << c.reason << " " << kind;
            EXPECT_EQ(selectsNone(), !c.selects) << c.reason << " " << kind;
        }

        window.hide();
        placeCursor();
        ASSERT_TRUE(showActive(window));
        EXPECT_TRUE(selected()) << kind;  // opened again
    }
}

// "." in a row of address boxes: typed into each box in turn, with the next box shown, hidden or
// disabled, a full box, the last box dropping or taking it, and boxes of no row.
TEST(FormBehaviour, ADotStepsThroughTheBoxesOfAnAddress)
{
    const struct {
        const char* name;
        platform::DotInLast last;
        int off;      // the box that cannot take the focus, -1 none
        bool hidden;  // hidden rather than disabled
        const char* typed;
        QStringList texts;  // the four boxes' texts after it
        int focus;          // the box that has the focus at the end
    } cases[] = {
        {"each box in turn", platform::DotInLast::Dropped, -1, false, "192.168.0.17", {"192", "168", "0", "17"}, 3},
        {"the last drops it", platform::DotInLast::Dropped, -1, false, "1.2.3.4.", {"1", "2", "3", "4"}, 3},
        {"the last takes it", platform::DotInLast::Typed, -1, false, "1.2.3.4.5", {"1", "2", "3", "4.5"}, 3},
        {"dots in a row", platform::DotInLast::Typed, -1, false, "..", {"", "", "", ""}, 2},
        {"a disabled next box keeps the focus where it is", platform::DotInLast::Dropped, 2, false, "1.2.3", {"1", "23", "", ""}, 1},
        {"a hidden one too", platform::DotInLast::Typed, 1, true, "1.2", {"12", "", "", ""}, 0},
        {"a full box moves on", platform::DotInLast::Dropped, -1, false, "1234.5", {"123", "5", "", ""}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        std::vector<QLineEdit*> boxes;
        for (int i = 0; i < 4; ++i) {
            boxes.push_back(new QLineEdit(&window));
            boxes.back()->move(50 * i, 0);
            platform::setMaxLength(boxes.back(), 3);
        }
        auto* other = new QLineEdit(&window);  // in no row: its "." is typed
        other->move(0, 40);
        platform::moveOnDot(boxes, c.last);
        if (c.off >= 0) (c.hidden ? boxes[size_t(c.off)]->hide() : boxes[size_t(c.off)]->setEnabled(false));
        ASSERT_TRUE(showActive(window));
        boxes[0]->setFocus();
        type(QString::fromLatin1(c.typed));
        QStringList texts;
        for (QLineEdit* b : boxes) texts << b->text();
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(QApplication::focusWidget(), boxes[size_t(c.focus)]);
        other->setFocus();
        type(QStringLiteral("1.2"));
        EXPECT_EQ(other->text(), "1.2");
    }
    // A row of one box only drops it.
    QDialog window;
    auto* alone = new QLineEdit(&window);
    platform::moveOnDot({alone});
    ASSERT_TRUE(showActive(window));
    alone->setFocus();
    type(QStringLiteral("1.2"));
    EXPECT_EQ(alone->text(), "12");
}

TEST(FormBehaviour, EscapeOnlyPressesACancelButtonThatCanBeClicked)
{
    enum class Cancel { Shown, Hidden, Disabled, None, OfAWindowInside };
    const struct {
        Cancel cancel;
        bool closes;
    } cases[] = {{Cancel::Shown, true},
                 {Cancel::Hidden, false},
                 {Cancel::Disabled, false},
                 {Cancel::None, false},
                 {Cancel::OfAWindowInside, false}};
    for (const auto& c : cases) {
        QDialog window;
        auto* edit = new QLineEdit(&window);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
        cancel->move(0, 40);
        QDialog inner(&window);
        auto* innerCancel = new QPushButton(QStringLiteral("Cancel"), &inner);
        int clicks = 0;
        for (QPushButton* b : {cancel, innerCancel}) QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
        QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
        if (c.cancel != Cancel::None) platform::setCancelButton(c.cancel == Cancel::OfAWindowInside ? innerCancel : cancel);
        cancel->setVisible(c.cancel != Cancel::Hidden);
        cancel->setEnabled(c.cancel != Cancel::Disabled);
        window.setResult(-1);

        ASSERT_TRUE(showActive(window));
        edit->setFocus();
        press(Qt::Key_Escape);
        EXPECT_EQ(window.isVisible(), !c.closes) << int(c.cancel);
        EXPECT_EQ(window.result(), c.closes ? QDialog::Rejected : -1) << int(c.cancel);
        EXPECT_EQ(clicks, c.closes ? 1 : 0) << int(c.cancel);
        window.hide();
    }

    // Qt's own boxes answer Escape as they always have.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("Done"), QMessageBox::Ok);
    ASSERT_TRUE(showActive(box));
    press(Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

TEST(FormBehaviour, MaxLengthRefusesTypingPastItAndKeepsALongerTextWhole)
{
    enum class Act { Type, Paste, Insert, Backspace };  // Insert: a paste from the context menu
    constexpr int kLimit = 5;
    const struct {
        const char* text;  // set by the program
        int selectionStart, selectionLength;
        Act act;
        const char* input;
        const char* result;
    } cases[] = {
        {"abc", 3, 0, Act::Type, "d", "abcd"},
        {"abcde", 5, 0, Act::Type, "f", "abcde"},    // at the limit
        {"abcde", 1, 2, Act::Type, "x", "axde"},     // a selection makes room
        {"abcdefg", 7, 0, Act::Type, "h", "abcdefg"},  // longer: kept whole, does not grow
        {"abcdefg", 2, 1, Act::Type, "x", "abcdefg"},  // not even in place of a selection
        {"abcdefg", 7, 0, Act::Backspace, "", "abcdef"},
        {"ab", 1, 0, Act::Paste, "xyzuvw", "axyzb"},  // cut to the room left
        {"abcde", 1, 1, Act::Paste, "xyz", "axcde"},
        {"abcdefg", 0, 7, Act::Paste, "xyz", "xyz"},
        {"abcdefg", 3, 0, Act::Paste, "xyz", "abcdefg"},
        {"abcdefg", 0, 7, Act::Paste, "tuvwxyz", "tuvwx"},  // over a longer text: what is entered keeps the limit
        {"abcdefg", 0, 7, Act::Paste, "abcdefgh", "abcde"},
        {"abcdefg", 0, 7, Act::Insert, "tuvwxyz", "tuvwx"},
        {"abcdefg", 2, 5, Act::Insert, "xyzuv", "abxyz"},
        // A character outside the Basic Multilingual Plane is two units: it goes in whole or not at all.
        {"abc", 3, 0, Act::Type, "😀", "abc😀"},
        {"abcd", 4, 0, Act::Type, "😀", "abcd"},
        {"", 0, 0, Act::Paste, "abcd😀xyz", "abcd"},
        {"abcdefg", 0, 7, Act::Paste, "abcd😀xyz", "abcd"},
        {"ab", 1, 0, Act::Paste, "x😀yz", "ax😀b"},
        {"abcdefg", 0, 7, Act::Insert, "abcd😀", "abcd"},
    };
    for (const auto& c : cases) {
        QLineEdit edit;
        platform::setMaxLength(&edit, kLimit);
        edit.setText(QString::fromUtf8(c.text));
        ASSERT_EQ(edit.text(), QString::fromUtf8(c.text));
        edit.setSelection(c.selectionStart, c.selectionLength);
        int changes = 0;
        QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });
        const QString input = QString::fromUtf8(c.input);
        if (c.act == Act::Paste) QGuiApplication::clipboard()->setText(input);
        if (c.act == Act::Insert) {
            edit.insert(input);
        } else {
            const int code = c.act == Act::Type ? input.at(0).toUpper().unicode() : c.act == Act::Paste ? int(Qt::Key_V) : int(Qt::Key_Backspace);
            QKeyEvent key(QEvent::KeyPress, code, c.act == Act::Paste ? Qt::ControlModifier : Qt::NoModifier,
                          c.act == Act::Type ? input : QString());
            QApplication::sendEvent(&edit, &key);
        }
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result)) << c.text << " + " << c.input;
        if (c.act == Act::Type && edit.text() == QString::fromUtf8(c.text)) {
            EXPECT_EQ(changes, 0) << c.text << " + " << c.input;  // refused: no change to track
        }
    }

    QLineEdit edit;
    platform::setMaxLength(&edit, 15);
    EXPECT_EQ(platform::maxLength(&edit), 15);
    platform::setMaxLength(&edit, 30);
    EXPECT_EQ(platform::maxLength(&edit), 30);
    EXPECT_EQ(platform::maxLength(new QLineEdit(&edit)), -1);
}

// What a paste, a drop or an insert brings into an edit keeps only characters an XML text can hold, as
// typing does: the edit shows what will be saved. An edit with no limit gets the rule as it is polished.
TEST(FormBehaviour, APasteDropOrInsertLeavesOutWhatAnXmlTextCannotHold)
{
    enum class Act { Paste, Drop, Insert };
    const QChar unwritable[] = {QChar(0x0000), QChar(0x0001), QChar(0x0009), QChar(0x000A), QChar(0x000B), QChar(0x000D),
                                QChar(0x001F), QChar(0xFFFE), QChar(0xFFFF), QChar(0xD800), QChar(0xDBFF), QChar(0xDC00), QChar(0xDFFF)};
    QWidget window;
    for (const int limit : {-1, 5})
        for (const Act act : {Act::Paste, Act::Drop, Act::Insert})
            for (const QChar c : unwritable) {
                SCOPED_TRACE(QStringLiteral("U+%1, act %2, limit %3").arg(QString::number(c.unicode(), 16), QString::number(int(act)), QString::number(limit)).toStdString());
                auto* edit = new QLineEdit(&window);
                if (limit >= 0) platform::setMaxLength(edit, limit);
                edit->show();
                ASSERT_TRUE(showActive(window));
                edit->setFocus();
                edit->setText(QStringLiteral("xy"));
                edit->setCursorPosition(2);
                // Five characters that can be saved, each before one that cannot: with a limit of 5, the
                // two the edit holds leave room for three.
                QString input;
                for (const QChar keep : QStringLiteral("abcde")) input += QString(keep) + c;
                if (act == Act::Paste) {
                    QGuiApplication::clipboard()->setMimeData(new QMimeData);
                    QGuiApplication::clipboard()->setText(input);
                    press(Qt::Key_V, {}, Qt::ControlModifier);
                } else if (act == Act::Drop) {
                    testing_support::drop(edit, QPoint(edit->width() - 2, edit->height() / 2), input);
                } else {
                    edit->insert(input);
                }
                EXPECT_EQ(edit->text(), limit < 0 ? QStringLiteral("xyabcde") : QStringLiteral("xyabc"));
                EXPECT_EQ(edit->cursorPosition(), limit < 0 ? 7 : 5);
                delete edit;
            }
    // A pair whole stays; a text the program sets stays as it is, also where the user goes on typing.
    QLineEdit edit;
    ASSERT_TRUE(showActive(edit));
    edit.insert(QString::fromUtf16(u"a\U0001F600b"));
    EXPECT_EQ(edit.text(), QString::fromUtf16(u"a\U0001F600b"));
    edit.setText(QString::fromUtf16(u"a\u0001b"));
    edit.end(false);
    type(QStringLiteral("c"));
    EXPECT_EQ(edit.text(), QString::fromUtf16(u"a\u0001bc"));
}

// A masked edit moves and deletes by whole characters, as an edit that shows its text: a character of
// two code units is never split by a key.
TEST(FormBehaviour, AMaskedEditStepsAndDeletesByWholeCharacters)
{
    using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
    const auto right = [](int n) { return Keys(size_t(n), {Qt::Key_Right, Qt::NoModifier}); };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    const struct {
        const char16_t* typed;
        Keys keys;
        const char16_t* then;  // typed after the keys
        const char16_t* result;
    } cases[] = {
        {u"abcdefghij\U0001F600cd", [&] { Keys k{{Qt::Key_Home, none}}; for (auto r : right(10)) k.push_back(r); k.push_back({Qt::Key_Delete, none}); return k; }(), u"", u"abcdefghijcd"},
        {u"abcdefgh\U0001F600", {{Qt::Key_Left, none}}, u"x", u"abcdefghx\U0001F600"},
        {u"ab\U0001F600cd", {{Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Backspace, none}}, u"", u"a\U0001F600cd"},
        {u"ab\U0001F600cd", {{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Backspace, none}}, u"", u"abcd"},
        {u"ab\U0001F600cd", {{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, none}}, u"", u"abcd"},
        {u"ab\U0001F600", {{Qt::Key_Left, shift}}, u"x", u"abx"},
        {u"\U0001F600\U0001F601", {{Qt::Key_Home, none}, {Qt::Key_Right, shift}, {Qt::Key_Delete, none}}, u"", u"\U0001F601"},
        {u"\U0001F600a", {{Qt::Key_Home, none}, {Qt::Key_Right, none}}, u"x", u"\U0001F600xa"},
    };
    for (const auto& c : cases)
        for (const QLineEdit::EchoMode mode : {QLineEdit::Normal, QLineEdit::Password}) {
            SCOPED_TRACE(QString::fromUtf16(c.result).toStdString() + (mode == QLineEdit::Password ? " masked" : ""));
            QLineEdit edit;
            edit.setEchoMode(mode);
            platform::setMaxLength(&edit, 15);
            ASSERT_TRUE(showActive(edit));
            type(QString::fromUtf16(c.typed));
            for (const auto& [key, modifiers] : c.keys) press(key, {}, modifiers);
            type(QString::fromUtf16(c.then));
            EXPECT_EQ(edit.text(), QString::fromUtf16(c.result));
        }
}

} // namespace
