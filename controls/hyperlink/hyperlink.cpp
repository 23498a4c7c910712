#include "controls/hyperlink/hyperlink.h"

#include "controls/text/message_box.h"
#include "controls/text/plain_tooltip.h"
#include "controls/theme/theme_colours.h"
#include "platform/shell/shell_services.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

namespace {

// Only addresses that a browser or a mail program opens; a file, a script or a program named by a
// link would run whatever the desktop associates with it.
bool IsOpenable(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    return scheme == u"mailto" && !url.path().isEmpty();
}

} // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // A file name or an address with '<' in it must read as it is.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Fitted to its text, so that only the text is clickable and not the rest of the row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    m_hoverTimer.setInterval(HoverInterval);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CHyperLink::checkPointer);
    updateLook();
}

void CHyperLink::SetLinkURL(const QString& target) {
    m_target = target;
    if (text().isEmpty())
        setText(target);
}

QString CHyperLink::linkUrl() const {
    return m_target.isEmpty() ? text() : m_target;
}

void CHyperLink::setUnderlineMode(int mode) {
    m_underlineMode = mode;
    updateLook();
}

// The desktop only says whether an address opened. The two failures told apart here get the reason
// texts of a denied access (the link refuses the address) and of a missing association (nothing took it).
void CHyperLink::OpenLink() {
    const QUrl url(linkUrl(), QUrl::StrictMode);
    if (!IsOpenable(url)) {
        warn(QStringLiteral("The operating system denied\naccess to the specified file."));
        return;
    }
    if (!Shell().open(url)) {
        warn(QStringLiteral("There is no application associated\nwith the given filename extension."));
        return;
    }
    m_visited = true;
    updateLook();
}

void CHyperLink::warn(const QString& reason) {
    QApplication::beep();
    // Not exec(): the click that led here returns at once, and the link cannot be clicked again
    // underneath the open box, which is modal to the link's window.
    OpenMessageBox(window(), {.icon = QMessageBox::Warning,
                              .text = QStringLiteral("Unable to open hyperlink:\n\n") + reason});
}

bool CHyperLink::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), tooltipText(), this, rect());
        return true;
    }
    const bool handled = QLabel::event(event);
    // A new palette (the desktop switched to a dark theme) may need the link's colour lightened.
    if (event->type() == QEvent::PaletteChange)
        updateLook();
    return handled;
}

QString CHyperLink::tooltipText() const {
    return PlainTooltip(linkUrl());
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()))
        setOver(true);
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (!clicked)
        return;
    // The page or the mail program comes up in front; the link should not look hovered when the
    // pointer is back.
    setOver(false);
    OpenLink();
}

void CHyperLink::leaveEvent(QEvent* event) {
    setOver(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::setOver(bool over) {
    if (m_over == over)
        return;
    m_over = over;
    if (over)
        m_hoverTimer.start();
    else
        m_hoverTimer.stop();
    updateLook();
}

void CHyperLink::checkPointer() {
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        setOver(false);
}

void CHyperLink::updateLook() {
    QColor colour = QColor::fromRgba(m_over ? HoverColour : m_visited ? VisitedColour : LinkColour);
    // The link colours are meant for a light dialog; on a dark one they are lightened until they read.
    const QColor background = palette().color(QPalette::Window);
    if (theme::IsDarkPalette(palette()))
        colour = theme::ReadableOn(colour, background);
    if (palette().color(QPalette::WindowText) != colour) {
        QPalette look = palette();
        look.setColor(QPalette::WindowText, colour);
        setPalette(look);
    }
    // The font is set only when the underline changes, so that the link keeps following its dialog's
    // font until then.
    const bool underline =
        m_underlineMode == UnderlineAlways || (m_underlineMode == UnderlineHover && m_over);
    if (font().underline() != underline) {
        QFont look = font();
        look.setUnderline(underline);
        setFont(look);
    }
}
