/*
 * Asks the bar's own style for the handle's rectangle, using a style option filled from the bar's
 * current state, so the answer follows the style in use.
 */
#include "tests/support/scroll_bar_handle.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

QRect ScrollBarHandle(const QScrollBar& bar) {
    // What QScrollBar hands its style when it paints.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    // initFrom knows nothing of the orientation, and styles may read it from this state flag.
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
}
