#include "controls/report_list/report_ctrl.h"

#include "controls/report_list/report_sort.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <chrono>

namespace {
uint32_t MillisecondsSinceStart() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Row backgrounds, as 0xRRGGBB: marked (unreadable) rows, then odd and even rows, each for the other
// columns and for the highlighted primary sort column.
constexpr QRgb kMarkedRow = 0xFFE1F1;
constexpr QRgb kOddRow = 0xF3F5FC;
constexpr QRgb kOddRowSortColumn = 0xEBEEFA;
constexpr QRgb kEvenRow = 0xFFFFFF;
constexpr QRgb kEvenRowSortColumn = 0xF7F8FD;

// Catches the header's context menu: only a mouse click inside the header opens the column menu.
class HeaderMenuFilter : public QObject {
public:
    explicit HeaderMenuFilter(CReportCtrl* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        auto* header = static_cast<QWidget*>(watched);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard || !header->rect().contains(menuEvent->pos()))
            return true;
        const std::unique_ptr<QMenu> menu = m_list->createHeaderMenu();
        menu->exec(menuEvent->globalPos());
        return true;
    }

private:
    CReportCtrl* m_list;
};
} // namespace

CReportCtrl::CReportCtrl(QWidget* parent) : QTreeView(parent), m_model(new ReportModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);

    QHeaderView* columns = header();
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(true);
    columns->setMinimumSectionSize(0);
    columns->setSortIndicatorShown(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->installEventFilter(new HeaderMenuFilter(this));
    connect(columns, &QHeaderView::sectionClicked, this, &CReportCtrl::onColumnClicked);
    connect(columns, &QHeaderView::sectionMoved, this, &CReportCtrl::onSectionMoved);
    connect(columns, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { AutoSizeColumn(column); });
    // The editor keeps its place while a column under or left of it changes width: the edit goes.
    connect(columns, &QHeaderView::sectionResized, this, [this] { EndEdit(false); });

    m_clickEditTimer.setSingleShot(true);
    connect(&m_clickEditTimer, &QTimer::timeout, this, &CReportCtrl::openClickedCell);
}

CReportCtrl::~CReportCtrl() = default;

void CReportCtrl::SetShowHint(bool show) {
    m_showHint = show;
    viewport()->update();
}

bool CReportCtrl::SetSortable(bool sortable) {
    if (isHeaderHidden())
        return false;
    header()->setSectionsClickable(sortable);
    header()->update();
    return true;
}

void CReportCtrl::SetHeaderImage(int column, int image) {
    if (!validColumn(column))
        return;
    m_headerImages[column] = image;
    // The header draws one arrow, in the style of the desktop, at the right of its title.
    int arrowColumn = -1;
    for (int i = 0; i < int(m_headerImages.size()); ++i)
        if (m_headerImages[i] != 0)
            arrowColumn = i;
    header()->setSortIndicatorShown(arrowColumn >= 0);
    // The header draws Qt's ascending order as an arrow pointing down; the list's ascending arrow
    // points up, so it asks for the other one.
    if (arrowColumn >= 0)
        header()->setSortIndicator(arrowColumn, m_headerImages[arrowColumn] == 1 ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder);
}

int CReportCtrl::headerImage(int column) const {
    return validColumn(column) ? m_headerImages[column] : 0;
}

int CReportCtrl::InsertReportColumn(int index, const QString& title, Qt::Alignment alignment, int width) {
    EndEdit(true);
    const int inserted = m_model->insertColumn(index, {title, alignment});
    m_columnStates.insert(m_columnStates.begin() + inserted, ColumnState{true, width, -1});
    m_headerImages.insert(m_headerImages.begin() + inserted, 0);
    header()->resizeSection(inserted, width);
    return inserted;
}

int CReportCtrl::GetColumnCount() const {
    return m_model->columnCount();
}

bool CReportCtrl::ShowColumn(int column, bool show) {
    // The columns move under the editor; what was typed is kept.
    EndEdit(true);
    QHeaderView* columns = header();
    const int n = columns->count();
    std::vector<int> order(n); // position -> column
    for (int position = 0; position < n; ++position)
        order[position] = columns->logicalIndex(position);
    ColumnState& state = m_columnStates[column];

    if (show) {
        // A column shown again travels right past every column up to its restore limit and past hidden
        // ones; after hiding, the limit is the column count, so it ends at the right end.
        int p = -1;
        for (int q = 0; q < n; ++q) {
            if (order[q] == column) {
                p = q;
            } else if (p >= 0 && (q <= state.restoreLimit || !m_columnStates[order[q]].visible)) {
                std::swap(order[p], order[q]);
                p = q;
            }
        }
    } else {
        // A hidden column moves to the left end, where the hidden columns collect.
        int p = -1;
        for (int q = n - 1; q >= 0; --q) {
            if (order[q] == column) {
                state.restoreLimit = n;
                p = q;
            } else if (p >= 0) {
                std::swap(order[p], order[q]);
                p = q;
            }
        }
    }

    m_correctingMove = true;
    for (int position = 0; position < n; ++position) {
        const int current = columns->visualIndex(order[position]);
        if (current != position)
            columns->moveSection(current, position);
    }
    m_correctingMove = false;

    if (show) {
        state.visible = true;
        columns->showSection(column);
        columns->resizeSection(column, state.savedWidth & 0xFFFF);
    } else {
        const int width = columns->sectionSize(column);
        columns->hideSection(column);
        state.visible = false;
        state.savedWidth = width;
    }
    viewport()->update();
    return true;
}

