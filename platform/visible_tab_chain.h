#pragma once
// Tab and Shift+Tab go only to controls the user can see: a control that lies wholly outside a box
// that holds it (below the box's height, say) is cut off by it, and the layouts rely on that in place
// of hiding it. Qt would still tab into such a control, which then takes keys unseen.
class QObject;
class QWidget;

namespace platform {

// The application-wide filter, owned by `owner`; installFormBehaviour installs it.
void installVisibleTabChain(QObject* owner);

// True when the control lies wholly outside the rectangle of one of its parents up to its window (a
// scroll area's view excepted: it scrolls to the control that takes the focus) or of the window.
bool isCutOff(const QWidget* control);

} // namespace platform
