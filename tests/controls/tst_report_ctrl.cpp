// The report list: header clicks and the sort order, byte-wise text sorting with secondary keys,
// hiding and showing columns, the header menu, row colours, moving rows, the stored values and the hint.
#include "controls/report_list/report_ctrl.h"
#include "tablemodel/row_sort.h"
#include "tests/support/report_items.h"
#include "tests/support/report_model.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Tests the report list and its helpers for sorting, storing and painting, mostly through
// NumberedList, which joins a ReportModel to a CReportCtrl. A header click updates the sort order
// and rearranges the rows at once, while the sorted signal follows from the event loop, so tests
// check the rows first and then wait. Rows are recognised after a move by their number, kept as
// user data and repeated as text in column 2. The click rule, the byte formats and the quicksort
// are plain functions and are tested without a list. SortOrder is made a metatype so that test
// data columns can hold it.
Q_DECLARE_METATYPE(SortOrder)

namespace {
// A list of three text columns whose rows carry an int; column 2 compares that number.
struct NumberedList {
    // Declared before the list, so it is destroyed after it and the list never outlives its model.
    ReportModel model;
    CReportCtrl list;

    // Each column gets a width of its own, 60, 61, 62 and so on, so that mixed-up columns would
    // show.
    explicit NumberedList(int columns = 3) {
        std::vector<ReportColumn> titles;
        for (int i = 0; i < columns; ++i)
            titles.push_back({QStringLiteral("C%1").arg(i), Qt::AlignLeft, 60 + i});
        ShowReportModel(list, model, titles);
        list.setMarkerRole(ReportModel::MarkedRole);
        // Returning nullopt hands the column back to the list's own text comparison; only column 2
        // is decided here. The any_cast throws unless the row's user data is an int, which add
        // guarantees.
        model.setComparer([](const ReportRow& a, const ReportRow& b, int column) -> std::optional<int> {
            if (column != 2)
                return std::nullopt;
            const int x = std::any_cast<int>(a.userData), y = std::any_cast<int>(b.userData);
            return x < y ? -1 : (x > y ? 1 : 0);
        });
        list.SetSortable(true);
    }
    // Appends at the end. The number is stored twice, as user data for the comparer and as text,
    // so that reading column 2 shows the row order.
    void add(const QString& first, const QString& second, int number) {
        model.insertRow(list.rowCount(), number, {first, second, QString::number(number)});
    }
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.cellText(row, c);
        return texts;
    }
    // Lists the logical column found at each position from left to right, hidden columns included.
    QList<int> visualOrder() const {
        QList<int> order;
        for (int position = 0; position < list.header()->count(); ++position)
            order << list.header()->logicalIndex(position);
        return order;
    }
};
} // namespace

class TestReportCtrl : public QObject {
    Q_OBJECT
private slots:
    // Each pair is a column and its direction, 1 for ascending and 0 for descending, with the
    // primary key first.
    void columnClicksChangeTheSortOrder_data() {
        QTest::addColumn<SortOrder>("before");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<SortOrder>("after");
        QTest::newRow("new key ascending") << SortOrder{{0, 1}} << 3 << SortOrder{{3, 1}, {0, 1}};
        QTest::newRow("primary reverses") << SortOrder{{3, 1}, {0, 1}} << 3 << SortOrder{{3, 0}, {0, 1}};
        QTest::newRow("primary reverses back") << SortOrder{{3, 0}} << 3 << SortOrder{{3, 1}};
        // Column 4 was only a secondary key, so the click moves it to the front with its
        // descending direction intact. Only a click on the primary key reverses it.
        QTest::newRow("secondary keeps its direction")
            << SortOrder{{1, 1}, {4, 0}, {0, 1}} << 4 << SortOrder{{4, 0}, {1, 1}, {0, 1}};
        // At most six keys are kept: column 7 enters at the front and column 6, the last one,
        // falls out.
        QTest::newRow("seventh drops the oldest")
            << SortOrder{{1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 0}} << 7
            << SortOrder{{7, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}};
    }
    void columnClicksChangeTheSortOrder() {
        QFETCH(SortOrder, before);
        QFETCH(int, clicked);
        QFETCH(SortOrder, after);
        ApplyColumnClick(before, clicked);
        QCOMPARE(before, after);
    }

