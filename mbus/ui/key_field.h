#pragma once
// The meter key's field. A line edit keeps its text in copies (display text, undo steps) that go back
// to the heap unwiped at every keystroke; this field holds the characters in one fixed buffer of its
// own, clears what an edit leaves behind, paints each character from a text prepared once and keeps
// no undo history. It offers typing, deleting, moving and selecting, and pasting; nothing copies the
// key out of it.
#include "platform/form_behaviour.h"

#include <QStaticText>
#include <QWidget>
#include <algorithm>
#include <array>

namespace mbus {

// It selects its text when it takes the focus as the program's edits do (`platform::SelectsOnFocus`).
class KeyField : public QWidget, public platform::SelectsOnFocus {
public:
    static constexpr int kMaxLength = 32;

    explicit KeyField(QWidget* parent = nullptr);
    ~KeyField() override;

    // The characters, valid until the next edit; no copy of them is made.
    QStringView text() const { return {chars_.data(), qsizetype(length_)}; }
    // Replaces the text with the first 32 characters of `text`, a to z upper-cased, as if typed.
    void setText(QStringView text);
    void clear();
    void selectAll() override;
    // The clipboard's text at the cursor, in place of the selection, as far as there is room.
    void paste();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool hasSelection() const { return anchor_ != cursor_; }
    int selectionStart() const { return std::min(anchor_, cursor_); }
    int selectionEnd() const { return std::max(anchor_, cursor_); }
    void insert(QStringView typed);
    void removeRange(int from, int to);
    // The selection, else the character before (-1) or after (1) the cursor.
    void erase(int step);
    void moveTo(int position, bool select);
    bool editKey(QKeyEvent* e);
    QRect textRect() const;
    qreal advance(char16_t c) const;
    int positionAt(int x) const;
    void prepareDigits();

    std::array<char16_t, kMaxLength> chars_{};
    int length_ = 0;
    int cursor_ = 0;
    int anchor_ = 0;
    // 0 to 9 and A to F, laid out once: painting a key lays out no text of it.
    std::array<QStaticText, 16> digits_;
};

} // namespace mbus