int CReportCtrl::storedColumnWidth(int column) const {
    return m_columnStates[column].visible ? header()->sectionSize(column) : m_columnStates[column].savedWidth;
}

void CReportCtrl::AutoSizeColumn(int column) {
    for (int i = 0; i < GetColumnCount(); ++i)
        if ((column == -1 || i == column) && m_columnStates[i].visible)
            resizeColumnToContents(i);
}

void CReportCtrl::EnsureColumnVisible(int column, bool partialOk) {
    if (!validColumn(column))
        return;
    const int left = header()->sectionViewportPosition(column);
    const int width = header()->sectionSize(column);
    const int clientWidth = viewport()->width();
    if (partialOk && left < clientWidth && left + width > 0)
        return;
    // A column that fits and starts in view only needs its right edge brought in; any other gets its
    // left edge on the left edge of the list.
    const int shift = (width <= clientWidth && left >= 0) ? std::max(0, left + width - clientWidth) : left;
    if (shift != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift);
}

std::unique_ptr<QMenu> CReportCtrl::createHeaderMenu() {
    auto menu = std::make_unique<QMenu>(this);
    for (int column = 0; column < GetColumnCount(); ++column) {
        if (column == 3 || column == 12)
            menu->addSeparator();
        QAction* item = menu->addAction(m_model->column(column).title);
        item->setCheckable(true);
        item->setChecked(m_columnStates[column].visible);
        item->setEnabled(column > 1);
        connect(item, &QAction::triggered, this,
                [this, column] { ShowColumn(column, !IsColumnVisible(column)); });
    }
    return menu;
}

int CReportCtrl::InsertReportItem(int index, const QString& text, std::any userData) {
    if (GetColumnCount() == 0)
        return -1;
    EndEdit(true);
    const int row = m_model->insertRow(index, std::move(userData));
    m_model->row(row).texts[0] = text;
    return row;
}

int CReportCtrl::insertRowWithTexts(int index, std::vector<QString> texts, std::any userData,
                                    QIcon firstImage) {
    if (GetColumnCount() == 0)
        return -1;
    EndEdit(true);
    return m_model->insertRow(index, std::move(userData), std::move(texts), std::move(firstImage));
}

bool CReportCtrl::SetCellText(int row, int column, const QString& text) {
    EndEdit(true);
    if (!validRow(row) || !validColumn(column))
        return false;
    m_model->row(row).texts[column] = text;
    m_model->cellsChanged(row, row, column, column);
    return true;
}

QString CReportCtrl::cellText(int row, int column) const {
    if (!validRow(row) || !validColumn(column))
        return {};
    return m_model->row(row).texts[column];
}

