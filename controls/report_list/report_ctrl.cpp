/*
 * Shows a model's rows as a flat, striped list whose columns can be sorted, moved, hidden and
 * sized. A header click updates the sort order kept by the model, SortRows has the model reorder
 * its rows, and the repaint that follows asks the list, through its delegate, for each cell's
 * colours. Column visibility and widths live in m_columnStates, which setModel sizes, so a model
 * must be set before columns are set up. Operations that move rows or columns first end an open
 * cell edit. Keyboard requests for a context menu leave as a signal with a screen position.
 */
#include "controls/report_list/report_ctrl.h"

#include "controls/keyboard/keyboard_menu.h"
#include "controls/theme/theme_colours.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <chrono>

namespace {
uint32_t MillisecondsSinceStart() {
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed. The 32-bit count wraps after
    // about 49.7 days, which for its one use merely changes which hint is shown.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Catches the header's context menu: only a mouse click inside the header opens the column menu.
class HeaderMenuFilter : public QObject {
public:
    explicit HeaderMenuFilter(CReportCtrl* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        auto* header = static_cast<QWidget*>(watched);
        // Returning true swallows the event, so a keyboard request or a position outside the
        // header opens nothing at all.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard || !header->rect().contains(menuEvent->pos()))
            return true;
        // Built afresh for each click, so the check marks match the columns as they are now;
        // exec() returns when the menu closes, and the menu is then freed.
        const std::unique_ptr<QMenu> menu = m_list->createHeaderMenu();
        menu->exec(menuEvent->globalPos());
        return true;
    }

private:
    CReportCtrl* m_list;
};

// Paints each cell in the colours the list decides for it.
class RowColorDelegate : public QStyledItemDelegate {
public:
    explicit RowColorDelegate(CReportCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base class has filled the option from the model, or its values would
        // replace these.
        option->backgroundBrush = m_list->rowBackground(index.row(), index.column());
        option->palette.setColor(QPalette::Text, m_list->cellTextColor(index.row(), index.column()));
    }

private:
    CReportCtrl* m_list;
};
} // namespace

CReportCtrl::CReportCtrl(QWidget* parent) : QTreeView(parent) {
    setItemDelegate(new RowColorDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view take one row's height for all rows instead of measuring each, which matters
    // for long lists.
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

void CReportCtrl::setModel(QAbstractItemModel* model) {
    EndEdit(false);
    QTreeView::setModel(model);
    // Null for a model that cannot sort; sortOrder() then reports an empty order and SortRows does
    // nothing.
    m_sortable = dynamic_cast<SortableRows*>(model);
    const int columns = GetColumnCount();
    // All column states and header images of the previous model are dropped here. The widths are
    // read after the base class has taken the model, when the header has its sections.
    m_columnStates.assign(size_t(columns), ColumnState{});
    m_headerImages.assign(size_t(columns), 0);
    for (int column = 0; column < columns; ++column)
        m_columnStates[size_t(column)].savedWidth = header()->sectionSize(column);
}

const SortOrder& CReportCtrl::sortOrder() const {
    // The function returns a reference, so the empty order needs an object that outlives the call.
    static const SortOrder none;
    return m_sortable ? m_sortable->sortOrder() : none;
}

void CReportCtrl::setSortOrder(SortOrder order) {
    if (m_sortable)
        m_sortable->setSortOrder(std::move(order));
}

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
    // When several columns carry an image, the last one wins: images {0, 2, 1} put the arrow on
    // column 2.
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

void CReportCtrl::initColumn(int column, int width) {
    if (!validColumn(column))
        return;
    // Visible, with its width and a restore limit of -1: until it has been hidden once, ShowColumn
    // moves the column past hidden ones only.
    m_columnStates[size_t(column)] = ColumnState{true, width, -1};
    header()->resizeSection(column, width);
}

int CReportCtrl::GetColumnCount() const {
    return model() ? model()->columnCount() : 0;
}

bool CReportCtrl::ShowColumn(int column, bool show) {
    // The columns move under the editor; what was typed is kept.
    EndEdit(false);
    QHeaderView* columns = header();
    const int n = columns->count();
    // The new order is worked out on this copy first and applied to the header afterwards. Hiding
    // C in A B C D gives C A B D and sets its limit to 4; showing it again carries it past all
    // three others, to A B D C.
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

    // Each moveSection() below reports back to onSectionMoved, which would push columns out of the
    // hidden area while the order is half applied; the flag holds it off.
    m_correctingMove = true;
    for (int position = 0; position < n; ++position) {
        // Positions are filled from the left, so those already passed stay right: the wanted
        // column is found at or to the right of `position`, and moving it shifts only the ones
        // between.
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
        // Read before hiding, because a hidden section reports a size of 0.
        const int width = columns->sectionSize(column);
        columns->hideSection(column);
        state.visible = false;
        state.savedWidth = width;
    }
    viewport()->update();
    return true;
}

// The header gives 0 for a hidden column, so its width from before hiding is returned instead.
int CReportCtrl::storedColumnWidth(int column) const {
    return m_columnStates[column].visible ? header()->sectionSize(column) : m_columnStates[column].savedWidth;
}

// Takes a column, or -1 for every column; hidden ones are skipped.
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
    // With `partialOk` a single visible pixel column is enough to leave the list where it is.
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
        QAction* item = menu->addAction(model()->headerData(column, Qt::Horizontal).toString());
        item->setCheckable(true);
        item->setChecked(m_columnStates[column].visible);
        // The first two columns cannot be switched off from this menu.
        item->setEnabled(column > 1);
        connect(item, &QAction::triggered, this,
                [this, column] { ShowColumn(column, !IsColumnVisible(column)); });
    }
    return menu;
}

bool CReportCtrl::SetCellText(int row, int column, const QString& text) {
    // Comes before the checks, so the edit ends even when the call then fails. It also keeps an
    // open editor from lying over a text that has changed beneath it.
    EndEdit(false);
    if (!validRow(row) || !validColumn(column))
        return false;
    return model()->setData(cell(row, column), text);
}

QString CReportCtrl::cellText(int row, int column) const {
    if (!validRow(row) || !validColumn(column))
        return {};
    return model()->data(cell(row, column), Qt::DisplayRole).toString();
}

QColor CReportCtrl::rowBackground(int row, int column) const {
    if (!validRow(row))
        return {};
    const theme::RowColours& colours = theme::RowColoursFor(palette());
    // The marker is read from column 0 whichever cell is painted, so the whole row is marked; it
    // outranks both the stripes and the sort column's shade. A negative role means the list has no
    // marker.
    const bool marked = m_markerRole >= 0 && model()->data(cell(row, 0), m_markerRole).toBool();
    if (marked)
        return QColor::fromRgb(colours.markedRow);
    // Only the first key of the sort order is shaded, and only after ColorizeRows was called with
    // true.
    const bool sortCell =
        m_highlightSortColumn && !sortOrder().empty() && column == sortOrder().front().column;
    return QColor::fromRgb((row % 2) ? (sortCell ? colours.oddRowSortColumn : colours.oddRow)
                                     : (sortCell ? colours.evenRowSortColumn : colours.evenRow));
}

QColor CReportCtrl::cellTextColor(int row, int column) const {
    if (!validRow(row) || !validColumn(column))
        return {};
    // The rows keep their own backgrounds whatever the desktop's theme, so the text follows them rather
    // than the palette; a colour of the model's or the warning's is kept where it reads on the row and
    // lightened on a dark one.
    QColor colour = QColor::fromRgb(theme::RowColoursFor(palette()).text);
    // The model's own colour comes first, then the warning colour, then the theme's text colour. A
    // brush without a style counts as no colour.
    const QVariant foreground = model()->data(cell(row, column), Qt::ForegroundRole);
    if (foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush)
        colour = foreground.value<QBrush>().color();
    else if (m_warningRole >= 0 && model()->data(cell(row, column), m_warningRole).toBool())
        colour = m_warningColor;
    if (!theme::IsDarkPalette(palette()))
        return colour;
    return theme::ReadableOn(colour, rowBackground(row, column));
}

int CReportCtrl::GetRowStates(int row) const {
    // The leading `::` picks the free function of the same name, here and in the wrappers below;
    // without it the name would find the member. With no selection model there are no states to
    // report.
    return selectionModel() ? ::GetRowStates(*selectionModel(), row) : 0;
}

bool CReportCtrl::SetRowStates(int row, int flags) {
    return selectionModel() && ::SetRowStates(*selectionModel(), row, flags);
}

int CReportCtrl::SetAllRowStates(int filter, int flags) {
    return selectionModel() ? ::SetAllRowStates(*selectionModel(), filter, flags) : 0;
}

void CReportCtrl::InvertSelection() {
    if (rowCount() == 0)
        return;
    // Needs at least one row, as the range ends at the cell of row rowCount() - 1.
    const QItemSelection all(cell(0, 0), cell(rowCount() - 1, GetColumnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

int CReportCtrl::CountRows(int filter) const {
    return selectionModel() ? ::CountRows(*selectionModel(), filter) : 0;
}

int CReportCtrl::FindNextRow(int filter, int after) const {
    return selectionModel() ? ::FindNextRow(*selectionModel(), filter, after) : -1;
}

bool CReportCtrl::DeleteRow(int row, bool selectNext) {
    if (!validRow(row))
        return false;
    EndEdit(false);
    model()->removeRows(row, 1);
    // After the removal the following row has this same number: with row 3 of 0 to 4 deleted, the
    // old row 4 is now 3. Once the last row is deleted, the number is out of range and nothing
    // gets selected.
    if (selectNext && validRow(row))
        SetRowStates(row, ROW_SELECTED);
    return true;
}

int CReportCtrl::MoveRow(int from, int to) {
    if (!validRow(from))
        return -1;
    EndEdit(false);
    // The valid `from` guarantees at least one row, so the upper bound is never below 0. Of five
    // rows, moving 1 to 3 passes 4 to the model and the row ends at 3; a target of 99 becomes 4.
    to = std::clamp(to, 0, rowCount() - 1);
    // Qt counts the destination before the move: one further down when moving down.
    if (to != from)
        model()->moveRows({}, from, 1, {}, to > from ? to + 1 : to);
    return to;
}

void CReportCtrl::onColumnClicked(int column) {
    SortOrder order = sortOrder();
    ApplyColumnClick(order, column);
    // Stored before SortRows runs, since that reads the order back through sortOrder(). The order
    // is kept even if the header is not clickable and no sort follows.
    setSortOrder(std::move(order));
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
    // With two columns hidden, positions 0 and 1 are theirs: a column dropped at 0 is moved on to
    // 2, which shifts the hidden ones back to the left end. The flag keeps this second move from
    // entering here again.
    if (newVisual < hidden) {
        m_correctingMove = true;
        header()->moveSection(header()->visualIndex(logical), hidden);
        m_correctingMove = false;
    }
}

void CReportCtrl::SortRows(int first, int last, bool highlight) {
    if (sortOrder().empty())
        return;
    EndEdit(false);
    m_sorting = true;
    // Painting stays off while rows are reordered. ColorizeRows turns it on again, so no return
    // may come between the two.
    setUpdatesEnabled(false);
    // Copied, because the queued signal below is delivered later, when the order may have changed.
    const ColumnSortInfo primary = sortOrder().front();
    // A non-empty order means m_sortable is set, so it needs no check. A range of fewer than two
    // rows, or one past the end, is not sorted, yet the signal and the repaint still follow.
    if (first >= 0 && first < last && last < rowCount())
        m_sortable->sortRows(first, last);
    // Queued, so that receivers run from the event loop after this sort has finished and not in
    // the middle of it.
    QMetaObject::invokeMethod(
        this, [this, primary] { emit sorted(primary.column, primary.ascending != 0); }, Qt::QueuedConnection);
    ColorizeRows(highlight);
    m_sorting = false;
    sortFinished();
}

void CReportCtrl::ColorizeRows(bool highlight) {
    m_highlightSortColumn = highlight;
    setUpdatesEnabled(true);
    viewport()->update();
}

QString CReportCtrl::hintText(uint32_t tickMs) {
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
    // Each text lasts six seconds: tick 13000 gives index 2, the third text, and after a minute
    // the round starts again. The 10 must match the number of texts.
    return QString::fromLatin1(texts[(tickMs / 6000) % 10]);
}

QColor CReportCtrl::hintColor() const {
    const QColor hint(0x6A, 0x6A, 0xFF);
    return theme::IsDarkPalette(palette())
               ? theme::ReadableOn(hint, viewport()->palette().color(QPalette::Base))
               : hint;
}

void CReportCtrl::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the hint lies on top of the empty list's background.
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
    const QString text = hintText(MillisecondsSinceStart());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const int height = painter.fontMetrics().height();
    // The text starts one line above the middle: in an area 400 high with lines of 25, at 175.
    // Longer hints wrap downwards from there.
    area.setTop(area.top() + area.height() / 2 - height);
    painter.setPen(hintColor());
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
    // Ctrl with the keypad's plus fits all visible columns to their contents. It is taken before
    // the tree view, which gives the plus key a meaning of its own.
    if (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::ControlModifier) &&
        (event->modifiers() & Qt::KeypadModifier)) {
        AutoSizeColumn(-1);
        event->accept();
        return;
    }
    // While a cell is edited the key belongs to the editor, not to the rows.
    const bool editing = cellEditor() && cellEditor()->isVisible();
    if (IsContextMenuKey(*event) && !editing) {
        event->accept();
        if (const std::optional<QPoint> at = CurrentItemMenuPosition(*this))
            emit keyboardMenuRequested(*at);
        // Without a current item no menu is asked for, but the key still goes no further.
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CReportCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key's event comes here, to the focused list; a mouse's goes to the rows' area.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    // Accepted even without a current item, so the request does not travel on to the parent
    // widget.
    event->accept();
    if (const std::optional<QPoint> at = CurrentItemMenuPosition(*this))
        emit keyboardMenuRequested(*at);
}
