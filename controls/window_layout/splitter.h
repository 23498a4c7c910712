// CSSplitter: two panes side by side with a bar between them that the user drags to share the width, the
// left one can be hidden, and the bar's position is kept in the window-state store between sessions.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QRubberBand;
class WindowStateStore;

// The bar is dragged with a tracker line, and the panes are laid out once when the button is released, so
// that big lists are not laid out again at every mouse move. Escape during a drag leaves them as they
// were.
class CSSplitter : public QWidget {
    Q_OBJECT

public:
    explicit CSSplitter(QWidget* parent = nullptr);

    // Adopts the panes as children and lays them out at the position stored for `id` (section
    // "splt\init_v<id>"), by default twice `minLeft`. The bar keeps at least `minLeft` from the left
    // edge and `minRight` from the right edge. Without a store the default position is used and
    // savePosition writes nothing.
    void CreateSplitter(QWidget* left, QWidget* right, int id, int minLeft, int minRight,
                        WindowStateStore* store);

    void HideLeftPane();
    void ShowLeftPane();
    bool IsLeftPaneVisible() const { return m_leftShown; }

    // For the owner when its window closes: stores the left pane's width, or, while it is hidden, the
    // width it had before. Stores nothing while the left pane has no area, as in a splitter squeezed to
    // no height. False only when a write did not reach the disk.
    bool savePosition();

    // The bar's centre in this widget's coordinates, as last laid out.
    int barPosition() const { return m_barPosition; }
    // The left pane's width as read at creation or set by the last drag; resizing the window does not
    // change it, so that the pane gets its width back when the window grows again.
    int leftWidth() const { return m_leftWidth; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString section() const;
    int clampedBar(int x) const;
    QRect barRectAt(int x) const;
    void layOutAt(int x);
    void layOut();
    void endDrag(bool giveFocusBack);

    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    // Shows the split cursor over the bar; the panes would otherwise pass the splitter's cursor on to
    // themselves.
    QWidget* m_bar = nullptr;
    QRubberBand* m_tracker = nullptr;
    WindowStateStore* m_store = nullptr;
    QPointer<QWidget> m_focusBeforeDrag;

    int m_id = 0;
    int m_minLeft = 0;
    int m_minRight = 0;
    int m_leftWidth = 0;
    int m_barPosition = 0;
    QRect m_barRect;
    // Where the left pane was last laid out; kept while it is hidden.
    QRect m_leftRect;
    bool m_leftShown = true;
    bool m_dragging = false;
};
