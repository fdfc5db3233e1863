#pragma once
// What the windows expect of their form library, built here once for all of them: an edit (an editable
// list's line too) selects its whole text when it takes the focus, Escape presses the window's Cancel
// button and nothing else, Enter only the push button that has the focus, what is pasted or dropped into
// an edit keeps only characters a project file can hold, a masked edit steps by whole characters, a
// maximum length refuses typing without cutting a longer text put there by the program, and a window can
// be centred on the screen rather than on the window that opened it.
class QAbstractButton;
class QDialog;
class QLineEdit;
class QWidget;

namespace platform {

// The application-wide part: edits and editable lists select their text on taking the focus (from the
// keyboard, from code, when their window opens; a click places the cursor instead, and a window coming
// back to the front leaves the selection as it was), Escape reaches a dialog only as its Cancel button, and Enter
// presses a push button only when it has the focus (no button is a default one). A button clicked takes
// the focus before it acts; when the field it leaves takes the focus back, the click is dropped. An edit,
// as it is polished, leaves out of what a paste, drop or insert brings in the characters an XML 1.0 text
// cannot hold (U+0000-U+001F, U+FFFE, U+FFFF, half of a pair standing alone), as typing does, so it shows
// what will be saved; a text the program sets stays as it is. A masked edit moves its cursor and deletes
// by whole characters (a pair of code units at once). A click acts once (click_once.h) and a drop-down
// list opens with its current item under the pointer (list_placement.h). Every program's main and the
// tests' and benchmarks' mains call it once after making the application.
void installFormBehaviour();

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

// Moves the window so that its frame is centred on its screen's work area; windows call it as they
// show.
void centreOnScreen(QWidget* window);

// Closes the dialog (as rejected) once its show is over and the messages it gave are answered: a show
// that could read nothing shows nothing.
void rejectWhenShown(QDialog* dialog);

} // namespace platform
