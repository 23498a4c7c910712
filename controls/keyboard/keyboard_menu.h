// A context menu asked for from the keyboard, by the menu key or Shift+F10: it opens at the view's
// current item, not where the mouse pointer happens to be.
#pragma once

#include <QPoint>
#include <optional>

class QAbstractItemView;
class QKeyEvent;

// Shift+F10, which the platform does not turn into a context menu event as it does the menu key.
bool IsContextMenuKey(const QKeyEvent& event);
// Where the menu of the view's current item opens, on the screen, after the item was scrolled into
// view; none without a current item.
std::optional<QPoint> CurrentItemMenuPosition(QAbstractItemView& view);
