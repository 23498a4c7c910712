/*
 * Drives a modeless window with two single-shot timers: one delays its appearance, the other
 * limits how often the progress line is repainted. A load calls beginLoad or showNow, then
 * setProgressLine as it goes, and endLoad last. Cancelling only emits a signal.
 */
#include "filelist/view/processing_window.h"

#include "engine/visible_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kInitialCaption = QStringLiteral("Processing Audio Files...");
}

CProcessing::CProcessing(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kInitialCaption);
    setModal(false);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    // The progress line is also the caption; the label shows it whole where a title bar would cut it.
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMinimumHeight(m_label->fontMetrics().lineSpacing() * 2);
    layout->addWidget(m_label);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // a marquee
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProcessing::reject);
    layout->addWidget(buttons);

    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &CProcessing::showNow);
    m_lineTimer.setSingleShot(true);
    connect(&m_lineTimer, &QTimer::timeout, this, &CProcessing::applyLine);
}

void CProcessing::beginLoad() {
    m_line.clear();
    // Applied directly, without the timer, so the last load's line is gone before the window can
    // appear.
    applyLine();
    centreOverOwner();
    m_showTimer.start(500);
}

void CProcessing::showNow() {
    m_showTimer.stop();
    if (!isVisible()) {
        centreOverOwner();
        show();
    }
}

void CProcessing::endLoad() {
    // Without this, a load ending after 200 ms would still bring the window up at 500 ms.
    m_showTimer.stop();
    hide();
}

void CProcessing::setProgressLine(const QString& text) {
    m_line = VisibleText(text);
    // A running timer is not restarted, or steady calls would postpone the update forever. Lines
    // at 0, 50 and 90 ms give one update at 100 ms, showing the third.
    if (!m_lineTimer.isActive())
        m_lineTimer.start(100);
}

void CProcessing::applyLine() {
    setWindowTitle(m_line.isEmpty() ? kInitialCaption : m_line);
    m_label->setText(m_line);
}

// QDialog::reject is not called, so the window stays until endLoad hides it.
void CProcessing::reject() {
    emit cancelRequested();
}

void CProcessing::centreOverOwner() {
    if (QWidget* owner = parentWidget()) {
        // The size must be settled first, because rect() is used to find the centre.
        adjustSize();
        move(owner->geometry().center() - rect().center());
    }
}
