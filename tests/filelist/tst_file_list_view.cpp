// The file list window side: columns, numeric sorting of the file-list columns, totals and the status
// texts, the unreadable rows, selection totals under the busy state, and the stored column layout.
#include "filelist/view/file_list_view.h"
#include "tests/support/scroll_bar_handle.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {
// Only the name, size and duration are filled in; the other cells stay empty. That is enough for
// the tests of totals and status texts.
MediaRow Row(const QString& name, double sizeMB, double duration) {
    MediaRow row;
    row.cells[ColumnName] = name;
    row.entry.sizeMB = sizeMB;
    row.entry.duration = duration;
    return row;
}

// A list view together with the last text it sent to each of the three status panes, so a test can
// check the status bar without a main window. The connected lambda keeps the address of this
// object, which must therefore stay where it was built.
struct FileList {
    FileListView view;
    QStringList panes{QString(), QString(), QString()};
    QStringList tooltips{QString(), QString(), QString()};

    FileList() {
        // Without stored values the view takes its default columns and its default sort, ascending
        // by column 0.
        view.restoreLayout(std::nullopt, std::nullopt);
        QObject::connect(&view, &FileListView::paneTextChanged,
                         [this](int pane, const QString& text, bool tip) {
                             // The pane number is used directly as an index, which is why both
                             // lists start with three empty strings.
                             panes[pane] = text;
                             if (tip)
                                 tooltips[pane] = text;
                         });
    }
    QStringList names() const {
        QStringList result;
        for (int row = 0; row < view.rowCount(); ++row)
            result << view.cellText(row, ColumnName);
        return result;
    }
};
} // namespace

class TestFileListView : public QObject {
    Q_OBJECT
private slots:
    void columnsHaveTheirTitlesWidthsAndAlignment() {
        FileList list;
        QCOMPARE(list.view.GetColumnCount(), 18);
        // Columns count from 0, so 17 is the last of the 18.
        QCOMPARE(list.view.model()->headerData(17, Qt::Horizontal).toString(), QStringLiteral("Bitrate"));
        QCOMPARE(list.view.header()->sectionSize(ColumnLastModified), 120);
        QCOMPARE(list.view.header()->sectionSize(ColumnTrack), 85);
        QCOMPARE(FileListView::columnAlignment(ColumnSize), Qt::AlignRight);
        QCOMPARE(FileListView::columnAlignment(ColumnTitle), Qt::AlignLeft);
        QCOMPARE(list.view.sortOrder(), (SortOrder{{0, 1}}));
        // Only the name is edited in place (renaming the file).
        QVERIFY(list.view.IsColumnEditable(ColumnName));
        QVERIFY(!list.view.IsColumnEditable(ColumnPath));
        QVERIFY(!list.view.IsColumnEditable(ColumnTitle));
    }

