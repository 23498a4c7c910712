/*
 * Lets Qt's own markup guess decide; the pre style keeps spaces and line breaks.
 */
#include "controls/text/plain_tooltip.h"

#include <QTextDocument>

QString PlainTooltip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
