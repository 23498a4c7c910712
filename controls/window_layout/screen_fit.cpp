/*
 * Works out how much of a screen a window and its frame may cover, and keeps widgets within such
 * room. BoundToScreen gets its limit from AvailableClientSize, which takes FrameSize off
 * AvailableArea, and it shrinks the window before moving it so that the position is clamped for
 * the final size. The scroll area and grid functions work from size hints instead, and nothing is
 * remembered between calls.
 */
#include "controls/window_layout/screen_fit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// The window manager's borders beside and below the window, before they can be read.
constexpr int kEstimatedBorder = 4;

QRect AvailableArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// What the frame adds to the window's size: as the window manager drew it, or at least the estimate
// while it may not have drawn it yet.
QSize FrameSize(const QWidget* window) {
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    // A frame without side borders also counts as empty, since one zero dimension is enough: 0 by
    // 30 with a title bar of 30 becomes 8 by 38.
    if (!window->isVisible() || frame.isEmpty()) {
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        frame = frame.expandedTo(QSize(2 * kEstimatedBorder, title + 2 * kEstimatedBorder));
    }
    return frame;
}

} // namespace

QSize AvailableClientSize(const QWidget* window) {
    return (AvailableArea(window).size() - FrameSize(window)).expandedTo(QSize(1, 1));
}

void BoundToScreen(QWidget* window) {
    const QSize room = AvailableClientSize(window);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    const QRect area = AvailableArea(window);
    QPoint topLeft = window->pos();
    const QSize outer = window->size() + FrameSize(window);
    // QRect::right() is the last column inside, hence the + 1: an area 1920 wide from 0 and an
    // outer width of 800 allow x from 0 to 1120. The inner max keeps the upper bound from dropping
    // below the lower, which std::clamp forbids; an oversized window then sits at the left edge.
    topLeft.setX(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (topLeft != window->pos())
        window->move(topLeft);
}

void FitScrollArea(QScrollArea* area, QSize room, int growth) {
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize shown = area->widget()->sizeHint() + QSize(0, growth);
    // Height goes first because a vertical bar takes width and may itself call for a horizontal
    // one. With a bar of 16, a 300 by 500 widget in 310 by 400 becomes 316 wide, so both bars are
    // counted.
    if (shown.height() > room.height())
        shown.rwidth() += bar;
    if (shown.width() > room.width())
        shown.rheight() += bar;
    area->setFixedSize(shown.boundedTo(room).expandedTo(QSize(1, 1)));
}

int HiddenRowsHeight(const QGridLayout* grid) {
    int height = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        std::vector<const QWidget*> widgets;
        for (int column = 0; column < grid->columnCount(); ++column) {
            QLayoutItem* item = grid->itemAtPosition(row, column);
            if (item && item->widget())
                widgets.push_back(item->widget());
            else if (item && item->layout()) {
                for (int i = 0; i < item->layout()->count(); ++i) {
                    if (const QWidget* widget = item->layout()->itemAt(i)->widget())
                        widgets.push_back(widget);
                }
            }
        }
        int rowHeight = 0;
        // A row without widgets adds nothing. isHidden() is also false for a widget that only
        // waits for its parent to be shown.
        bool hidden = !widgets.empty();
        for (const QWidget* widget : widgets) {
            hidden = hidden && widget->isHidden();
            rowHeight = std::max(rowHeight, widget->sizeHint().height());
        }
        if (hidden)
            height += rowHeight + grid->verticalSpacing();
    }
    return height;
}
