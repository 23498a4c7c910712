#include "main_status_bar.h"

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
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        addWidget(label, i == 2 ? 1 : 0);
        m_panes[i] = label;
    }
}

void MainStatusBar::setPane(int pane, const QString& text, bool alsoTooltip) {
    m_panes[pane]->setText(text);
    if (alsoTooltip)
        m_panes[pane]->setToolTip(text);
}

QString MainStatusBar::paneText(int pane) const {
    return m_panes[pane]->text();
}

QString MainStatusBar::paneTooltip(int pane) const {
    return m_panes[pane]->toolTip();
}

void MainStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // The first two panes end at a quarter and at half of the width.
    const int width = event->size().width();
    const int quarter = int(width * 0.25);
    const int half = int(width * 0.5);
    m_panes[0]->setFixedWidth(quarter);
    m_panes[1]->setFixedWidth(half - quarter);
}
