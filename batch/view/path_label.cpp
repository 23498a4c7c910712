/*
 * Stores the whole path and shortens it anew at each paint, so a resize needs no extra work and a
 * new path only swaps the string and tooltip and schedules a repaint.
 */
#include "batch/view/path_label.h"

#include "controls/text/plain_tooltip.h"

#include <QPainter>
#include <QStyle>

PathLabel::PathLabel(QWidget* parent) : QWidget(parent) {
    // Ignored lets the layout give any width whatever the size hint says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void PathLabel::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path;
    setToolTip(PlainTooltip(path));
    update();
}

QString PathLabel::shownText() const {
    return fontMetrics().elidedText(m_path, Qt::ElideMiddle, contentsRect().width());
}

QSize PathLabel::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 40, fontMetrics().height()};
}

QSize PathLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shownText(), QPalette::WindowText);
}
