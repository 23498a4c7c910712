#include "path_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace {
// Tooltips guess whether a text is markup; a path that looks like some is escaped into markup that
// shows it as it is.
QString PlainTooltip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
} // namespace

PathLabel::PathLabel(QWidget* parent) : QWidget(parent) {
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
