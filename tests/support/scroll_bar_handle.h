// Where a scroll bar's style draws its handle, for the tests that check a view's scroll bars read as every
// other one does: the handle at the start when the view shows its start.
#pragma once

#include <QRect>

class QScrollBar;

// The handle's rectangle, in the bar's coordinates, for the bar's present value, direction and look.
QRect ScrollBarHandle(const QScrollBar& bar);
