#include "controls/keyboard/keyboard_menu.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <algorithm>

bool IsContextMenuKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

std::optional<QPoint> CurrentItemMenuPosition(QAbstractItemView& view) {
    const QModelIndex current = view.currentIndex();
    if (!current.isValid())
        return std::nullopt;
    view.scrollTo(current);
    const QRect item = view.visualRect(current);
    const QRect shown = view.viewport()->rect();
    // Below the item's text start, as a menu opened from a row does; kept inside the view.
    const QPoint at(std::clamp(item.left() + item.height(), shown.left(), shown.right()),
                    std::clamp(item.bottom(), shown.top(), shown.bottom()));
    return view.viewport()->mapToGlobal(at);
}
