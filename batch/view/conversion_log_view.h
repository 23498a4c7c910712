// ConversionLogView: the progress window's log. One row per line: a hidden column holding its
// severity, the line number, the time and the text; information in blue, errors in red, on rows that
// alternate between two backgrounds.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <QTreeWidget>
#include <vector>

class ConversionLogView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { ColumnSeverity, ColumnNumber, ColumnTime, ColumnText };

    struct Line {
        QString number;
        QString time;
        QString text;
        LogSeverity severity = LOG_INFO;
    };

    explicit ConversionLogView(QWidget* parent = nullptr);

    // Appends lines and scrolls to the last; the text column grows to fit them.
    void appendLines(const std::vector<Line>& lines);
    // Empties the log; the text column fits the lines that come after.
    void clearLines();

    // The specified blue and red on alternating light rows; on a dark palette, dark rows and the two
    // colours lightened to read on them.
    QColor textColor(LogSeverity severity, int row) const;
    QColor rowBackground(int row) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    int m_textWidth = 0; // the widest text since the log was last emptied
};
