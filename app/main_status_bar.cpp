#include "app/main_status_bar.h"

#include <QLabel>
#include <QResizeEvent>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(kHeight);
    setSizeGripEnabled(true);
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        // File names and tag texts reach these panes: never read them as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::NoFrame);
        label->setIndent(4);
        // Placed by hand: the panes' edges follow the bar's width, not their texts.
        m_panes[i] = label;
    }
}

void MainStatusBar::setPane(int pane, const QString& text, bool alsoTooltip) {
    m_panes[pane]->setText(text);
    if (alsoTooltip)
        m_panes[pane]->setToolTip(text);
}

void MainStatusBar::setPaneTooltip(int pane, const QString& tooltip) {
    m_panes[pane]->setToolTip(tooltip);
}

QString MainStatusBar::paneText(int pane) const {
    return m_panes[pane]->text();
}

QString MainStatusBar::paneTooltip(int pane) const {
    return m_panes[pane]->toolTip();
}

void MainStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // The first two panes end at a quarter and at half of the width; the third takes the rest, up to
    // the size grip.
    const int width = event->size().width();
    const int height = event->size().height();
    const int edges[] = {0, int(width * 0.25), int(width * 0.5), width - height};
    for (int i = 0; i < 3; ++i)
        m_panes[i]->setGeometry(edges[i], 0, std::max(edges[i + 1] - edges[i], 0), height);
}
