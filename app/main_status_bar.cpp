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
    m_texts[pane] = text;
    if (alsoTooltip)
        m_panes[pane]->setToolTip(text);
    placePanes();
}

void MainStatusBar::setPaneTooltip(int pane, const QString& tooltip) {
    m_panes[pane]->setToolTip(tooltip);
}

QString MainStatusBar::paneText(int pane) const {
    return m_texts[pane];
}

QString MainStatusBar::paneTooltip(int pane) const {
    return m_panes[pane]->toolTip();
}

void MainStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    placePanes();
}

// The first two panes end at a quarter and at half of the width, or further where their texts need it;
// the third takes the rest, up to the size grip.
void MainStatusBar::placePanes() {
    const int width = this->width();
    const int height = this->height();
    const int end = std::max(width - height, 0);
    const auto needed = [this](int pane) {
        const QLabel* label = m_panes[pane];
        // A few pixels to spare: the advance is rounded, the elision is not.
        return label->fontMetrics().horizontalAdvance(m_texts[pane]) + 2 * label->indent() +
               2 * label->margin() + 6;
    };
    int edges[] = {0, int(width * 0.25), int(width * 0.5), end};
    edges[1] = std::min(std::max(edges[1], needed(0)), end);
    edges[2] = std::min(std::max(edges[2], edges[1] + needed(1)), end);
    for (int i = 0; i < 3; ++i) {
        QLabel* label = m_panes[i];
        const int paneWidth = std::max(edges[i + 1] - edges[i], 0);
        label->setGeometry(edges[i], 0, paneWidth, height);
        const int room = paneWidth - 2 * label->indent() - 2 * label->margin() - 2;
        label->setText(label->fontMetrics().elidedText(m_texts[i], Qt::ElideRight, std::max(room, 0)));
    }
}
