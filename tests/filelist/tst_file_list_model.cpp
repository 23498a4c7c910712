// The file list without a window: rows appended from what the reader produced, sorting by numeric and
// text columns with secondary keys, moving, removing dead, duplicate and chosen rows with the totals
// following, and finding and selecting rows by state through a selection model.
#include "filelist/file_list_model.h"
#include "tablemodel/row_states.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>

// The sort test puts SortOrder values into its data table, which stores them as QVariant. Qt needs
// the type declared at global scope, before addColumn<SortOrder> and QFETCH use it.
Q_DECLARE_METATYPE(SortOrder)

namespace {
// One line of test data, from which RowOf derives both the cell texts and the typed values. The
// bit rate is signed so that -1 can be among them.
struct Song {
    const char* name;
    const char* artist;
    uint8_t track;
    uint8_t total;
    double sizeMB;
    uint32_t sampleRate;
    int32_t bitrate;
};

// Five rows whose texts and values disagree on purpose: "10.25" sorts before "9.50" as text.
constexpr Song kSongs[] = {
    {"c.mp3", "alpha", 3, 15, 9.5, 44100, 128},   {"a.wav", "Zeta", 2, 20, 10.25, 48000, 320},
    {"e.ogg", "alpha", 3, 12, 100, 8000, -1},     {"b.mp3", "Alpha", 11, 12, 0.5, 44100, 96},
    {"d.wma", "beta", 2, 20, 10.25, 22050, 1411},
};

// Each value is written twice, once as the text a cell shows and once as a number in the entry, so
// a sort that read the wrong one gives another order. The folder must end in a slash, because the
// path is the folder cell followed directly by the name.
MediaRow RowOf(const Song& song, const QString& folder = QStringLiteral("/music/")) {
    MediaRow row;
    row.cells[ColumnName] = QString::fromLatin1(song.name);
    row.cells[ColumnPath] = folder;
    row.cells[ColumnArtist] = QString::fromLatin1(song.artist);
    row.cells[ColumnTrack] = QStringLiteral("%1/%2").arg(song.track).arg(song.total);
    row.cells[ColumnSize] = QString::asprintf("%.2f", song.sizeMB);
    row.cells[ColumnFrequency] = QStringLiteral("%1 Hz").arg(song.sampleRate);
    row.cells[ColumnBitrate] = QStringLiteral("%1 kbps").arg(song.bitrate);
    row.entry.trackNumber = song.track;
    row.entry.trackTotal = song.total;
    row.entry.sizeMB = song.sizeMB;
    // The duration is fixed at ten times the size, so expected totals can be worked out from sizes
    // alone: 130.5 MB for the five songs goes with 1305.
    row.entry.duration = song.sizeMB * 10;
    row.entry.sampleRate = song.sampleRate;
    row.entry.bitrate = song.bitrate;
    return row;
}

// The model holds the rows in the order c, a, e, b, d afterwards. "caebd" is therefore the
// unsorted state that the expected strings below start from.
void Fill(FileListModel& model) {
    for (const Song& song : kSongs)
        model.append(RowOf(song));
}

// Shortens the list order to one letter a row, which works because the test names begin with
// different letters. A repeated letter means a second row of the same file.
QString Names(const FileListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.row(row).name.left(1);
    return names.join(QString());
}

// The sums are compared with a tolerance, since adding and subtracting doubles can leave rounding
// residue. A failed check returns from this helper only: the calling test is marked as failed but
// goes on with its next statement.
void CompareTotals(const ListTotals& actual, const ListTotals& expected) {
    QCOMPARE(actual.fileCount, expected.fileCount);
    QVERIFY(qAbs(actual.totalSizeMB - expected.totalSizeMB) < 1e-9);
    QVERIFY(qAbs(actual.totalDuration - expected.totalDuration) < 1e-9);
}

// The totals of the rows still in the list, added up afresh.
ListTotals Recount(const FileListModel& model) {
    ListTotals totals;
    for (int row = 0; row < model.rowCount(); ++row) {
        ++totals.fileCount;
        totals.totalSizeMB += model.row(row).entry.sizeMB;
        totals.totalDuration += model.row(row).entry.duration;
    }
    return totals;
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each table row with a model of its own.
class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void appendedRowsShowTheirFieldsAndCountInTheTotals() {
        FileListModel model;
        Fill(model);
        // This row has size 1 and so duration 10. It counts in the totals like a readable one:
        // 130.5 + 1 = 131.5 and 1305 + 10 = 1315.
        MediaRow unreadable = RowOf({"x.txt", "", 0, 0, 1, 0, 0});
        // The row's marks and the entry's flag are two separate things, and both are set here. The
        // roles and the red cell are checked further down.
        unreadable.markUnreadable();
        unreadable.entry.unreadable = true;
        model.append(unreadable);

        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), int(kFileListColumnCount));
        QCOMPARE(model.headerData(ColumnBitrate, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Bitrate"));
        const QModelIndex name = model.index(1, ColumnName);
        QCOMPARE(model.data(name, Qt::DisplayRole).toString(), QStringLiteral("a.wav"));
        QCOMPARE(model.data(model.index(1, ColumnPath), Qt::DisplayRole).toString(),
                 QStringLiteral("/music/"));
        QCOMPARE(model.row(1).path(), QStringLiteral("/music/a.wav"));
        QCOMPARE(model.data(model.index(1, ColumnSize), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        CompareTotals(model.totals(), {6, 131.5, 1315});

        // The unreadable row is marked and its Type cell alone is red.
        QVERIFY(model.data(model.index(5, ColumnArtist), FileListModel::UnreadableRole).toBool());
        QVERIFY(!model.data(model.index(0, ColumnArtist), FileListModel::UnreadableRole).toBool());
        QCOMPARE(model.cellText(5, ColumnType), QStringLiteral("Unknown"));
        QVERIFY(model.data(model.index(5, ColumnType), FileListModel::TextInRedRole).toBool());
        QVERIFY(!model.data(model.index(5, ColumnName), FileListModel::TextInRedRole).toBool());

        // Renaming in place changes the name the conversion reads, not a copy of it.
        QVERIFY(model.setData(name, QStringLiteral("renamed.wav"), Qt::EditRole));
        QCOMPARE(model.row(1).name, QStringLiteral("renamed.wav"));
        QCOMPARE(model.row(1).path(), QStringLiteral("/music/renamed.wav"));

        // Clearing has to reset the running totals together with the rows, or the next load would
        // add to old sums.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        CompareTotals(model.totals(), {});
    }

    void sortsByValuesOrTextsWithSecondaryKeys_data() {
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<QString>("names");
        // The second number of a sort key is its direction, 1 for ascending and 0 for descending.
        QTest::newRow("name ascending") << SortOrder{{ColumnName, 1}} << QStringLiteral("abcde");
        QTest::newRow("name descending") << SortOrder{{ColumnName, 0}} << QStringLiteral("edcba");
        // Byte-wise: upper case first; ties broken by the name.
        QTest::newRow("artist then name")
            << SortOrder{{ColumnArtist, 1}, {ColumnName, 1}} << QStringLiteral("baced");
        // The secondary key follows the primary's direction, not its own.
        QTest::newRow("artist descending then name")
            << SortOrder{{ColumnArtist, 0}, {ColumnName, 1}} << QStringLiteral("decab");
        // The order is 2/20 twice (a and d, split by name), 3/12, 3/15, 11/12. Sorting the cell
        // texts would put "11/12" first instead of last.
        QTest::newRow("track number then total, then name")
            << SortOrder{{ColumnTrack, 1}, {ColumnName, 1}} << QStringLiteral("adecb");
        // By value the sizes run 0.5, 9.5, 10.25, 10.25, 100. As text "9.50" would come last and
        // the result would be "badec".
        QTest::newRow("size as a number, then name")
            << SortOrder{{ColumnSize, 1}, {ColumnName, 1}} << QStringLiteral("bcade");
        // 8000 comes first by value but would be last as text. The two rows at 44100, b and c, are
        // ordered by the name key.
        QTest::newRow("frequency as a number, then name")
            << SortOrder{{ColumnFrequency, 1}, {ColumnName, 1}} << QStringLiteral("edbca");
        // A bit rate compares unsigned, as it always has: -1 is the largest.
        QTest::newRow("bit rate") << SortOrder{{ColumnBitrate, 1}} << QStringLiteral("bcade");
    }
    void sortsByValuesOrTextsWithSecondaryKeys() {
        QFETCH(SortOrder, order);
        QFETCH(QString, names);
        FileListModel model;
        Fill(model);
        // The selection model is attached to the model without a view. It can keep its place only
        // if the model reports properly where each row went.
        QItemSelectionModel selection(&model);
        SetRowStates(selection, 0, ROW_SELECTED | ROW_FOCUSED); // "c.mp3"

        // Setting the order only stores the keys; the rows move when sortRows is called with the
        // first and last row, both included.
        model.setSortOrder(order);
        model.sortRows(0, model.rowCount() - 1);
        QCOMPARE(Names(model), names);
        // The selection and the focus go with their row.
        const int c = int(names.indexOf(u'c'));
        // The search starts after the given row, so -1 covers the list from its top. A row must
        // have both states to match.
        QCOMPARE(FindNextRow(selection, ROW_SELECTED | ROW_FOCUSED, -1), c);
        // A count of one shows that no second row was left selected at the old position.
        QCOMPARE(CountRows(selection, ROW_SELECTED), 1);
    }

    void sortingARangeLeavesTheOtherRows() {
        FileListModel model;
        Fill(model);
        model.setSortOrder({{ColumnName, 1}});
        // Rows 1 to 3 are a, e, b and become a, b, e, while c and d stay at the ends although c
        // would sort after a and b.
        model.sortRows(1, 3);
        QCOMPARE(Names(model), QStringLiteral("cabed"));
        // A range of one row has nothing to reorder.
        model.sortRows(2, 2);
        QCOMPARE(Names(model), QStringLiteral("cabed"));
        // With no sort keys the rows keep their present order, rather than falling back to sorting
        // by name.
        model.setSortOrder({});
        model.sortRows(0, 4);
        QCOMPARE(Names(model), QStringLiteral("cabed"));
    }

    void movingARowClampsItsDestination_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("landed");
        QTest::addColumn<QString>("names");
        // The destination is the index the row has after the move, not a gap between rows. Moving
        // e from 2 to 1 and moving a from 1 to 2 therefore both give "ceabd".
        QTest::newRow("up one") << 2 << 1 << 1 << QStringLiteral("ceabd");
        QTest::newRow("down one") << 1 << 2 << 2 << QStringLiteral("ceabd");
        // Destinations outside the list are clamped to its ends: -1 lands on 0, and 1000 lands on
        // 4, the last of five rows.
        QTest::newRow("to the top") << 3 << -1 << 0 << QStringLiteral("bcaed");
        QTest::newRow("to the bottom") << 0 << 1000 << 4 << QStringLiteral("aebdc");
        QTest::newRow("in place") << 2 << 2 << 2 << QStringLiteral("caebd");
        // A source row that does not exist is not clamped. The call returns -1 and the list stays
        // as it was.
        QTest::newRow("missing row") << 5 << 0 << -1 << QStringLiteral("caebd");
    }
    void movingARowClampsItsDestination() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, landed);
        QFETCH(QString, names);
        FileListModel model;
        Fill(model);
        QItemSelectionModel selection(&model);
        // For the missing row 5 this call changes nothing, so the selection stays empty and is
        // compared only when the row has landed somewhere.
        SetRowStates(selection, from, ROW_SELECTED);
        QCOMPARE(model.moveListRow(from, to), landed);
        QCOMPARE(Names(model), names);
        if (landed >= 0)
            QCOMPARE(RowsMatching(selection, ROW_SELECTED), std::vector<int>{landed});
        CompareTotals(model.totals(), Recount(model));
    }

