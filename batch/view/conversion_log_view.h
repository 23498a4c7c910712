// ConversionLogView: the progress window's log. One row per line: a hidden column holding its
// severity, the line number, the time and the text; information in blue, errors in red, on rows that
// alternate between two backgrounds.
#pragma once

#include "conversion_observer.h"

#include <QTreeWidget>

class ConversionLogView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { ColumnSeverity, ColumnNumber, ColumnTime, ColumnText };

    explicit ConversionLogView(QWidget* parent = nullptr);

    // Appends a line and scrolls to it; the text column grows to fit it.
    void appendLine(const QString& number, const QString& time, const QString& text, LogSeverity severity);
    // Empties the log; the text column fits the lines that come after.
    void clearLines();

    static QColor textColor(LogSeverity severity);
    static QColor rowBackground(int row);

private:
    int m_textWidth = 0; // the widest text since the log was last emptied
};