    void numericColumnsSortByValue_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("expected");
        // These texts would sort the same way as the numbers. The row shows that the total decides
        // between two equal track numbers; the size row is the one where text and value disagree.
        QTest::newRow("track then total")
            << int(ColumnTrack)
            << QStringList{QStringLiteral("2/20"), QStringLiteral("3/12"), QStringLiteral("3/15")};
        // By value the sizes are 9.5, 10.25, 100. As text "9.50" would come last and 3/15 would
        // end the list instead of heading it.
        QTest::newRow("size") << int(ColumnSize)
                              << QStringList{QStringLiteral("3/15"), QStringLiteral("2/20"),
                                             QStringLiteral("3/12")};
    }
    void numericColumnsSortByValue() {
        QFETCH(int, column);
        QFETCH(QStringList, expected);
        FileList list;
        const struct {
            const char* track;
            uint8_t number, total;
            double size;
        } rows[] = {{"3/15", 3, 15, 9.5}, {"2/20", 2, 20, 10.25}, {"3/12", 3, 12, 100}};
        for (const auto& r : rows) {
            // The track text doubles as the row's name, so names() shows the resulting order for
            // either column.
            MediaRow row = Row(QString::fromLatin1(r.track), r.size, 0);
            row.cells[ColumnTrack] = QString::fromLatin1(r.track);
            row.cells[ColumnSize] = QString::asprintf("%.2f", r.size);
            row.entry.trackNumber = r.number;
            row.entry.trackTotal = r.total;
            list.view.appendRow(row);
        }
        // Emitting the header's signal stands for a mouse click. The first click on a column that
        // was not the sort column sorts it ascending.
        list.view.header()->sectionClicked(column);
        QCOMPARE(list.names(), expected);
        // The header arrow follows the click once the sort is over.
        QTRY_COMPARE(list.view.headerImage(column), 1);
        // The arrow has moved away from the name column, which was the default sort key. Here 0
        // means no arrow and 1 the ascending one.
        QCOMPARE(list.view.headerImage(ColumnName), 0);
    }

    void totalsAndStatusTexts() {
        FileList list;
        // An empty list is given words instead of zeros, in the total pane, its tooltip and the
        // selection pane.
        list.view.RefreshTotals();
        QCOMPARE(list.panes[0], QStringLiteral("No file"));
        QCOMPARE(list.tooltips[0], QStringLiteral("No file"));
        QCOMPARE(list.panes[1], QStringLiteral("No file selected"));

        list.view.appendRow(Row(QStringLiteral("a"), 1.5, 61));
        list.view.appendRow(Row(QStringLiteral("b"), 1.5, 62));
        list.view.appendRow(Row(QStringLiteral("c"), 1.5, 3600));
        list.view.RefreshTotals();
        // The durations add up to 61 + 62 + 3600 = 3723 seconds, which is 1 hour, 2 minutes and 3
        // seconds.
        QCOMPARE(list.panes[0], QStringLiteral("3 file(s)   4.50 MB   01:02:03"));
        QCOMPARE(list.tooltips[0], list.panes[0]);

        // Each removal shifts the rows below it up. After c is gone, row 0 is a and then b, so
        // removing row 0 twice empties the list.
        list.view.RemoveListRow(2);
        list.view.RemoveListRow(0);
        list.view.RemoveListRow(0);
        list.view.RefreshTotals();
        QCOMPARE(list.panes[0], QStringLiteral("No file"));
        // Hours are not wrapped into days and may take more than two digits: 360000 seconds are
        // 100 hours.
        QCOMPARE(ListTotalsText({1, 0, 360000}), QStringLiteral("1 file(s)   0.00 MB   100:00:00"));
    }

    void selectionTotalsFollowTheSelectionUnlessBusy() {
        FileList list;
        list.view.appendRow(Row(QStringLiteral("a"), 2.25, 30));
        list.view.appendRow(Row(QStringLiteral("b"), 3.10, 45));
        list.view.appendRow(Row(QStringLiteral("c"), 1, 1));
        list.view.SetRowStates(0, ROW_SELECTED);
        list.view.SetRowStates(1, ROW_SELECTED);
        // No RefreshTotals is needed here, because a selection change writes this pane itself. The
        // sums are 2.25 + 3.10 = 5.35 MB and 30 + 45 = 75 seconds.
        QCOMPARE(list.panes[1], QStringLiteral("2 file(s) selected, 5.35 MB   00:01:15"));
        // The selection text arrives without the tooltip flag, unlike the totals text of pane 0.
        QVERIFY(list.tooltips[1].isEmpty());

        // While the list is busy, selection changes leave the pane alone. Row c becomes selected,
        // yet the text stays at two files, and returning to Idle does not recompute it either.
        list.view.setState(FileListState::Loading);
        list.view.SetRowStates(2, ROW_SELECTED);
        list.view.setState(FileListState::Idle);
        QCOMPARE(list.panes[1], QStringLiteral("2 file(s) selected, 5.35 MB   00:01:15"));

        // The first selection change after the busy state brings the pane up to date again.
        list.view.SetAllRowStates(ROW_ALL, ROW_UNSELECTED);
        QCOMPARE(list.panes[1], QStringLiteral("No file selected"));
    }

    void statusTimerRewritesTheTotalsPane() {
        FileList list;
        list.view.appendRow(Row(QStringLiteral("a"), 1, 1));
        // RefreshTotals is not called in this test, so the text can only come from the timer. The
        // check has to keep the event loop running until it fires.
        list.view.startStatusTimer();
        QTRY_COMPARE(list.panes[0], QStringLiteral("1 file(s)   1.00 MB   00:00:01"));
    }

    void unreadableRowsShowUnknownInRedOnTheMarkedBackground() {
        FileList list;
        list.view.appendRow(Row(QStringLiteral("good.mp3"), 1, 1));
        // The second way to add a row: create it empty, then fill it by index through a writer.
        // The entry's own flag is set separately from the writer's marks.
        const int row = list.view.addRow();
        ListRowWriter writer(list.view, row);
        writer.setCellText(ColumnName, QStringLiteral("README"));
        writer.markUnreadable();
        list.view.entry(row)->unreadable = true;
        list.view.RefreshTotals();
        QCOMPARE(list.view.cellText(row, ColumnType), QStringLiteral("Unknown"));
        QCOMPARE(list.view.cellTextColor(row, ColumnType), QColor(Qt::red));
        // The mask drops the alpha byte of the QRgb value, leaving only the colour to compare.
        QCOMPARE(list.view.rowBackground(row, ColumnArtist).rgb() & 0xFFFFFF, 0xFFE1F1u);
        QCOMPARE(list.view.rowBackground(0, ColumnArtist).rgb() & 0xFFFFFF, 0xFFFFFFu);
    }

    // The horizontal scroll bar reads as every other: its handle at the left while the list shows its
    // first columns, at the right once scrolled to its last, and the columns follow it.
    void horizontalScrollBarRunsLeftToRight() {
        FileList list;
        for (int i = 0; i < 30; ++i)
            list.view.appendRow(Row(QStringLiteral("file%1.mp3").arg(i), 1, 1));
        // The window must be narrower than the columns together, or the bar would have no range to
        // scroll. The check on its maximum guards that.
        list.view.resize(500, 300);
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QScrollBar* bar = list.view.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->layoutDirection(), Qt::LeftToRight);
        QVERIFY(!bar->invertedAppearance());
        QCOMPARE(bar->value(), bar->minimum());
        QCOMPARE(bar->sliderPosition(), bar->minimum());
        QCOMPARE(list.view.header()->offset(), 0);
        // The handle's drawn position is examined as well as the value, because a mirrored bar can
        // have the right value and still draw its handle at the wrong end.
        const QRect atLeft = ScrollBarHandle(*bar);
        QVERIFY2(atLeft.left() < bar->width() / 4, qPrintable(QString::number(atLeft.left())));

        bar->setValue(bar->maximum());
        // The header offset equals the bar's value, so the bar counts in pixels and not in
        // columns.
        QCOMPARE(list.view.header()->offset(), bar->maximum());
        const QRect atRight = ScrollBarHandle(*bar);
        QVERIFY2(atRight.right() > bar->width() * 3 / 4, qPrintable(QString::number(atRight.right())));
        QVERIFY(atRight.left() > atLeft.left());
    }

    void storedLayoutRoundTripsAndMalformedValuesGiveDefaults() {
        QByteArray columns, sort;
        {
            // The first view is gone at the end of this block. Only the two byte arrays carry the
            // layout over to the next one.
            FileList list;
            list.view.header()->resizeSection(ColumnArtist, 222);
            list.view.ShowColumn(ColumnComment, false);
            list.view.setSortOrder({{ColumnBitrate, 0}, {ColumnName, 1}});
            columns = list.view.columnValue();
            sort = list.view.sortValue();
        }
        // The stored value takes eight bytes for each column, 144 in all.
        QCOMPARE(columns.size(), 18 * 8);
        FileListView restored;
        restored.restoreLayout(columns, sort);
        QCOMPARE(restored.header()->sectionSize(ColumnArtist), 222);
        QVERIFY(!restored.IsColumnVisible(ColumnComment));
        // A hidden column keeps its width for when it is shown again. While hidden it stands at
        // the first visual position, which the next check expects.
        QCOMPARE(restored.storedColumnWidth(ColumnComment), 110);
        QCOMPARE(restored.header()->visualIndex(ColumnComment), 0);
        QCOMPARE(restored.sortOrder(), (SortOrder{{ColumnBitrate, 0}, {ColumnName, 1}}));

        FileListView fallback;
        // Both values are malformed: 136 bytes are one column short, and sort key 18 lies past the
        // last column, 17. The short column value is dropped as a whole, so the artist width
        // returns to 110 and not to the stored 222.
        fallback.restoreLayout(columns.left(17 * 8), SortOrderToBytes({{18, 1}}));
        QCOMPARE(fallback.header()->sectionSize(ColumnArtist), 110);
        QVERIFY(fallback.IsColumnVisible(ColumnComment));
        QCOMPARE(fallback.sortOrder(), (SortOrder{{0, 1}}));
    }
};

// This main creates a QApplication, which the view, its header and its scroll bar need in order to
// exist.
QTEST_MAIN(TestFileListView)
#include "tst_file_list_view.moc"