bool CReportCtrl::SetCellNumber(int row, int column, double value, int decimals) {
    QString text;
    if (decimals >= 0) {
        text = QString::asprintf("%.*f", decimals, value);
    } else {
        text = QString::asprintf("%f", value);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        while (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return SetCellText(row, column, text);
}

bool CReportCtrl::SetCellImage(int row, int column, const QIcon& image) {
    if (!validRow(row) || !validColumn(column))
        return false;
    std::vector<QIcon>& images = m_model->row(row).images;
    if (images.size() <= size_t(column))
        images.resize(GetColumnCount());
    images[column] = image;
    m_model->cellsChanged(row, row, column, column);
    return true;
}

namespace {
template <class Apply> void ForCells(int rows, int columns, int row, int column, Apply apply) {
    const bool oneRow = row >= 0 && row < rows;
    const bool oneColumn = column >= 0 && column < columns;
    for (int r = oneRow ? row : 0; r < (oneRow ? row + 1 : rows); ++r)
        for (int c = oneColumn ? column : 0; c < (oneColumn ? column + 1 : columns); ++c)
            apply(r, c);
}
} // namespace

void CReportCtrl::SetCellTextColor(int row, int column, const QColor& color) {
    ForCells(rowCount(), GetColumnCount(), row, column,
             [&](int r, int c) { m_model->row(r).textColors[c] = color; });
    cellsChanged(row, column);
}

void CReportCtrl::SetCellBkColor(int row, int column, const QColor& color) {
    ForCells(rowCount(), GetColumnCount(), row, column,
             [&](int r, int c) { m_model->row(r).backgroundColors[c] = color; });
    cellsChanged(row, column);
}

void CReportCtrl::cellsChanged(int row, int column) {
    if (rowCount() == 0)
        return;
    const bool oneRow = validRow(row);
    const bool oneColumn = validColumn(column);
    m_model->cellsChanged(oneRow ? row : 0, oneRow ? row : rowCount() - 1, oneColumn ? column : 0,
                          oneColumn ? column : GetColumnCount() - 1);
}

int CReportCtrl::GetRowStates(int row) const {
    if (!validRow(row))
        return 0;
    const bool selected = selectionModel()->isRowSelected(row, {});
    const bool focused = currentIndex().isValid() && currentIndex().row() == row;
    // The list has no check boxes, so no row is ever checked.
    return (selected ? ROW_SELECTED : ROW_UNSELECTED) | ROW_UNCHECKED |
           (focused ? ROW_FOCUSED : ROW_UNFOCUSED);
}

bool CReportCtrl::SetRowStates(int row, int flags) {
    if (!validRow(row) || flags == 0)
        return false;
    const QModelIndex index = m_model->index(row, 0);
    if (flags & ROW_SELECTED)
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (flags & ROW_UNSELECTED)
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (flags & ROW_FOCUSED)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if ((flags & ROW_UNFOCUSED) && currentIndex().row() == row)
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    return true;
}

namespace {
bool Matches(int filter, int states) {
    if (filter == 0)
        return false;
    return (filter & ROW_ALL) || (states & filter) == filter;
}
} // namespace

int CReportCtrl::SetAllRowStates(int filter, int flags) {
    if (filter == 0 || flags == 0)
        return 0;
    int touched = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (Matches(filter, GetRowStates(row))) {
            SetRowStates(row, flags);
            ++touched;
        }
    return touched;
}

void CReportCtrl::InvertSelection() {
    if (rowCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(rowCount() - 1, GetColumnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

int CReportCtrl::CountRows(int filter) const {
    if (filter == ROW_ALL)
        return rowCount();
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += Matches(filter, GetRowStates(row)) ? 1 : 0;
    return count;
}

int CReportCtrl::FindNextRow(int filter, int after) const {
    for (int row = std::max(after + 1, 0); row < rowCount(); ++row)
        if (Matches(filter, GetRowStates(row)))
            return row;
    return -1;
}

bool CReportCtrl::DeleteRow(int row, bool selectNext) {
    if (!validRow(row))
        return false;
    // The text typed for the row that goes is dropped with it.
    EndEdit(row != m_editRow);
    // The host may have changed the rows on hearing of the committed edit.
    if (!validRow(row))
        return false;
    m_model->removeRows(row, 1);
    if (selectNext && validRow(row))
        SetRowStates(row, ROW_SELECTED);
    return true;
}

int CReportCtrl::DeleteRows(int filter) {
    EndEdit(false);
    if (filter & ROW_ALL) {
        const int count = rowCount();
        m_model->removeAllRows();
        return count;
    }
    // Runs of matching rows go at once, from the bottom up so the indexes above stay valid.
    int deleted = 0;
    int row = rowCount() - 1;
    while (row >= 0) {
        if (!Matches(filter, GetRowStates(row))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && Matches(filter, GetRowStates(first - 1)))
            --first;
        m_model->removeRows(first, row - first + 1);
        deleted += row - first + 1;
        row = first - 1;
    }
    return deleted;
}

int CReportCtrl::MoveRow(int from, int to) {
    if (!validRow(from))
        return -1;
    EndEdit(true);
    if (!validRow(from))
        return -1;
    to = std::clamp(to, 0, rowCount() - 1);
    if (to != from)
        m_model->moveRow(from, to);
    return to;
}

void CReportCtrl::onColumnClicked(int column) {
    ApplyColumnClick(m_sortOrder, column);
    EndEdit(true);
    if (column < GetColumnCount() && !isHeaderHidden() && header()->sectionsClickable())
        SortRows(0, rowCount() - 1, true);
}

void CReportCtrl::onSectionMoved(int logical, int, int newVisual) {
    EndEdit(false);
    if (m_correctingMove)
        return;
    // Nothing may be dropped among the hidden columns, which collect at the left end.
    int hidden = 0;
    for (int column = 0; column < header()->count(); ++column)
        hidden += header()->isSectionHidden(column) ? 1 : 0;
    if (newVisual < hidden) {
        m_correctingMove = true;
        header()->moveSection(header()->visualIndex(logical), hidden);
        m_correctingMove = false;
    }
}

void CReportCtrl::SortRows(int first, int last, bool highlight) {
    if (m_sortOrder.empty())
        return;
    EndEdit(true);
    ListBusyFlag = true;
    setUpdatesEnabled(false);
    const ColumnSortInfo primary = m_sortOrder.front();

    if (first >= 0 && first < last && last < rowCount()) {
        m_sortTexts = EncodeSortTexts(*m_model, m_sortOrder, m_comparer);
        std::vector<int> range;
        for (int row = first; row <= last; ++row)
            range.push_back(row);
        QuickSortRows(range, primary.ascending != 0,
                      [this, column = primary.column](int a, int b) { return CompareRows(a, b, column, 0); });
        std::vector<int> order(rowCount());
        for (int row = 0; row < rowCount(); ++row)
            order[row] = row;
        std::copy(range.begin(), range.end(), order.begin() + first);
        m_model->reorderRows(order);
        m_sortTexts.clear();
    }

    QMetaObject::invokeMethod(
        this, [this, primary] { emit sorted(primary.column, primary.ascending != 0); }, Qt::QueuedConnection);
    ColorizeRows(highlight);
    ListBusyFlag = false;
}

int CReportCtrl::CompareRows(int rowA, int rowB, int column, int depth) const {
    const ReportRow& a = m_model->row(rowA);
    const ReportRow& b = m_model->row(rowB);
    std::optional<int> result = m_comparer ? m_comparer(a, b, column) : std::nullopt;
    if (!result) {
        if (!m_sortTexts.empty() && !m_sortTexts[column].empty())
            result = CompareBytes(m_sortTexts[column][rowA], m_sortTexts[column][rowB]);
        else
            result = CompareBytes(QFile::encodeName(a.texts[column]), QFile::encodeName(b.texts[column]));
    }
    if (*result == 0 && depth < int(m_sortOrder.size()) - 1)
        return CompareRows(rowA, rowB, m_sortOrder[depth + 1].column, depth + 1);
    return *result;
}

void CReportCtrl::ColorizeRows(bool highlight) {
    setUpdatesEnabled(false);
    const int sortColumn = m_sortOrder.empty() ? -1 : m_sortOrder.front().column;
    for (int row = 0; row < rowCount(); ++row) {
        ReportRow& cells = m_model->row(row);
        const bool marked = m_marker && m_marker(cells);
        for (int column = 0; column < GetColumnCount(); ++column) {
            const bool sortCell = highlight && column == sortColumn;
            QRgb rgb = kMarkedRow;
            if (!marked)
                rgb = (row % 2) ? (sortCell ? kOddRowSortColumn : kOddRow)
                                : (sortCell ? kEvenRowSortColumn : kEvenRow);
            cells.backgroundColors[column] = QColor::fromRgb(rgb);
        }
    }
    if (rowCount() > 0)
        m_model->cellsChanged(0, rowCount() - 1, 0, GetColumnCount() - 1);
    setUpdatesEnabled(true);
    viewport()->update();
}

QString CReportCtrl::HintText(uint32_t tickMs) {
    static const char* const texts[] = {
        "Drag & Drop files and folders here",
        "Add files by clicking the \"Add Files\" toolbar button",
        "Add folder by clicking the \"Add Folder\" toolbar button",
        "Add subfolders by clicking the \"Add SubFolders\" toolbar button",
        "When you select one folder of the left folder tree, press the CTRL key at the same time, the soft "
        "will "
        "search and add all audio files in the subfolders",
        "When you select one folder of the left folder tree, press the SHIFT key at the same time, the soft "
        "will "
        "NOT clear the existing file list",
        "You can drag & drop files in the file list to Windows Explorer to copy these files",
        "Right click items in the file list and click the floating popup menu to perform various file "
        "operations",
        "Click the column header to sort the file list",
        "Right click the column header and click the floating popup menu to show/hide columns",
    };
    return QString::fromLatin1(texts[(tickMs / 6000) % 10]);
}

QColor CReportCtrl::HintColor() {
    return QColor(0x6A, 0x6A, 0xFF);
}

void CReportCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_showHint && rowCount() == 0)
        paintHint();
}

void CReportCtrl::paintHint() {
    QPainter painter(viewport());
    QFont font = painter.font();
    font.setPointSizeF(15.6);
    painter.setFont(font);
    QRect area = viewport()->rect();
    const QString text = HintText(MillisecondsSinceStart());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const int height = painter.fontMetrics().height();
    area.setTop(area.top() + area.height() / 2 - height);
    painter.setPen(HintColor());
    painter.drawText(area, flags, text);
}

void CReportCtrl::keyPressEvent(QKeyEvent* event) {
    // A key after a click on the selected row means the user is doing something other than renaming.
    cancelClickEdit();
    // The space bar does nothing here: it would toggle the current row's selection.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::ControlModifier) &&
        (event->modifiers() & Qt::KeypadModifier)) {
        AutoSizeColumn(-1);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
