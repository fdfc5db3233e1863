#pragma once
// What the windows expect of their form library, built here once for all of them: an edit (an editable
// list's line too) selects its whole text when it takes the focus, Escape presses the window's Cancel
// button and nothing else, Enter only the push button that has the focus, what is pasted or dropped into
// an edit keeps only characters a project file can hold, a masked edit steps by whole characters, a
// maximum length refuses typing without cutting a longer text put there by the program, "." steps through
// the boxes of an address, and a window can be centred on the screen rather than on the window that opened
// it.
#include <vector>

class QAbstractButton;
class QDialog;
class QLineEdit;
class QWidget;

namespace platform {

// The application-wide part: edits, editable lists and the fields that select on focus (below) select
// their text on taking the focus (from the keyboard, from code, when their window opens; a click places
// the cursor instead, and a window coming back to the front leaves the selection as it was), Escape
// reaches a dialog only as its Cancel button, and Enter presses a push button only when it has the focus
// (no button is a default one); "." steps on where `moveOnDot` says. A button clicked takes the focus
// before it acts; when the field it leaves takes the focus back, the click is dropped. An edit, as it is
// polished, leaves out of what a paste, drop or insert brings in the characters a field cannot carry into
// an XML file (not `common::isFieldChar`: U+0000-U+001F, U+FFFE, U+FFFF, half of a pair standing alone),
// as typing does, so it shows what will be saved; a text the program sets stays as it is. A masked edit
// moves its cursor and deletes by whole characters (a pair of code units at once). A click acts once
// (click_once.h) and a drop-down list opens with its current item under the pointer (list_placement.h).
// Every program's main and the tests' and benchmarks' mains call it once after making the application.
void installFormBehaviour();

// A field that is no line edit derives from this to select its text by the edits' rule above when it
// takes the focus: the form layer calls `selectAll`, which moves the selection only and copies nothing of
// the text (a field that keeps a secret out of Qt's copies stays so).
class SelectsOnFocus {
public:
    virtual void selectAll() = 0;

protected:
    ~SelectsOnFocus() = default;
};

// Escape in the button's window clicks it while it can be clicked (shown and enabled). A dialog
// without such a button ignores Escape; Qt's message boxes and file dialogs keep their own.
void setCancelButton(QAbstractButton* button);
// The window's Cancel button that Escape would click now; nullptr when there is none.
QAbstractButton* cancelButton(const QWidget* window);

// Typing, pasting or dropping makes the text at most `length` UTF-16 code units long (what is inserted is
// cut to the room left beside what it left of the text, never inside a character: one of two units that
// does not fit whole is left out; with no room nothing is inserted); a longer text set by the program
// stays whole while nothing is inserted into it, and does not grow. -1 lifts the limit. The edit takes no
// other validator; it keeps the rules above of what is entered (set here too, for an edit not yet polished).
void setMaxLength(QLineEdit* edit, int length);
int maxLength(const QLineEdit* edit);  // -1: none

// The "." key in a row of boxes that each take a part of an address: in a box of the row it gives the
// focus to the next box where that can take it (shown and enabled), and it is never typed; in the last
// box it is dropped as well, or with `DotInLast::Typed` typed there as any other key. A row of one box
// only drops it. The key is taken before the box or any of its filters sees it (a full box too).
enum class DotInLast { Dropped, Typed };
void moveOnDot(const std::vector<QLineEdit*>& boxes, DotInLast last = DotInLast::Dropped);

// Moves the window so that its frame is centred on its screen's work area; windows call it as they
// show.
void centreOnScreen(QWidget* window);

// Closes the dialog (as rejected) once its show is over and the messages it gave are answered: a show
// that could read nothing shows nothing.
void rejectWhenShown(QDialog* dialog);

} // namespace platform
