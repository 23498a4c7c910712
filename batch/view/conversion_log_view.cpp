#include "batch/view/conversion_log_view.h"

#include "controls/theme/theme_colours.h"
#include "engine/visible_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {
// Room for the cell's margins around the text.
constexpr int kTextPadding = 16;
constexpr int kTextMargin = 4;

// Draws a cell as its colours and text say, and nothing else: the log is repainted with every burst of
// lines while a batch runs, and the style's item drawing costs many times more.
class LogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, selected ? option.palette.brush(group, QPalette::Highlight)
                                                : index.data(Qt::BackgroundRole).value<QBrush>());
        painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                                 : index.data(Qt::ForegroundRole).value<QBrush>().color());
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                          int(alignment ? alignment : Qt::AlignLeft | Qt::AlignVCenter) | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
};
} // namespace

ConversionLogView::ConversionLogView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new LogLineDelegate(this));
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

QColor ConversionLogView::textColor(LogSeverity severity, int row) const {
    const QColor colour = severity == LOG_INFO ? QColor(0x00, 0x00, 0xFF) : QColor(0xFF, 0x00, 0x00);
    // The log's blue and red are meant for its light rows; on the dark ones they are lightened.
    return theme::IsDarkPalette(palette()) ? theme::ReadableOn(colour, rowBackground(row)) : colour;
}

QColor ConversionLogView::rowBackground(int row) const {
    const theme::RowColours& colours = theme::RowColoursFor(palette());
    return QColor::fromRgb(row % 2 == 1 ? colours.oddRow : colours.evenRow);
}

void ConversionLogView::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // The lines already shown took their colours from the palette they were added under.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        const auto severity = LogSeverity(item->data(ColumnSeverity, Qt::UserRole).toInt());
        for (int column = ColumnSeverity; column <= ColumnText; ++column) {
            item->setBackground(column, rowBackground(row));
            item->setForeground(column, textColor(severity, row));
        }
    }
}

void ConversionLogView::appendLines(const std::vector<Line>& lines) {
    if (lines.empty())
        return;
    QList<QTreeWidgetItem*> items;
    int widest = 0;
    for (const Line& line : lines) {
        const QString text = VisibleText(line.text);
        auto* item = new QTreeWidgetItem({QString(), line.number, line.time, text});
        item->setData(ColumnSeverity, Qt::UserRole, int(line.severity));
        item->setTextAlignment(ColumnNumber, Qt::AlignCenter);
        item->setTextAlignment(ColumnTime, Qt::AlignCenter);
        // Rows are only ever appended or all removed, so a row's index, and with it its background,
        // never changes.
        const int row = topLevelItemCount() + int(items.size());
        const QColor background = rowBackground(row);
        const QColor foreground = textColor(line.severity, row);
        for (int column = ColumnSeverity; column <= ColumnText; ++column) {
            item->setBackground(column, background);
            item->setForeground(column, foreground);
        }
        items.append(item);
        widest = std::max(widest, fontMetrics().horizontalAdvance(text) + kTextPadding);
    }
    // The text column fits the lines since the log was last empty, however wide it started.
    const bool first = topLevelItemCount() == 0;
    addTopLevelItems(items);
    if (first || widest > m_textWidth) {
        m_textWidth = std::max(m_textWidth, widest);
        header()->resizeSection(ColumnText, m_textWidth);
    }
    scrollToItem(items.last());
}

void ConversionLogView::clearLines() {
    clear();
    m_textWidth = 0;
}
