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

namespace {

// An edit, and the line of an editable list alike.
TEST(FormBehaviour, AnEditSelectsItsTextOnTakingTheFocus)
{
    for (const bool list : {false, true}) {
        QDialog window;
        QWidget* first = nullptr;
        QLineEdit* line = nullptr;
        if (list) {
            auto* combo = new QComboBox(&window);
            combo->setEditable(true);
            combo->addItems({QStringLiteral("Public"), QStringLiteral("Private")});
            combo->setEditText(QStringLiteral("192"));
            first = combo;
            line = combo->lineEdit();
        } else {
            first = line = new QLineEdit(QStringLiteral("192"), &window);
        }
        auto* second = new QLineEdit(QStringLiteral("168"), &window);
        second->move(0, 40);
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(line->selectedText(), "192") << list;  // the first focus of a window just opened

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
            line->setCursorPosition(1);
            first->setFocus(c.reason);
            EXPECT_EQ(line->hasSelectedText(), c.selects) << c.reason << " " << list;
            if (c.selects) {
                EXPECT_EQ(line->selectedText(), "192") << c.reason << " " << list;
            }
        }

        window.hide();
        line->setCursorPosition(0);
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(line->selectedText(), "192") << list;  // opened again
    }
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

} // namespace
