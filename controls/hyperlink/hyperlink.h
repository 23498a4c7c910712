// CHyperLink: a text in a dialog that opens a web page or a new mail when clicked, as the two links of
// the about box do. It looks like a link (link colours, a pointing hand, its target as tooltip, an
// underline while the pointer is over it) and opens nothing but web and mail addresses.
#pragma once

#include <QLabel>
#include <QTimer>

class CHyperLink : public QLabel {
    Q_OBJECT

public:
    // UnderlineMode: underlined while the pointer is over the link, always, or (any other value) never.
    static constexpr int UnderlineHover = -1;
    static constexpr int UnderlineAlways = 1;
    static constexpr int UnderlineNever = 0;

    // Blue, purple once opened, red under the pointer: the colours people know links by.
    static constexpr QRgb LinkColour = 0xFF0000EE;
    static constexpr QRgb VisitedColour = 0xFF551A8B;
    static constexpr QRgb HoverColour = 0xFFFF0000;

    // How often the link looks whether the pointer is still over it while it shows the hover look.
    static constexpr int HoverInterval = 100;

    // The text is shown as plain text, never as markup. Links open through the desktop's shell.
    explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);

    // The address the link opens. Without one the text is the address; without a text the link shows
    // the address.
    void SetLinkURL(const QString& target);
    QString linkUrl() const;

    void setUnderlineMode(int mode);
    int underlineMode() const { return m_underlineMode; }

    // True once the link has been opened; it stays so for the life of the link.
    bool isVisited() const { return m_visited; }

    // Opens the target. A refused address (anything but http, https and mailto) or a failed open
    // beeps and shows a warning with the reason; only a successful open marks the link visited.
    void OpenLink();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setOver(bool over);
    void checkPointer();
    void updateLook();
    QString tooltipText() const;
    void warn(const QString& reason);

    QString m_target;
    // Some ways of leaving give the link no leave event (the pointer jumping into a window that opened
    // over it); the timer notices those.
    QTimer m_hoverTimer;
    int m_underlineMode = UnderlineHover;
    bool m_over = false;
    bool m_visited = false;
    bool m_pressed = false;
};
