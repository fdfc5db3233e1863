#pragma once
// A click acts once. A double click where one click was meant is a habit of many users: its second
// press must not land on what the first one brought under the pointer. A press that the platform
// would count as the second of a double click (within its double-click interval and distance of the
// press before it) is dropped, with its double click and its release, when it would go to a window
// other than the one the press before went to (a box that opened under the pointer, the window under
// a box that closed), or to a button that is not the one pressed before, that has been shown since, or
// whose text has changed since (it took another's place, or another role). A list or a menu that
// opened under the pointer takes the press (lists are placed so that it picks the item shown there).
// Only the window system's presses count; the reference is the last press taken.
class QObject;

namespace platform {

// The application-wide filter, owned by `owner`; installFormBehaviour installs it.
void installClickOnce(QObject* owner);

} // namespace platform
