#include "app/list_commands.h"

#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_operations.h"
#include "controls/keyboard/mnemonics.h"
#include "controls/text/message_box.h"
#include "filelist/audio_stream_choice.h"
#include "filelist/file_entries.h"
#include "filelist/view/file_list_view.h"
#include "platform/shell/shell_services.h"

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <limits>

namespace {
const QString kConfirmation = QStringLiteral("Confirmation");

// The removing commands run in the list's removing state, so the selection changes they cause are
// not counted, and repaint once at the end. The state the list was in comes back afterwards.
class RemovingRun {
public:
    explicit RemovingRun(FileListView& list) : m_list(list), m_before(list.state()) {
        m_list.setState(FileListState::Removing);
        m_list.setUpdatesEnabled(false);
    }
    ~RemovingRun() {
        m_list.RefreshTotals();
        m_list.setUpdatesEnabled(true);
        m_list.setState(m_before);
    }

private:
    FileListView& m_list;
    FileListState m_before;
};
} // namespace

ListCommands::ListCommands(QWidget& window, FileListView& list, CFileTreeCtrl& tree)
    : QObject(&window), m_window(window), m_list(list), m_tree(tree) {}

int ListCommands::firstSelectedRow() const {
    return m_list.FindNextRow(ROW_SELECTED, -1);
}

