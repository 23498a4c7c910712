// Keeping a window inside its screen: the room a top-level window has on its screen's available area once
// its frame is counted, and shrinking a window to it. A window larger than that cannot be moved or
// shrunk back by the user, and its buttons are out of reach.
#pragma once

#include <QSize>

class QGridLayout;
class QScrollArea;
class QWidget;

// The largest size the window itself (without its frame) may take so that it, with its frame, fits the
// available area of the screen it is on. The frame is the window manager's once the window is shown;
// before that it is estimated from the style's title bar.
QSize AvailableClientSize(const QWidget* window);

// Shrinks the window to AvailableClientSize where it is larger, and moves it inside the available area.
void BoundToScreen(QWidget* window);

// Gives the scroll area a fixed size: its widget's, taller by `growth` (what the widget may come to
// show), or `room` where that is less, with the room for the scroll bars that then appear.
void FitScrollArea(QScrollArea* area, QSize room, int growth = 0);

// What the grid's rows whose widgets are all hidden would add to its height when shown (with a row's
// layout, its widgets count).
int HiddenRowsHeight(const QGridLayout* grid);
