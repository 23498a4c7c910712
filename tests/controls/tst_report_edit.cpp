// In-place editing in the report list: which clicks open the editor, what it selects, the keys that
// close it or move it between cells, the list operations that commit or discard a running edit, and the
// window shortcuts that must not fire while a name is typed.
#include "controls/report_list/report_ctrl.h"
#include "tests/support/report_items.h"
#include "tests/support/report_model.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The tests count on more rows than fit in the 300 pixel high window, so that the last row starts
// out of view and the list can scroll. The file names take one letter per row from 'a', here
// "a.mp3" to "t.mp3", so a count above 26 would run past 'z'.
constexpr int kRows = 20;

// A window holding a list of file rows ("a.mp3", "b.mp3", ...; a path; a right-aligned size) with
// the Name column editable, and a second widget to take the focus.
struct EditWindow {
    // Declared before the window, so it is destroyed after it: the list that shows the model is a
    // child of the window and goes first.
    ReportModel model;
    QMainWindow window;
    // The layout and the central widget pass this and the line edit below to the window, which
    // deletes them. Nothing here deletes them by hand.
    CReportCtrl* list = new CReportCtrl;
    QLineEdit* other = new QLineEdit;

    // Builds the window without showing it, so a test can still add editable columns or actions
    // before it calls show().
    EditWindow() {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->addWidget(list);
        layout->addWidget(other);
        window.setCentralWidget(central);
        ShowReportModel(*list, model,
                        {{QStringLiteral("Name"), Qt::AlignLeft, 150},
                         {QStringLiteral("Path"), Qt::AlignLeft, 150},
                         {QStringLiteral("Size"), Qt::AlignRight, 80}});
        // Row 1, which most tests edit, gets the texts "b.mp3", "/music/" and "1.5".
        for (int row = 0; row < kRows; ++row)
            model.insertRow(row, row,
                            {QStringLiteral("%1.mp3").arg(QChar(u'a' + row)), QStringLiteral("/music/"),
                             QStringLiteral("%1.5").arg(row)});
        // A click opens an editor only if both hold: editing is on for the list and the column was
        // added as editable. Tests that edit Path or Size add those columns themselves.
        list->SetEditable(true);
        list->AddEditableColumn(0);
        window.resize(600, 300);
    }
    // Waits for activation and not just for the window to appear, because the focus checks mean
    // nothing in an inactive window. Callers wrap it in QVERIFY to stop when activation times out.
    bool show() {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    // Tests also call this after an edit has ended, to check that the editor is hidden, so they
    // need the widget to outlive the edit.
    QLineEdit* editor() const { return list->cellEditor(); }
    // The rectangle is in viewport coordinates and moves when the list scrolls or a column
    // changes, so it is asked for afresh at each use and not kept.
    QRect cellRect(int row, int column) const { return list->visualRect(list->model()->index(row, column)); }
    QStringList names() const {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->cellText(row, 0);
        return texts;
    }
    // Item views get their mouse events through the viewport, so the click goes there and not to
    // the list itself. The cell must be in view for its centre to be a point that can be hit.
    void click(int row, int column) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellRect(row, column).center());
    }
    // Opens the editor on a row's name and types over the part before the extension.
    bool renameTo(int row, const QString& typed) {
        // A refused edit returns before the editor is touched. Otherwise the typed keys replace
        // the selection the editor opened with: "x" on "b.mp3" gives "x.mp3", and an empty string
        // leaves the name as it was.
        if (!list->StartEdit(row, 0))
            return false;
        QTest::keyClicks(editor(), typed);
        return true;
    }
};

// Runs the event loop until the edit a click may have scheduled would certainly have opened: a timer
// of twice the double-click time, started after the click, fires after the list's own.
bool WaitPastClickDelay() {
    // With the interval of 100 ms set in initTestCase the timer fires after 200 ms, well inside
    // the default limit of qWaitFor. The result is false only if that limit runs out first.
    bool passed = false;
    QTimer::singleShot(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval(), [&] { passed = true; });
    return QTest::qWaitFor([&] { return passed; });
}

using WindowOperation = void (*)(EditWindow&);
} // namespace

