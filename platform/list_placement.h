#pragma once
// A drop-down list opens with its current item over the box or cell it drops from, where the pointer
// is, so a second click picks the item the user saw there. Qt does so for a list that fits; one
// taller than the screen it lays from the screen's top, with another item under the pointer. Such a
// list is made no taller than the screen allows, and scrolled (and moved, at its ends) until its
// current item lies centred over the box; the rest is reached by scrolling. The keys work as before.
class QComboBox;
class QObject;

namespace platform {

// The application-wide filter, owned by `owner`, that places every list as it opens (once Qt has
// placed it); installFormBehaviour installs it.
void installListPlacement(QObject* owner);

// Places the open list of `box` as above; a list that lies on the screen with its current item over
// the box stays as it is.
void placeList(QComboBox* box);

} // namespace platform
