#include "controls/window_layout/splitter.h"

#include "platform/window_state/window_state_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>

namespace {

constexpr int kBarHalfWidth = 3;
const QString kPositionEntry = QStringLiteral("VertSplitPos");

} // namespace

CSSplitter::CSSplitter(QWidget* parent)
    : QWidget(parent), m_bar(new QWidget(this)), m_tracker(new QRubberBand(QRubberBand::Line, this)) {
    // The bar leaves the mouse to the splitter; it is there for its cursor.
    m_bar->setCursor(Qt::SplitHCursor);
    m_bar->hide();
    m_tracker->hide();
}

void CSSplitter::CreateSplitter(QWidget* left, QWidget* right, int id, int minLeft, int minRight,
                                WindowStateStore* store) {
    m_left = left;
    m_right = right;
    m_id = id;
    m_minLeft = minLeft;
    m_minRight = minRight;
    m_store = store;

    left->setParent(this);
    right->setParent(this);
    // The bar overlaps the panes' inner edges, and the tracker is drawn over everything.
    m_bar->raise();
    m_tracker->raise();

    m_leftWidth = 2 * minLeft;
    if (m_store) {
        if (const std::optional<int> stored = m_store->readInt(section(), kPositionEntry))
            m_leftWidth = qBound(0, *stored, QWIDGETSIZE_MAX);
    }
    m_leftShown = true;
    // Not clamped yet: the size is not known before the first resize, which clamps.
    layOutAt(m_leftWidth + 1);
    left->show();
    right->show();
    m_bar->show();
}

void CSSplitter::HideLeftPane() {
    if (m_dragging)
        endDrag(true);
    m_leftShown = false;
    if (m_left)
        m_left->hide();
    m_bar->hide();
    layOut();
}

void CSSplitter::ShowLeftPane() {
    if (!m_left)
        return;
    m_leftShown = true;
    layOut();
    m_left->show();
    m_bar->show();
}

bool CSSplitter::savePosition() {
    if (!m_store || m_leftRect.isEmpty())
        return true;
    return m_store->writeInt(section(), kPositionEntry, m_leftRect.left() + m_leftRect.width());
}

void CSSplitter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void CSSplitter::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !m_leftShown || m_dragging || !m_barRect.contains(pos)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_focusBeforeDrag = QApplication::focusWidget();
    // The cursor goes with the grab, so it stays a split cursor wherever the mouse is dragged.
    grabMouse(Qt::SplitHCursor);
    // For Escape.
    setFocus(Qt::MouseFocusReason);
    m_tracker->setGeometry(barRectAt(clampedBar(pos.x())));
    m_tracker->show();
}

void CSSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_tracker->setGeometry(barRectAt(clampedBar(event->position().toPoint().x())));
}

void CSSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int x = clampedBar(event->position().toPoint().x());
    endDrag(true);
    layOutAt(x);
    m_leftWidth = m_leftRect.width();
}

void CSSplitter::keyPressEvent(QKeyEvent* event) {
    if (m_dragging && event->key() == Qt::Key_Escape) {
        endDrag(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSSplitter::focusOutEvent(QFocusEvent* event) {
    // Another window took the keyboard: Escape can no longer reach us, so the drag ends as if cancelled,
    // leaving the focus where it went.
    if (m_dragging)
        endDrag(false);
    QWidget::focusOutEvent(event);
}

QString CSSplitter::section() const {
    return QStringLiteral("splt\\init_v") + QString::number(m_id);
}

int CSSplitter::clampedBar(int x) const {
    // When the window is too narrow for both minimums, the left one wins.
    return qMax(m_minLeft, qMin(x, width() - m_minRight));
}

QRect CSSplitter::barRectAt(int x) const {
    return QRect(x - kBarHalfWidth, 0, 2 * kBarHalfWidth, height());
}

void CSSplitter::layOutAt(int x) {
    if (!m_left || !m_right)
        return;
    m_barPosition = x;
    m_barRect = barRectAt(x);
    m_leftRect = QRect(0, 0, x - kBarHalfWidth / 2, height());
    const int rightStart = m_leftRect.left() + m_leftRect.width() + kBarHalfWidth;
    m_left->setGeometry(0, 0, qMax(0, m_leftRect.width()), height());
    m_right->setGeometry(rightStart, 0, qMax(0, width() - rightStart), height());
    m_bar->setGeometry(m_barRect);
}

void CSSplitter::layOut() {
    if (!m_right)
        return;
    if (m_leftShown)
        layOutAt(clampedBar(m_leftWidth + 1));
    else
        m_right->setGeometry(rect());
}

void CSSplitter::endDrag(bool giveFocusBack) {
    m_dragging = false;
    m_tracker->hide();
    releaseMouse();
    if (giveFocusBack) {
        if (m_focusBeforeDrag)
            m_focusBeforeDrag->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    m_focusBeforeDrag.clear();
}
