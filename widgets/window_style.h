#pragma once
// The look every window of the shell shares: Verdana 8 pt where the machine has it, the pale
// background, a fixed client size.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <initializer_list>
#include <utility>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace state {
class LangStrings;
}

namespace widgets {

inline const QColor kWindowColor{0xF8, 0xF7, 0xED};

QFont windowFont(int pointSize = 8);
// Fixed single border, system menu only, the shell's font and background.
void styleWindow(QWidget* window, bool mainWindow = false);
// A label at its place, sized to its text.
QLabel* placeLabel(QWidget* parent, const char* name, int left, int top);
// A push button at its place; it never takes Enter for itself.
QPushButton* placeButton(QWidget* parent, const char* name, int left, int top, int width, int height);
// An empty page appended to a tab control; its caption comes with the window's texts.
QWidget* addTabPage(QTabWidget* tabs, const char* name);
// The grey software-code title of a window.
QLabel* codeTitle(QWidget* parent, const QString& code, int pointSize);
// Captions from the message table: the window title, then each label (sized to its text) or button.
void setTexts(QWidget* window, const state::LangStrings& texts, int titleSlot,
              std::initializer_list<std::pair<QWidget*, int>> controls);
// Sizes a widget to its text now, or leaves that to its first show: Qt sizes a child that was
// never sized nor shown when it appears (its parent has no layout), so a text replaced before the
// window opens, or on a page never shown, is measured once or not at all.
void fitToText(QWidget* widget);
// One of the header icons compiled into the program ("information", "options", "close"): no icon
// theme is searched for it.
QIcon headerIcon(const char* name);
// A label that opens a link when clicked: hand cursor, bold grey.
void styleLinkLabel(QLabel* label);

} // namespace widgets