// Lets the operation be a column in a test data table. The macro specialises a Qt template and so
// has to stand outside the unnamed namespace. The type is a plain function pointer, which means
// that only lambdas without captures convert to it.
Q_DECLARE_METATYPE(WindowOperation)

class TestReportEdit : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function. The setting holds for the whole
    // application, so WaitPastClickDelay gets shorter along with the delay of the list.
    void initTestCase() {
        // A short double-click time keeps the waits for a click's edit short.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(100);
    }

    void clickOpensTheEditorOnlyOnTheSelectedFocusedRow_data() {
        QTest::addColumn<bool>("selectedBefore");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editingAllowed");
        QTest::addColumn<bool>("opens");
        // The one case with all conditions met. Each row below it breaks a single condition, so a
        // failure points to the condition that was ignored.
        QTest::newRow("selected and focused") << true << 0 << true << true;
        QTest::newRow("first click only selects") << false << 0 << true << false;
        QTest::newRow("column not editable") << true << 1 << true << false;
        QTest::newRow("editing switched off") << true << 0 << false << false;
    }
    void clickOpensTheEditorOnlyOnTheSelectedFocusedRow() {
        QFETCH(bool, selectedBefore);
        QFETCH(int, column);
        QFETCH(bool, editingAllowed);
        QFETCH(bool, opens);
        EditWindow w;
        QVERIFY(w.show());
        if (selectedBefore)
            w.list->SetRowStates(1, ROW_SELECTED | ROW_FOCUSED);
        w.list->SetEditable(editingAllowed);

        w.click(1, column);
        // Never at once: the click may be the first half of a double click.
        QVERIFY(!w.list->IsEditing());
        QVERIFY(WaitPastClickDelay());
        QCOMPARE(w.list->IsEditing(), opens);
        // The click leaves row 1 selected and focused in all four cases, whether or not an editor
        // opens. The comparison is exact, so it has to name ROW_UNCHECKED as well, although no
        // test sets it.
        QCOMPARE(w.list->GetRowStates(1), ROW_SELECTED | ROW_UNCHECKED | ROW_FOCUSED);
        if (opens) {
            QCOMPARE(w.editor()->text(), QStringLiteral("b.mp3"));
            QVERIFY(w.editor()->hasFocus());
            // Comparing the centre and not the whole rectangle leaves the editor free to be a
            // little larger or smaller than its cell.
            QVERIFY(w.cellRect(1, 0).contains(w.editor()->geometry().center()));
        } else {
            // The first click made the row the selected, focused one: the next click renames it.
            w.list->SetEditable(true);
            w.click(1, 0);
            // The edit opens only after the double-click time, so this polls where a plain check
            // would come too early.
            QTRY_VERIFY(w.list->IsEditing());
        }
    }

    void doubleClickGoesToTheHostAndOpensNoEditor_data() {
        QTest::addColumn<bool>("selectedBefore");
        // On a selected row the first click alone would open the editor later, so the double click
        // has to call that off. On an unselected row the first click selects it, and the second
        // then lands on a selected, focused row.
        QTest::newRow("selected row") << true;
        QTest::newRow("unselected row") << false;
    }
    void doubleClickGoesToTheHostAndOpensNoEditor() {
        QFETCH(bool, selectedBefore);
        EditWindow w;
        QVERIFY(w.show());
        if (selectedBefore)
            w.list->SetRowStates(2, ROW_SELECTED | ROW_FOCUSED);
        QSignalSpy doubleClicked(w.list, &QAbstractItemView::doubleClicked);
        const QPoint name = w.cellRect(2, 0).center();
        QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {}, name);
        // The release completes the second click. An edit scheduled by any part of the sequence
        // would be open by the end of the wait below.
        QTest::mouseRelease(w.list->viewport(), Qt::LeftButton, {}, name);
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(doubleClicked.first().first().toModelIndex().row(), 2);
        QVERIFY(WaitPastClickDelay());
        QVERIFY(!w.list->IsEditing());
    }

    void clickIntoTheListWhileEditingCommitsAndOpensNothing() {
        EditWindow w;
        // Makes Size a column that a click could open, so that only the running edit explains why
        // nothing opens there.
        w.list->AddEditableColumn(2);
        QVERIFY(w.show());
        QSignalSpy edited(w.list, &CReportCtrl::edited);
        QVERIFY(w.renameTo(1, QStringLiteral("x")));
        // Row 1 is the selected, focused row and Size is editable, yet this click only ends the edit.
        w.click(1, 2);
        QVERIFY(!w.list->IsEditing());
        // The count of one also rules out a second commit, for instance one for the click and
        // another for the lost focus.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(w.list->cellText(1, 0), QStringLiteral("x.mp3"));
        QVERIFY(WaitPastClickDelay());
        QVERIFY(!w.list->IsEditing());
    }

    void editorSelectsTheNameWithoutItsExtension_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::newRow("extension") << QStringLiteral("song.mp3") << QStringLiteral("song");
        QTest::newRow("last dot only") << QStringLiteral("archive.tar.ogg") << QStringLiteral("archive.tar");
        QTest::newRow("no dot") << QStringLiteral("README") << QStringLiteral("README");
        // The only dot is the first character. Taking it as the start of an extension would leave
        // nothing selected, so the whole name is expected.
        QTest::newRow("hidden file") << QStringLiteral(".hidden") << QStringLiteral(".hidden");
    }
    void editorSelectsTheNameWithoutItsExtension() {
        QFETCH(QString, text);
        QFETCH(QString, selected);
        EditWindow w;
        QVERIFY(w.show());
        // The text has to be set before the edit starts, because SetCellText drops a running edit.
        w.list->SetCellText(3, 0, text);
        QVERIFY(w.list->StartEdit(3, 0));
        QCOMPARE(w.editor()->text(), text);
        QCOMPARE(w.editor()->selectedText(), selected);
        QCOMPARE(w.editor()->selectionStart(), 0);
        QCOMPARE(w.list->EditStartName(), text);
    }

    void startEditSelectsTheRowAndCoversTheCellInView() {
        EditWindow w;
        w.list->AddEditableColumn(2);
        QVERIFY(w.show());
        // Two other rows are selected beforehand, so the count of one below shows that StartEdit
        // replaces the selection and does not add to it.
        w.list->SetRowStates(0, ROW_SELECTED);
        w.list->SetRowStates(4, ROW_SELECTED);

        // The last row is out of view: the list scrolls to it before the edit opens, not after.
        QVERIFY(w.list->StartEdit(kRows - 1, 2));
        QVERIFY(w.list->IsEditing());
        QCOMPARE(w.list->CountRows(ROW_SELECTED), 1);
        // The search starts after the given row, so -1 makes it begin with row 0. It returns the
        // first row that has both states.
        QCOMPARE(w.list->FindNextRow(ROW_SELECTED | ROW_FOCUSED, -1), kRows - 1);
        QVERIFY(w.list->viewport()->rect().contains(w.editor()->geometry()));
        QVERIFY(w.cellRect(kRows - 1, 2).contains(w.editor()->geometry().center()));
        // The editor takes over the right alignment of the Size column. The mask removes the
        // vertical flags, which would otherwise spoil the comparison.
        QCOMPARE(w.editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        // The same cell again is fine; cells that do not exist leave the edit alone.
        QVERIFY(w.list->StartEdit(kRows - 1, 2));
        // The refused cells lie just outside the list: row 20 where the last is 19, column 3 where
        // the last is 2, and row -1.
        QVERIFY(!w.list->StartEdit(kRows, 0));
        QVERIFY(!w.list->StartEdit(0, 3));
        QVERIFY(!w.list->StartEdit(-1, 0));
        QVERIFY(w.list->IsEditing());
        QVERIFY(w.editor()->isVisible());
        // Committing an unchanged text changes nothing; with no edit open there is nothing to end.
        QVERIFY(!w.list->EndEdit(true));
        QVERIFY(!w.list->EndEdit(true));
    }

    void enterCommitsAChangeEscapeDiscards_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("Enter with a change")
            << int(Qt::Key_Return) << QStringLiteral("new") << QStringLiteral("new.mp3");
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << QStringLiteral("new") << QStringLiteral("new.mp3");
        // The empty string types nothing, so Enter commits the name unchanged and the host must
        // hear nothing.
        QTest::newRow("Enter without a change")
            << int(Qt::Key_Return) << QString() << QStringLiteral("b.mp3");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QStringLiteral("new") << QStringLiteral("b.mp3");
    }
    void enterCommitsAChangeEscapeDiscards() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        EditWindow w;
        QVERIFY(w.show());
        QSignalSpy edited(w.list, &CReportCtrl::edited);
        QVERIFY(w.renameTo(1, typed));
        QTest::keyClick(w.editor(), Qt::Key(key));
        QVERIFY(!w.list->IsEditing());
        QVERIFY(!w.editor()->isVisible());
        // The focus has to return to the list, or the next key press would not reach it.
        QVERIFY(w.list->hasFocus());
        QCOMPARE(w.list->cellText(1, 0), name);
        // Derived from the expected name: both the untouched Enter and Escape end with "b.mp3",
        // and both must give no signal. The signal's arguments are read only when there is one,
        // since first() needs a non-empty list.
        const bool changed = name != QStringLiteral("b.mp3");
        QCOMPARE(edited.count(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(edited.first(), (QVariantList{1, 0}));
    }

    void hostHearsOfTheEditAfterItClosedAndMayPutTheOldTextBack() {
        EditWindow w;
        QVERIFY(w.show());
        QString textWhenHeard;
        // Starts as true so that the check below fails if the signal never arrives.
        bool editingWhenHeard = true;
        // The handler plays a host whose rename fails. It sees "new.mp3" already in the cell and
        // no edit open, then writes back "b.mp3". For this EditStartName must still hold the old
        // text after the editor has closed.
        QObject::connect(w.list, &CReportCtrl::edited, [&](int row, int column) {
            textWhenHeard = w.list->cellText(row, column);
            editingWhenHeard = w.list->IsEditing();
            // The rename failed.
            w.list->SetCellText(row, column, w.list->EditStartName());
        });
        QVERIFY(w.renameTo(1, QStringLiteral("new")));
        QTest::keyClick(w.editor(), Qt::Key_Return);
        QCOMPARE(textWhenHeard, QStringLiteral("new.mp3"));
        QVERIFY(!editingWhenHeard);
        QCOMPARE(w.list->cellText(1, 0), QStringLiteral("b.mp3"));
        QVERIFY(!w.list->IsEditing());
    }

    void keysCommitAndMoveTheEdit_data() {
        QTest::addColumn<QList<int>>("editable");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("nextRow");
        QTest::addColumn<int>("nextColumn");
        QTest::newRow("Down") << QList<int>{0} << 1 << 0 << int(Qt::Key_Down) << 2 << 0;
        // Down wraps from row 19 to row 0, and Up does the reverse below. Both wraps also make the
        // list scroll to the new row.
        QTest::newRow("Down from the last row")
            << QList<int>{0} << kRows - 1 << 0 << int(Qt::Key_Down) << 0 << 0;
        QTest::newRow("Up") << QList<int>{0} << 2 << 0 << int(Qt::Key_Up) << 1 << 0;
        QTest::newRow("Up from the first row")
            << QList<int>{0} << 0 << 0 << int(Qt::Key_Up) << kRows - 1 << 0;
        QTest::newRow("Tab") << QList<int>{0, 2} << 1 << 0 << int(Qt::Key_Tab) << 1 << 2;
        QTest::newRow("Tab from the last") << QList<int>{0, 2} << 1 << 2 << int(Qt::Key_Tab) << 1 << 0;
        QTest::newRow("Tab in the order added") << QList<int>{2, 0} << 1 << 2 << int(Qt::Key_Tab) << 1 << 0;
        // Three columns show that the key goes back one step, from 2 to 1, and not straight to the
        // first.
        QTest::newRow("Shift+Tab") << QList<int>{0, 1, 2} << 1 << 2 << int(Qt::Key_Backtab) << 1 << 1;
        QTest::newRow("Shift+Tab from the first")
            << QList<int>{0, 2} << 1 << 0 << int(Qt::Key_Backtab) << 1 << 2;
        // The only editable column is its own neighbour, so the edit commits and opens again in
        // the same cell.
        QTest::newRow("Tab with one column") << QList<int>{0} << 1 << 0 << int(Qt::Key_Tab) << 1 << 0;
    }
    void keysCommitAndMoveTheEdit() {
        QFETCH(QList<int>, editable);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, nextRow);
        QFETCH(int, nextColumn);
        EditWindow w;
        // The constructor has already added column 0, so lists that contain it add it again. The
        // repeat must not count as another stop: Tab from column 0 in {0, 2} has to reach column
        // 2.
        for (int c : editable)
            w.list->AddEditableColumn(c);
        QVERIFY(w.show());
        QSignalSpy edited(w.list, &CReportCtrl::edited);

        QVERIFY(w.list->StartEdit(row, column));
        QTest::keyClicks(w.editor(), QStringLiteral("x"));
        // Read from the editor, because the result depends on the cell and on what was selected in
        // it. It has to be read before the key, which fills the editor with the text of the next
        // cell.
        const QString typed = w.editor()->text();
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(w.editor(), Qt::Key(key), modifiers);

        QCOMPARE(edited.count(), 1);
        // The extra parentheses keep the macro from taking the comma inside the braces as the end
        // of an argument.
        QCOMPARE(edited.first(), (QVariantList{row, column}));
        QCOMPARE(w.list->cellText(row, column), typed);
        QVERIFY(w.list->IsEditing());
        QVERIFY(w.editor()->hasFocus());
        QCOMPARE(w.editor()->text(), w.list->cellText(nextRow, nextColumn));
        QCOMPARE(w.list->FindNextRow(ROW_SELECTED | ROW_FOCUSED, -1), nextRow);
        QVERIFY(w.cellRect(nextRow, nextColumn).contains(w.editor()->geometry().center()));
        QVERIFY(w.list->viewport()->rect().contains(w.editor()->geometry()));
    }

    // Only what the user does commits the typed text; whatever the program does to the list drops it.
    void listOperationsCommitOrDiscardARunningEdit_data() {
        QTest::addColumn<WindowOperation>("operation");
        QTest::addColumn<bool>("commits");
        QTest::newRow("sort") << WindowOperation([](EditWindow& w) {
            w.list->setSortOrder({{0, 0}});
            w.list->SortRows(0, w.list->rowCount() - 1, true);
        }) << false;
        // Emitting the header's signal stands in for a user's click on the Path heading, which is
        // why this case commits.
        QTest::newRow("column click")
            << WindowOperation([](EditWindow& w) { emit w.list->header()->sectionClicked(1); }) << true;
        QTest::newRow("move row") << WindowOperation([](EditWindow& w) { w.list->MoveRow(1, 5); }) << false;
        QTest::newRow("insert row") << WindowOperation([](EditWindow& w) {
            InsertReportItem(*w.list, 0, QStringLiteral("new.mp3"));
        }) << false;
        // The changed cell is in another row and column, yet the edit is dropped all the same.
        QTest::newRow("set a text") << WindowOperation([](EditWindow& w) {
            w.list->SetCellText(3, 1, QStringLiteral("/other/"));
        }) << false;
        QTest::newRow("delete another row")
            << WindowOperation([](EditWindow& w) { w.list->DeleteRow(3, false); }) << false;
        QTest::newRow("delete the edited row")
            << WindowOperation([](EditWindow& w) { w.list->DeleteRow(1, false); }) << false;
        // Starting the edit made row 1 the only selected row, so the filter deletes all the
        // others. The edited row survives, but its typed text does not.
        QTest::newRow("delete rows by filter")
            << WindowOperation([](EditWindow& w) { DeleteRows(*w.list, ROW_UNSELECTED); }) << false;
        QTest::newRow("hide a column")
            << WindowOperation([](EditWindow& w) { w.list->ShowColumn(2, false); }) << false;
        // An exception among the direct calls on the list: switching editing off keeps the typed
        // text.
        QTest::newRow("editing switched off")
            << WindowOperation([](EditWindow& w) { w.list->SetEditable(false); }) << true;
        QTest::newRow("focus elsewhere")
            << WindowOperation([](EditWindow& w) { w.other->setFocus(); }) << true;
        QTest::newRow("scroll") << WindowOperation([](EditWindow& w) {
            w.list->verticalScrollBar()->setValue(w.list->verticalScrollBar()->maximum());
        }) << false;
        QTest::newRow("resize a column")
            << WindowOperation([](EditWindow& w) { w.list->header()->resizeSection(0, 200); }) << false;
        QTest::newRow("drag a column")
            << WindowOperation([](EditWindow& w) { w.list->header()->moveSection(2, 1); }) << false;
    }
    void listOperationsCommitOrDiscardARunningEdit() {
        QFETCH(WindowOperation, operation);
        QFETCH(bool, commits);
        EditWindow w;
        QVERIFY(w.show());
        // Without room to scroll, setting the scroll bar to its maximum would change nothing and
        // the scroll case would test nothing.
        QVERIFY(w.list->verticalScrollBar()->maximum() > 0);
        QSignalSpy edited(w.list, &CReportCtrl::edited);
        QVERIFY(w.renameTo(1, QStringLiteral("renamed")));
        operation(w);
        QVERIFY(!w.list->IsEditing());
        QVERIFY(!w.editor()->isVisible());
        QCOMPARE(edited.count(), commits ? 1 : 0);
        // Looks through all names and not just row 1, because sorting, moving, inserting and
        // deleting can shift or remove the edited row.
        QCOMPARE(w.names().contains(QStringLiteral("renamed.mp3")), commits);
    }

    void headerClicksAndDragsDoNotCloseTheEditByTakingTheFocus() {
        EditWindow w;
        QVERIFY(w.show());
        QSignalSpy edited(w.list, &CReportCtrl::edited);
        QVERIFY(w.renameTo(1, QStringLiteral("renamed")));
        QWidget* header = w.list->header()->viewport();
        const QHeaderView* columns = w.list->header();
        // A point 40 pixels into the Size heading. With the widths 150, 150 and 80 given in the
        // constructor it lies at x = 340, the middle of that section.
        const QPoint size(columns->sectionViewportPosition(2) + 40, header->height() / 2);

        // A press on the header passes the focus to the list on its way; the editor gets it back.
        QTest::mousePress(header, Qt::LeftButton, {}, size);
        QTRY_VERIFY(w.editor()->hasFocus());
        QVERIFY(w.list->IsEditing());
        // Dragging the column drops the edit.
        QTest::mouseMove(header, size - QPoint(120, 0));
        QTest::mouseMove(header, size - QPoint(250, 0));
        QTest::mouseRelease(header, Qt::LeftButton, {}, size - QPoint(250, 0));
        QVERIFY(columns->visualIndex(2) < 2);
        QVERIFY(!w.list->IsEditing());
        QCOMPARE(edited.count(), 0);
    }

    void windowShortcutsDoNotFireWhileEditing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // The editor opens with "b" selected, so Delete removes just that and leaves ".mp3".
        // Ctrl+A and F2 do not alter the text.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringLiteral(".mp3");
        QTest::newRow("Shift+Delete")
            << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << QStringLiteral(".mp3");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringLiteral("b.mp3");
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << QStringLiteral("b.mp3");
    }
    void windowShortcutsDoNotFireWhileEditing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        EditWindow w;
        auto* action = new QAction(&w.window);
        // A shortcut fires by default wherever the focus is in the active window, so it competes
        // with the editor for the same key.
        action->setShortcut(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))));
        w.window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        QVERIFY(w.show());

        w.list->setFocus();
        w.list->SetRowStates(1, ROW_SELECTED | ROW_FOCUSED);
        // First shows that the shortcut works while the list has the focus. Without this, the
        // unchanged count below could come from an action that never fires.
        QTest::keyClick(w.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered.count(), 1);

        QVERIFY(w.list->StartEdit(1, 0));
        QTest::keyClick(w.editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Still one, so the editor claimed the key before shortcut matching. A plain QLineEdit
        // claims its own editing keys this way but has no use for F2, so that case needs extra
        // handling in the list's editor.
        QCOMPARE(triggered.count(), 1);
        // The key went to the name being typed instead.
        QVERIFY(w.list->IsEditing());
        QCOMPARE(w.editor()->text(), text);
        QCOMPARE(w.list->cellText(1, 0), QStringLiteral("b.mp3"));
    }
};

// Supplies a main function that creates the application and runs the private slots. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestReportEdit)
#include "tst_report_edit.moc"