    // Uses four rows in which "alpha" occurs twice, so that the secondary key has a tie to break.
    void textsSortByteWiseWithSecondaryKeysInThePrimaryDirection() {
        NumberedList rows;
        rows.add(QStringLiteral("alpha"), QStringLiteral("b"), 1);
        rows.add(QStringLiteral("Zeta"), QStringLiteral("a"), 2);
        rows.add(QStringLiteral("alpha"), QStringLiteral("a"), 3);
        rows.add(QStringLiteral("Alpha"), QStringLiteral("c"), 4);
        QSignalSpy sorted(&rows.list, &CReportCtrl::sorted);

        // Primary column 0, secondary column 1: upper case first, ties broken by column 1.
        rows.list.setSortOrder({{1, 1}});
        // Emitting the header's signal stands in for a mouse click. Byte-wise, "Alpha" and "Zeta"
        // come before both "alpha" rows, and "a" in column 1 puts row 3 ahead of row 1.
        rows.list.header()->sectionClicked(0);
        QCOMPARE(rows.column(2), (QStringList{QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3"),
                                              QStringLiteral("1")}));
        // The spy's wait succeeds only for a signal that arrives after it begins, so the signal
        // has to come later than the sort itself.
        QVERIFY(sorted.wait(1000));
        QCOMPARE(sorted.takeFirst(), (QVariantList{0, true}));

        // Descending: the secondary key follows the primary's direction, not its own stored one.
        rows.list.header()->sectionClicked(0);
        // Column 1 is still stored as ascending, yet "b" (row 1) now comes before "a" (row 3).
        QCOMPARE(rows.column(2), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"),
                                              QStringLiteral("4")}));
        QVERIFY(sorted.wait(1000));
        QCOMPARE(sorted.takeFirst(), (QVariantList{0, false}));
    }

    void hostComparisonDecidesItsColumns() {
        NumberedList rows;
        for (int number : {10, 9, 100, 2})
            rows.add(QStringLiteral("x"), QStringLiteral("y"), number);
        rows.list.header()->sectionClicked(2);
        // As numbers, not as texts ("10" < "2" byte-wise).
        QCOMPARE(rows.column(2), (QStringList{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10"),
                                              QStringLiteral("100")}));
    }

    // Selection, focus, user data and cell colours belong to a row and not to its position, so
    // they have to travel with "3" through a sort and two moves.
    void selectionFocusAndDataFollowTheirRowsThroughSortsAndMoves() {
        NumberedList rows;
        for (int number : {3, 1, 2, 4})
            rows.add(QString::number(number), QString(), number);
        rows.list.SetRowStates(0, ROW_SELECTED | ROW_FOCUSED); // "3"
        SetCellTextColor(rows.list, 0, 1, Qt::red);

        rows.list.header()->sectionClicked(0);
        QCOMPARE(rows.column(0).join(QString()), QStringLiteral("1234"));
        // The test never set ROW_UNCHECKED; a row that is not checked reports it along with its
        // other states.
        QCOMPARE(rows.list.GetRowStates(2), ROW_SELECTED | ROW_UNCHECKED | ROW_FOCUSED);
        QCOMPARE(rows.list.CountRows(ROW_SELECTED), 1);
        QCOMPARE(rows.list.cellTextColor(2, 1), QColor(Qt::red));

        // The target is a position, limited to the valid range: -1 means the top. The result is
        // the row's new position, 0.
        QCOMPARE(rows.list.MoveRow(2, -1), 0);
        QCOMPARE(rows.column(0).join(QString()), QStringLiteral("3124"));
        QCOMPARE(std::any_cast<int>(rows.model.row(0).userData), 3);
        QCOMPARE(rows.list.GetRowStates(0), ROW_SELECTED | ROW_UNCHECKED | ROW_FOCUSED);
        QCOMPARE(rows.list.cellTextColor(0, 1), QColor(Qt::red));
        // A target far beyond the end lands on the last row, here 3.
        QCOMPARE(rows.list.MoveRow(0, std::numeric_limits<int>::max()), 3);
        QCOMPARE(rows.column(0).join(QString()), QStringLiteral("1243"));
        QCOMPARE(rows.list.FindNextRow(ROW_SELECTED | ROW_FOCUSED, -1), 3);
        // There is no row 4 in a list of four, so nothing moves and -1 comes back.
        QCOMPARE(rows.list.MoveRow(4, 0), -1);
    }

    // One row leaves nothing to rearrange, but the new order still has to be stored and the signal
    // sent, since others may save or display it.
    void shortListsOnlyUpdateTheOrderAndReportIt() {
        NumberedList rows;
        rows.add(QStringLiteral("only"), QString(), 1);
        QSignalSpy sorted(&rows.list, &CReportCtrl::sorted);
        rows.list.header()->sectionClicked(1);
        QCOMPARE(rows.list.sortOrder().front(), (ColumnSortInfo{1, 1}));
        QVERIFY(sorted.wait(1000));
    }

    // Hides column 3, moves another column while it is hidden and shows it again.
    void hidingAndShowingColumnsKeepsPositionsAndWidths() {
        NumberedList rows(5);
        // Differs from the initial 63, so the later checks can tell a remembered width from the
        // default one.
        rows.list.header()->resizeSection(3, 77);
        rows.list.ShowColumn(3, false);
        // A hidden column is kept at the far left with size zero, while its real width is
        // remembered separately.
        QCOMPARE(rows.visualOrder(), (QList<int>{3, 0, 1, 2, 4}));
        QCOMPARE(rows.list.header()->sectionSize(3), 0);
        QCOMPARE(rows.list.storedColumnWidth(3), 77);

        // A hidden column cannot be given a width by the user, and nothing may be dropped before it.
        rows.list.header()->moveSection(rows.list.header()->visualIndex(4), 0);
        // Column 4 was dropped at position 0 but ends up at 1, because the hidden column keeps its
        // place at the front.
        QCOMPARE(rows.visualOrder(), (QList<int>{3, 4, 0, 1, 2}));

        rows.list.ShowColumn(3, true);
        // Once shown, column 3 leaves the front and stands behind column 2 again, with its width
        // of 77 restored.
        QCOMPARE(rows.visualOrder(), (QList<int>{4, 0, 1, 2, 3}));
        QCOMPARE(rows.list.header()->sectionSize(3), 77);
        QVERIFY(rows.list.IsColumnVisible(3));
    }

    // Fourteen columns and two separators make 16 entries. C0 to C2 come first, a separator is at
    // 3, C3 to C11 fill 4 to 12, another separator is at 13, and C12 and C13 follow.
    void headerMenuListsColumnsAndToggles() {
        NumberedList rows(14);
        const std::unique_ptr<QMenu> menu = rows.list.createHeaderMenu();
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 16);
        QVERIFY(items[3]->isSeparator());
        QCOMPARE(items[4]->text(), QStringLiteral("C3"));
        QVERIFY(items[13]->isSeparator());
        QCOMPARE(items[14]->text(), QStringLiteral("C12"));
        // The first two columns cannot be hidden, so their entries are disabled; the third can be.
        QVERIFY(!items[0]->isEnabled() && !items[1]->isEnabled() && items[2]->isEnabled());
        QVERIFY(items[4]->isChecked());

        items[4]->trigger();
        QVERIFY(!rows.list.IsColumnVisible(3));
        // A new menu is built because the check marks are meant to reflect the columns at the time
        // it is created.
        QVERIFY(!rows.list.createHeaderMenu()->actions()[4]->isChecked());
    }

    // Checks how the row colours combine, with column 1 as the sort column and row 2 as the marked
    // row.
    void colorizeRowsPaintsAlternateRowsTheSortColumnAndMarkedRows() {
        NumberedList rows;
        for (int number : {1, 2, 3})
            rows.add(QString::number(number), QString(), number);
        rows.model.setMarker([](const ReportRow& row) { return std::any_cast<int>(row.userData) == 3; });
        rows.list.setSortOrder({{1, 1}});
        rows.list.ColorizeRows(true);
        auto background = [&](int row, int column) {
            // Masks off the alpha byte that rgb() includes, so the result can be compared with
            // plain RGB values.
            return rows.list.rowBackground(row, column).rgb() & 0xFFFFFF;
        };
        // Row 0 has the plain background and a tint in the sort column; row 1 has the alternate
        // shade and a darker tint. In row 2 the marking replaces the sort column's tint.
        QCOMPARE(background(0, 0), 0xFFFFFFu);
        QCOMPARE(background(0, 1), 0xF7F8FDu);
        QCOMPARE(background(1, 0), 0xF3F5FCu);
        QCOMPARE(background(1, 1), 0xEBEEFAu);
        QCOMPARE(background(2, 1), 0xFFE1F1u);
        rows.list.ColorizeRows(false);
        // Switched off, the sort column loses its tint, and the cell shows the same alternate
        // shade that column 0 had in this row.
        QCOMPARE(background(1, 1), 0xF3F5FCu);
    }

    // Starts with rows 1, 2 and 4 of five selected, so rows 0 and 3 are the unselected ones.
    void rowFiltersAndDeletion() {
        NumberedList rows;
        for (int number : {0, 1, 2, 3, 4})
            rows.add(QString::number(number), QString(), number);
        rows.list.SetRowStates(1, ROW_SELECTED);
        rows.list.SetRowStates(2, ROW_SELECTED);
        rows.list.SetRowStates(4, ROW_SELECTED);
        QCOMPARE(rows.list.CountRows(ROW_UNSELECTED), 2);
        // An empty filter matches no row; ROW_ALL is the one that matches them all.
        QCOMPARE(rows.list.CountRows(0), 0);
        rows.list.InvertSelection();
        // The search begins after the row given, so -1 includes row 0 and passing the last hit
        // continues to the next one.
        QCOMPARE(rows.list.FindNextRow(ROW_SELECTED, -1), 0);
        QCOMPARE(rows.list.FindNextRow(ROW_SELECTED, 0), 3);
        // After the inversion rows 1, 2 and 4 are the unselected ones, and the result is the
        // number of rows removed.
        QCOMPARE(DeleteRows(rows.list, ROW_UNSELECTED), 3);
        QCOMPARE(rows.column(0), (QStringList{QStringLiteral("0"), QStringLiteral("3")}));
        QVERIFY(rows.list.DeleteRow(0, true));
        QCOMPARE(rows.list.GetRowStates(0) & ROW_SELECTED, int(ROW_SELECTED));
        QCOMPARE(DeleteRows(rows.list, ROW_ALL), 1);
    }

    // With -1 decimals the text is as short as the value allows, 2.5 or 3; with a fixed count
    // zeros are added, as in 3.00.
    void cellNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("trimmed fraction") << 2.5 << -1 << QStringLiteral("2.5");
        QTest::newRow("trimmed whole") << 3.0 << -1 << QStringLiteral("3");
        QTest::newRow("two decimals") << 3.0 << 2 << QStringLiteral("3.00");
    }
    void cellNumbers() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        NumberedList rows;
        rows.add(QString(), QString(), 0);
        SetCellNumber(rows.list, 0, 1, value, decimals);
        QCOMPARE(rows.list.cellText(0, 1), text);
    }

    // Stored bytes are taken back only if every record is complete and valid; otherwise the whole
    // value is refused rather than repaired or read in part.
    void storedValuesAcceptOnlyWholeValidRecords() {
        const SortOrder order{{7, 0}, {0, 1}};
        // Each key takes eight bytes, the column and then the direction as 32-bit little-endian
        // numbers, so two keys give 16.
        QCOMPARE(SortOrderToBytes(order).size(), 16);
        QCOMPARE(SortOrderFromBytes(SortOrderToBytes(order), 18), order);
        QCOMPARE(SortOrderToBytes({{7, 0}}), QByteArray::fromHex("0700000000000000"));
        // Besides the missing value these are: one and a half records, column 18 where 0 to 17
        // exist, a negative column, a direction other than 0 or 1, the same column twice, and
        // seven keys where six is the limit.
        const QByteArray bad[] = {QByteArray(),
                                  SortOrderToBytes(order).left(12),
                                  SortOrderToBytes({{18, 1}}),
                                  SortOrderToBytes({{-1, 1}}),
                                  SortOrderToBytes({{3, 2}}),
                                  SortOrderToBytes({{3, 1}, {3, 0}}),
                                  SortOrderToBytes({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}})};
        for (const QByteArray& value : bad)
            QVERIFY2(!SortOrderFromBytes(value, 18), value.toHex().constData());

        // Each column also takes eight bytes, the visible flag and then the width: 150 is 0x96, 90
        // is 0x5a and 65 is 0x41.
        const std::vector<StoredColumn> columns{{true, 150}, {true, 90}, {false, 65}};
        QCOMPARE(ColumnsToBytes(columns), QByteArray::fromHex("01000000960000000100000"
                                                              "05a0000000000000041000000"));
        // Three columns need exactly 24 bytes. One byte less is refused, and so is a complete
        // fourth record or a negative width.
        QVERIFY(!ColumnsFromBytes(ColumnsToBytes(columns).left(23), 3));
        QVERIFY(!ColumnsFromBytes(ColumnsToBytes(columns) + QByteArray(8, 0), 3));
        QVERIFY(!ColumnsFromBytes(ColumnsToBytes({{true, 1}, {true, 1}, {true, -5}}), 3));
        // Name and Path stored as hidden come back visible.
        const auto restored = ColumnsFromBytes(ColumnsToBytes({{false, 150}, {false, 90}, {false, 65}}), 3);
        // Only the first two columns are forced to be visible; the third stays hidden as stored.
        // The optional is tested first because reading an empty one is undefined.
        QVERIFY(restored && (*restored)[0].visible && (*restored)[1].visible && !(*restored)[2].visible);
    }

    // The hint text depends only on the elapsed time passed in, so its rotation can be checked
    // without waiting.
    void emptyListShowsTheRotatingHint() {
        QCOMPARE(CReportCtrl::hintText(0), QStringLiteral("Drag & Drop files and folders here"));
        // A text lasts for 6000 units, so 5999 still gives the first one and 6000 the second.
        // After ten such steps the first is back.
        QCOMPARE(CReportCtrl::hintText(5999), CReportCtrl::hintText(0));
        QCOMPARE(CReportCtrl::hintText(6000),
                 QStringLiteral("Add files by clicking the \"Add Files\" toolbar button"));
        QCOMPARE(CReportCtrl::hintText(60000), CReportCtrl::hintText(0));

        NumberedList rows;
        rows.list.resize(500, 300);
        rows.list.SetShowHint(true);
        // Counts the pixels that have exactly the hint's colour, which detects the text without
        // depending on fonts or layout. grab renders the viewport even though the list is never
        // shown.
        auto hintPixels = [&] {
            const QImage image = rows.list.viewport()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == rows.list.hintColor() ? 1 : 0;
            return count;
        };
        QVERIFY(hintPixels() > 0);
        rows.add(QStringLiteral("row"), QString(), 1);
        // The hint is still switched on, but a single row is enough to suppress it.
        QCOMPARE(hintPixels(), 0);
    }

    // QuickSortRows rearranges the indexes and leaves the values where they are. The value 5
    // occurs three times, to cover equal keys.
    void quicksortOrdersAnyInput() {
        std::vector<int> values{5, 3, 9, 1, 5, 7, 2, 8, 0, 6, 4, 5};
        std::vector<int> indexes(values.size());
        std::iota(indexes.begin(), indexes.end(), 0);
        // The second pass starts from the ascending result of the first, so it also covers input
        // that is already in exactly the opposite order.
        for (bool ascending : {true, false}) {
            QuickSortRows(indexes, ascending,
                          [&](int a, int b) { return values[a] < values[b] ? -1 : values[a] > values[b]; });
            // Neighbours may be equal, and no particular order is expected among equal values.
            for (size_t i = 1; i < indexes.size(); ++i)
                QVERIFY(ascending ? values[indexes[i - 1]] <= values[indexes[i]]
                                  : values[indexes[i - 1]] >= values[indexes[i]]);
        }
    }
};

QTEST_MAIN(TestReportCtrl)
#include "tst_report_ctrl.moc"
