#include "conversion_log_view.h"

#include <QHeaderView>

namespace {
// Room for the cell's margins around the text.
constexpr int kTextPadding = 16;
} // namespace

ConversionLogView::ConversionLogView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setHeaderLabels({QString(), QStringLiteral("#"), QStringLiteral("Time"), QStringLiteral("Description")});

    QHeaderView* bar = header();
    bar->setMinimumSectionSize(0);
    bar->setSectionsMovable(true);
    bar->setStretchLastSection(true);
    bar->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headerItem()->setTextAlignment(ColumnNumber, Qt::AlignCenter);
    headerItem()->setTextAlignment(ColumnTime, Qt::AlignCenter);
    // The severity, number and time columns keep their widths; only the text column can be resized.
    const int widths[] = {0, 55, 63, 500};
    for (int column = ColumnSeverity; column <= ColumnText; ++column) {
        bar->resizeSection(column, widths[column]);
        if (column != ColumnText)
            bar->setSectionResizeMode(column, QHeaderView::Fixed);
    }
}

QColor ConversionLogView::textColor(LogSeverity severity) {
    return severity == LOG_INFO ? QColor(0x00, 0x00, 0xFF) : QColor(0xFF, 0x00, 0x00);
}

QColor ConversionLogView::rowBackground(int row) {
    return row % 2 == 1 ? QColor(0xF3, 0xF5, 0xFC) : QColor(0xFF, 0xFF, 0xFF);
}

void ConversionLogView::appendLine(const QString& number, const QString& time, const QString& text,
                                   LogSeverity severity) {
    auto* item = new QTreeWidgetItem({QString(), number, time, text});
    item->setData(ColumnSeverity, Qt::UserRole, int(severity));
    item->setTextAlignment(ColumnNumber, Qt::AlignCenter);
    item->setTextAlignment(ColumnTime, Qt::AlignCenter);
    // Rows are only ever appended or all removed, so a row's index, and with it its background, never
    // changes.
    const QColor background = rowBackground(topLevelItemCount());
    const QColor foreground = textColor(severity);
    for (int column = ColumnSeverity; column <= ColumnText; ++column) {
        item->setBackground(column, background);
        item->setForeground(column, foreground);
    }
    addTopLevelItem(item);

    const int width = fontMetrics().horizontalAdvance(text) + kTextPadding;
    if (width > m_textWidth || topLevelItemCount() == 1) {
        m_textWidth = width;
        header()->resizeSection(ColumnText, width);
    }
    scrollToItem(item);
}

void ConversionLogView::clearLines() {
    clear();
    m_textWidth = 0;
}