void ListCommands::open() {
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    // The row is held by its index in the model, not by its number: a load may end and sort the
    // list while the question below is open.
    const QPersistentModelIndex held = m_list.model()->index(row, 0);
    const QString path = m_list.rowPath(row);
    if (QFileInfo::exists(path)) {
        if (!Shell().open(QUrl::fromLocalFile(path))) {
            ShowMessageBox(&m_window,
                           {.icon = QMessageBox::Warning,
                            .text = QStringLiteral(
                                "There is no application associated with the given file name extension.")});
            openContainingFolder();
        }
        return;
    }
    if (ShowMessageBox(&m_window, {.icon = QMessageBox::Warning,
                                   .text = QStringLiteral("File NOT Found!  Remove It from the List?"),
                                   .buttons = QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    // While a load fills the list, no row leaves it.
    if (m_list.isBusy() || !held.isValid())
        return;
    RemovingRun run(m_list);
    m_list.RemoveListRow(held.row());
}

void ListCommands::openContainingFolder() {
    const int row = firstSelectedRow();
    if (row >= 0)
        Shell().open(QUrl::fromLocalFile(m_list.listModel().row(row).folder));
}

void ListCommands::properties() {
    const int row = firstSelectedRow();
    if (row >= 0)
        Shell().showProperties(m_list.rowPath(row), &m_window);
}

QMenu* ListCommands::createAudioStreamMenu(QWidget* parent) {
    const int row = firstSelectedRow();
    const QStringList choices = row >= 0 ? AudioStreamChoices(m_list.listModel(), row) : QStringList();
    if (choices.isEmpty())
        return nullptr;
    auto* menu = new MnemonicMenu(QStringLiteral("Audio Trac&k"), parent);
    menu->setObjectName(QStringLiteral("audioStreamMenu"));
    const int chosen = ChosenAudioStream(m_list.listModel(), row);
    // Held by its index in the model: a load may end and sort the list while the menu is open.
    const QPersistentModelIndex held = m_list.model()->index(row, 0);
    for (int stream = 1; stream <= choices.size(); ++stream) {
        // A stream's title is the file's own text: an "&" in it is shown, not taken for an access key.
        QAction* action = menu->addAction(choices[stream - 1]);
        SetMarkedText(*action, QString(choices[stream - 1]).replace(u'&', QStringLiteral("&&")));
        action->setCheckable(true);
        action->setChecked(stream == chosen);
        connect(action, &QAction::triggered, this, [this, held, stream] {
            if (!held.isValid() || m_list.isBusy())
                return;
            ChooseAudioStream(m_list.listModel(), held.row(), stream);
            m_list.RefreshTotals();
        });
    }
    return menu;
}

void ListCommands::renameFile() {
    const int row = firstSelectedRow();
    if (row >= 0)
        m_list.StartEdit(row, ColumnName);
}

void ListCommands::completeRename(int row, int column) {
    if (column != ColumnName)
        return;
    const FileListRow& edited = m_list.listModel().row(row);
    const QString folder = edited.folder;
    const QString oldName = m_list.EditStartName();
    const QString newName = edited.name;
    // A name with a separator, "." or "..", or one that is taken, is refused like any failed rename;
    // an existing file is never replaced.
    const bool renamed = isValidFolderName(newName) && renameFolder(folder + oldName, folder + newName).ok;
    if (!renamed) {
        // The old name goes back before the box opens: while it is open, a load may end and sort the
        // list, and the row number would then name another file.
        m_list.SetCellText(row, ColumnName, oldName);
        ShowMessageBox(&m_window, {.text = QStringLiteral("Fail to Rename File!")});
    }
}

template <class Change> void ListCommands::changeSelection(Change change) {
    m_list.setSelectionCommandRunning(true);
    change();
    m_list.setSelectionCommandRunning(false);
    m_list.ShowSelectionTotals();
}

void ListCommands::selectAll() {
    changeSelection([this] { m_list.SetAllRowStates(ROW_ALL, ROW_SELECTED); });
}

void ListCommands::selectNone() {
    changeSelection([this] { m_list.SetAllRowStates(ROW_ALL, ROW_UNSELECTED); });
}

void ListCommands::reverseSelect() {
    changeSelection([this] { m_list.InvertSelection(); });
}

void ListCommands::selectNext() {
    if (m_list.rowCount() == 0)
        return;
    changeSelection([this] {
        const int selected = m_list.CountRows(ROW_SELECTED);
        int target = 0;
        if (selected == 1) {
            const int row = firstSelectedRow();
            m_list.SetRowStates(row, ROW_UNSELECTED | ROW_UNFOCUSED);
            target = (row + 1) % m_list.rowCount();
        } else if (selected > 1) {
            m_list.SetAllRowStates(ROW_ALL, ROW_UNSELECTED);
        }
        m_list.SetRowStates(target, ROW_SELECTED | ROW_FOCUSED);
        m_list.scrollTo(m_list.model()->index(target, 0));
    });
}

void ListCommands::moveFirstSelected(int offset, bool toEnd) {
    const int row = firstSelectedRow();
    if (row < 0 || m_list.isBusy())
        return;
    int to = row + offset;
    if (toEnd)
        to = offset < 0 ? -1 : std::numeric_limits<int>::max();
    m_list.MoveRow(row, to);
    m_list.ColorizeRows(true);
}

void ListCommands::moveUp() {
    moveFirstSelected(-1, false);
}

void ListCommands::moveDown() {
    moveFirstSelected(1, false);
}

void ListCommands::moveToTop() {
    moveFirstSelected(-1, true);
}

void ListCommands::moveToBottom() {
    moveFirstSelected(1, true);
}

void ListCommands::removeRows(const std::function<std::vector<int>()>& pickRows) {
    if (m_list.isBusy())
        return;
    RemovingRun run(m_list);
    m_list.removeListRows(pickRows());
}

void ListCommands::removeSelected() {
    removeRows([this] { return RowsMatching(*m_list.selectionModel(), ROW_SELECTED); });
}

void ListCommands::removeAll() {
    removeRows([this] { return RowsMatching(*m_list.selectionModel(), ROW_ALL); });
}

void ListCommands::removeDead() {
    removeRows([this] { return m_list.listModel().deadRows(); });
}

void ListCommands::removeDuplicates() {
    removeRows([this] { return m_list.listModel().duplicateRows(); });
}

void ListCommands::deleteFiles() {
    if (firstSelectedRow() < 0) {
        ShowMessageBox(&m_window, {.icon = QMessageBox::Warning,
                                   .title = kConfirmation,
                                   .text = QStringLiteral("Please select ONE file First!")});
        return;
    }
    // While a load fills the list no row may leave it, and deleting files without their rows would
    // leave rows of files that are gone: the user is told instead of being ignored.
    const auto refusedWhileLoading = [this] {
        if (!m_list.isBusy())
            return false;
        ShowMessageBox(&m_window, {.icon = QMessageBox::Warning,
                                   .title = kConfirmation,
                                   .text = QStringLiteral("Please Wait Until the Files Are Loaded!")});
        return true;
    };
    if (refusedWhileLoading())
        return;
    if (ShowMessageBox(&m_window, {.icon = QMessageBox::Warning,
                                   .title = kConfirmation,
                                   .text = QStringLiteral("Permanently Delete the File(s), Are You Sure?"),
                                   .buttons = QMessageBox::Yes | QMessageBox::No}) == QMessageBox::No)
        return;
    // A load may have begun while the question was open.
    if (refusedWhileLoading())
        return;
    QStringList failures;
    {
        RemovingRun run(m_list);
        // A file that cannot be deleted keeps its row; the loop goes on with the next selected one.
        for (int row = firstSelectedRow(); row >= 0; row = m_list.FindNextRow(ROW_SELECTED, row)) {
            const QString path = m_list.rowPath(row);
            QFile file(path);
            // A track of a cue sheet is part of its image, which the other tracks still need: only
            // the row goes.
            const MediaEntry* listed = m_list.entry(row);
            const bool ownFile = !listed || !listed->cueTrack;
            if (ownFile && file.exists() && !file.remove()) {
                failures << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
                continue;
            }
            m_list.RemoveListRow(row);
            --row;
        }
    }
    if (!failures.isEmpty())
        ShowMessageBox(&m_window,
                       {.icon = QMessageBox::Warning,
                        .title = kConfirmation,
                        .text = QStringLiteral("These files could not be deleted and stay in the list:\n") +
                                failures.join(u'\n')});
}

void ListCommands::createFolder() {
    m_tree.CreateFolder(m_tree.currentIndex());
}

void ListCommands::dragOut() {
    QList<QUrl> urls;
    for (int row = firstSelectedRow(); row >= 0; row = m_list.FindNextRow(ROW_SELECTED, row))
        urls << QUrl::fromLocalFile(m_list.rowPath(row));
    if (urls.isEmpty())
        return;
    auto* drag = new QDrag(&m_list);
    drag->setMimeData(createDragData(urls));
    if (drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::IgnoreAction)
        removeRowsWhoseFilesAreGone();
}

QMimeData* ListCommands::createDragData(const QList<QUrl>& files) {
    auto* data = new QMimeData;
    data->setUrls(files);
    data->setData(DragMarkerFormat, QByteArray(1, '\0'));
    return data;
}

void ListCommands::removeRowsWhoseFilesAreGone() {
    // A target that moved the files reports no effect, as a cancelled drag does: look at the files.
    if (m_list.isBusy())
        return;
    bool removed = false;
    m_list.setUpdatesEnabled(false);
    const FileListState before = m_list.state();
    m_list.setState(FileListState::Removing);
    for (int row = firstSelectedRow(); row >= 0; row = m_list.FindNextRow(ROW_SELECTED, row)) {
        if (!QFileInfo::exists(m_list.rowPath(row))) {
            m_list.RemoveListRow(row);
            removed = true;
            --row;
        }
    }
    m_list.setState(before);
    m_list.setUpdatesEnabled(true);
    if (removed)
        m_list.RefreshTotals();
}
