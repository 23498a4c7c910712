#include "app/main_window.h"

#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/list_commands.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_status_bar.h"
#include "app/main_toolbar.h"
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/keyboard/mnemonics.h"
#include "controls/text/message_box.h"
#include "controls/window_layout/screen_fit.h"
#include "controls/window_layout/splitter.h"
#include "controls/window_layout/window_placement.h"
#include "engine/product_info.h"
#include "filelist/view/file_list_view.h"
#include "settings/format_summary.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QSignalBlocker>

namespace {
const QString kFileListSection = QStringLiteral("FileList");
constexpr int kSplitterId = 103;
constexpr int kMinimumTreeWidth = 100;
constexpr int kMinimumListWidth = 150;
} // namespace

CKESTODlg::CKESTODlg(EngineOwner& engine, ConverterSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_engine(engine), m_settings(settings) {
    setWindowTitle(ProductInfo::Name.toString() + QLatin1Char(' ') + ProductInfo::Version.toString());
    setWindowIcon(ApplicationIcon());
    setObjectName(QStringLiteral("mainWindow"));
    // Where the screen has less room (a high scale factor), as much as it has.
    resize(QSize(1000, 640).boundedTo(AvailableClientSize(this)));

    m_commands = new MainCommands(this);
    // Its menus open with Alt and their letter, the first with F10.
    setMenuBar(new MnemonicMenuBar(this));
    BuildMainMenu(*menuBar(), *m_commands);

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    m_toolBar = new MainToolBar(*m_commands, this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_tree = new CFileTreeCtrl;
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    m_tree->setAccessibleDescription(
        QStringLiteral("The folders of this computer; the list shows the chosen one's files"));
    m_tree->setAllowedOperations(TreeOperation::Open | TreeOperation::Properties | TreeOperation::Rename |
                                 TreeOperation::Delete | TreeOperation::CreateFolder);
    m_fileList = new FileListView;
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_fileList->setAccessibleName(QStringLiteral("Files to convert"));
    m_fileList->setAccessibleDescription(
        QStringLiteral("The files to convert, one a row, with their tags and properties"));
    connect(m_fileList, &FileListView::paneTextChanged, m_statusBar, &MainStatusBar::setPane);
    connect(m_fileList, &FileListView::paneTooltipChanged, m_statusBar, &MainStatusBar::setPaneTooltip);
    restoreFileList();

    m_splitter = new CSSplitter;
    m_splitter->CreateSplitter(m_tree, m_fileList, kSplitterId, kMinimumTreeWidth, kMinimumListWidth,
                               &m_store);
    const auto showTree = m_store.readBinary(kFileListSection, QStringLiteral("ShowLeftTree"));
    if (showTree && showTree->size() == 1 && showTree->at(0) == 0)
        m_splitter->HideLeftPane();
    setCentralWidget(m_splitter);

    m_loading = new LoadingTriggers(*this, *m_fileList, settings);
    connect(m_loading, &LoadingTriggers::loadingChanged, this, &CKESTODlg::onLoadingChanged);
    // A folder chosen in the tree fills the list, while the tree is shown.
    // The load starts once the click that chose the folder is fully handled: loading disables the tree,
    // and a right click must still reach it to open the tree's menu.
    connect(
        m_tree, &CFileTreeCtrl::folderSelected, this,
        [this](const QString& folder) {
            if (m_splitter->IsLeftPaneVisible())
                m_loading->loadSelectedFolder(folder, QGuiApplication::queryKeyboardModifiers());
        },
        Qt::QueuedConnection);

    m_listCommands = new ListCommands(*this, *m_fileList, *m_tree);
    m_conversions = new ConversionCommands(*this, *m_fileList, *m_listCommands, *m_loading, engine, settings);
    connect(m_conversions, &ConversionCommands::conversionEnded, this, &CKESTODlg::addWaitingFiles);
    connect(m_conversions, &ConversionCommands::attentionRequested, this, &CKESTODlg::bringToFront);
    connectCommands();
    m_fileList->RefreshTotals();
    UpdateFormatSummary();
}

CKESTODlg::~CKESTODlg() = default;

void CKESTODlg::toggleFolderTree() {
    if (m_splitter->IsLeftPaneVisible())
        m_splitter->HideLeftPane();
    else
        m_splitter->ShowLeftPane();
    m_commands->action(ID_SHOW_TREE)->setChecked(m_splitter->IsLeftPaneVisible());
}

void CKESTODlg::restoreFileList() {
    m_fileList->restoreLayout(m_store.readBinary(kFileListSection, QStringLiteral("Column")),
                              m_store.readBinary(kFileListSection, QStringLiteral("SortEx")));
}

void CKESTODlg::UpdateFormatSummary() {
    const QString line = QStringLiteral("  ") + FormatSummary(m_settings.output);
    m_statusBar->setPane(2, line, true);
    m_toolBar->setFormatImage(m_settings.output.outputFormat);
}

void CKESTODlg::selectFirstFolder() {
    if (!m_settings.LastFolder.isEmpty() && QFileInfo(m_settings.LastFolder).isDir() &&
        m_tree->SetSelectedPath(m_settings.LastFolder, false))
        return;
    m_tree->setCurrentIndex(m_tree->model()->index(0, 0));
}

void CKESTODlg::onLoadingChanged(bool loading) {
    // The tree and Exit wait while files load; a close meanwhile stops the load and then closes.
    m_tree->setEnabled(!loading);
    m_commands->action(ID_EXIT)->setEnabled(!loading);
    if (!loading && m_closeWhenIdle) {
        m_closeWhenIdle = false;
        close();
        return;
    }
    if (!loading)
        addWaitingFiles();
}

void CKESTODlg::bringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void CKESTODlg::showWithStoredPlacement(const QStringList& files) {
    if (files.isEmpty()) {
        selectFirstFolder();
    } else {
        // The tree shows the folder of the last session without loading it: the given files are
        // what the user came to convert.
        const QSignalBlocker quiet(m_tree);
        selectFirstFolder();
    }
    if (RestorePlacement(this, MainWindowPlacementKey, m_store))
        show();
    else
        showMaximized();
    openFiles(files);
}

void CKESTODlg::openFiles(const QStringList& paths) {
    m_waitingFiles += paths;
    addWaitingFiles();
}

void CKESTODlg::addWaitingFiles() {
    // A load that is running would drop them, and a batch reads with the instances a load needs.
    if (m_waitingFiles.isEmpty() || m_closing || m_loading->loader().isLoading() || m_loading->isConverting())
        return;
    m_loading->loadDroppedPaths(std::exchange(m_waitingFiles, {}));
}

void CKESTODlg::saveWindowState() {
    SavePlacementOrWarn(this, MainWindowPlacementKey, m_store);
    m_store.writeBinary(kFileListSection, QStringLiteral("Column"), m_fileList->columnValue());
    m_store.writeBinary(kFileListSection, QStringLiteral("SortEx"), m_fileList->sortValue());
    m_store.writeBinary(kFileListSection, QStringLiteral("ShowLeftTree"),
                        QByteArray(1, m_splitter->IsLeftPaneVisible() ? 1 : 0));
    m_splitter->savePosition();
}

void CKESTODlg::closeEvent(QCloseEvent* event) {
    // A second close while closing is ignored.
    if (m_closing) {
        event->ignore();
        return;
    }
    // The reader must be done with the WMA instance and the MP3 handle before they are released:
    // stop the load, and close when it has ended.
    if (m_loading->loader().isLoading()) {
        m_closeWhenIdle = true;
        m_loading->loader().stop();
        event->ignore();
        return;
    }
    m_closing = true;
    m_fileList->setState(FileListState::Closing);
    m_engine.buffers.release();
    m_settings.LastFolder = m_tree->GetSelectedPath();
    SaveSettings(m_settings, ConfigFilePath(), [this](const QString& text) {
        ShowMessageBox(this, {.icon = QMessageBox::Critical, .text = text});
    });
    saveWindowState();
    m_closedNormally = true;
    event->accept();
}