    void removingRowsKeepsTheTotals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("names");
        // On disk: a, c and d exist; b is a link to a; e is missing. Then a second row of c and of d.
        QTest::newRow("dead") << QStringLiteral("dead") << QStringLiteral("cabdcd");
        // The rows are c, a, e, b, d, c, d. Indexes 3, 5 and 6 go: b is the same file as a, and
        // the last two repeat rows 0 and 4. That leaves "caed".
        QTest::newRow("duplicates") << QStringLiteral("duplicates") << QStringLiteral("caed");
        QTest::newRow("chosen") << QStringLiteral("chosen") << QStringLiteral("cbdcd");
        QTest::newRow("one") << QStringLiteral("one") << QStringLiteral("caebcd");
    }
    void removingRowsKeepsTheTotals() {
        QFETCH(QString, kind);
        QFETCH(QString, names);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + u'/';
        for (const char* name : {"a.wav", "c.mp3", "d.wma"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Following the link decides both results: b.mp3 is not dead because a.wav exists, and it
        // is a duplicate because it leads to a.wav. The file e.ogg is never created.
        QVERIFY(QFile::link(folder + QStringLiteral("a.wav"), folder + QStringLiteral("b.mp3")));
        FileListModel model;
        for (const Song& song : kSongs)
            model.append(RowOf(song, folder));
        model.append(RowOf(kSongs[0], folder));
        model.append(RowOf(kSongs[4], folder));
        QCOMPARE(Names(model), QStringLiteral("caebdcd"));

        if (kind == QLatin1String("dead")) {
            QCOMPARE(model.deadRows(), std::vector<int>{2});
            // The returned indexes are valid only for the list as it stands, so they are taken
            // afresh right at the removal with no change in between.
            model.removeListRows(model.deadRows());
        } else if (kind == QLatin1String("duplicates")) {
            // The link names the same file as a.wav; the earliest row of each file stays.
            QCOMPARE(model.duplicateRows(), (std::vector<int>{3, 5, 6}));
            model.removeListRows(model.duplicateRows());
        } else if (kind == QLatin1String("chosen")) {
            // Any order; neighbouring rows and rows that do not exist.
            model.removeListRows({2, 1, 9, -1});
        } else {
            // The removal entry point that Qt itself defines must adjust the totals just as
            // removeListRows does. Row 4 is the first d.
            QVERIFY(model.removeRows(4, 1));
        }
        QCOMPARE(Names(model), names);
        CompareTotals(model.totals(), Recount(model));
    }

    // A cue sheet's tracks name their image, which exists: none is dead, and each is a file of its own,
    // so only a second row of the same track is a duplicate.
    void cueTracksReadTheirImage() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("album.flac"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FileListModel model;
        // The three rows share folder and image and differ only in name, so the name is what tells
        // track 1 from track 2.
        for (const char* name : {"01 - One", "02 - Two", "01 - One"}) {
            MediaRow row;
            row.cells[ColumnName] = QString::fromUtf8(name);
            row.cells[ColumnPath] = dir.path() + u'/';
            // Every row gets its own CueTrack object. Rows 0 and 2 must therefore be recognised as
            // the same track by content, not by a shared pointer.
            auto track = std::make_shared<CueTrack>();
            track->imagePath = image;
            row.entry.cueTrack = std::move(track);
            model.append(row);
        }
        // For a cue track the path is the image itself, not the folder and name joined as for an
        // ordinary row.
        QCOMPARE(model.row(1).path(), image);
        QCOMPARE(model.deadRows(), std::vector<int>{});
        QCOMPARE(model.duplicateRows(), std::vector<int>{2});
    }

    void findingAndSelectingRowsByState() {
        FileListModel model;
        Fill(model);
        QItemSelectionModel selection(&model);
        QVERIFY(SetRowStates(selection, 1, ROW_SELECTED));
        QVERIFY(SetRowStates(selection, 3, ROW_SELECTED | ROW_FOCUSED));
        // Row 5 is one past the end, and the call reports failure. An empty set of states is
        // refused as well, even for a row that exists.
        QVERIFY(!SetRowStates(selection, 5, ROW_SELECTED));
        QVERIFY(!SetRowStates(selection, 0, 0));

        // The result names one state of each pair, so a row that was never checked reads as
        // ROW_UNCHECKED. Only a row that does not exist gives 0.
        QCOMPARE(GetRowStates(selection, 3), ROW_SELECTED | ROW_UNCHECKED | ROW_FOCUSED);
        QCOMPARE(GetRowStates(selection, 0), ROW_UNSELECTED | ROW_UNCHECKED | ROW_UNFOCUSED);
        QCOMPARE(GetRowStates(selection, 7), 0);
        QCOMPARE(FindNextRow(selection, ROW_SELECTED, -1), 1);
        // The search excludes the row it is given. Passing each hit back in walks through all
        // matches, here 1, then 3, then -1.
        QCOMPARE(FindNextRow(selection, ROW_SELECTED, 1), 3);
        QCOMPARE(FindNextRow(selection, ROW_SELECTED, 3), -1);
        QCOMPARE(FindNextRow(selection, ROW_SELECTED | ROW_FOCUSED, -1), 3);
        QCOMPARE(FindNextRow(selection, ROW_CHECKED, -1), -1);
        QCOMPARE(CountRows(selection, ROW_UNSELECTED), 3);
        // ROW_ALL matches every row and 0 matches none, so an empty mask does not mean "no
        // condition".
        QCOMPARE(CountRows(selection, ROW_ALL), 5);
        QCOMPARE(CountRows(selection, 0), 0);
        // Rows 1 and 3 are a and b: 10.25 + 0.5 = 10.75 MB, and ten times that as the duration.
        CompareTotals(model.totalsOf(RowsMatching(selection, ROW_SELECTED)), {2, 10.75, 107.5});

        // Every unselected row becomes selected; then every row unselected and the focus dropped.
        QCOMPARE(SetAllRowStates(selection, ROW_UNSELECTED, ROW_SELECTED), 3);
        QCOMPARE(RowsMatching(selection, ROW_SELECTED), (std::vector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(SetAllRowStates(selection, ROW_ALL, ROW_UNSELECTED | ROW_UNFOCUSED), 5);
        QCOMPARE(CountRows(selection, ROW_SELECTED), 0);
        QCOMPARE(FindNextRow(selection, ROW_FOCUSED, -1), -1);

        // Selection follows rows taken out from above it.
        SetRowStates(selection, 4, ROW_SELECTED);
        // Two rows above the selected row 4 disappear, so it moves up to row 2 and is still d.wma.
        model.removeListRows({0, 2});
        QCOMPARE(RowsMatching(selection, ROW_SELECTED), std::vector<int>{2});
        QCOMPARE(model.row(2).name, QStringLiteral("d.wma"));
    }
};

// The guiless main creates no QApplication, so these tests run without a display. A test that
// needs a widget cannot be added here.
QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_file_list_model.moc"
