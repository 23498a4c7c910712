#include "main_window.h"

#include "engine_owner.h"
#include "file_list_view.h"
#include "file_tree_ctrl.h"
#include "format_summary.h"
#include "loading_triggers.h"
#include "main_commands.h"
#include "main_status_bar.h"
#include "main_toolbar.h"
#include "product_info.h"
#include "splitter.h"
#include "window_placement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>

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
    resize(1000, 640);

    m_commands = new MainCommands(this);
    buildMenus();

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    m_toolBar = new MainToolBar(*m_commands, this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_tree = new CFileTreeCtrl;
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAllowedOperations(TreeOperation::Open | TreeOperation::Properties | TreeOperation::Rename |
                                 TreeOperation::Delete | TreeOperation::CreateFolder);
    m_fileList = new FileListView;
    m_fileList->setObjectName(QStringLiteral("fileList"));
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

    m_loading = new LoadingTriggers(*this, *m_fileList, engine, settings);
    connect(m_loading, &LoadingTriggers::loadingChanged, this, &CKESTODlg::onLoadingChanged);
    // A folder chosen in the tree fills the list, while the tree is shown.
    connect(m_tree, &CFileTreeCtrl::folderSelected, this, [this](const QString& folder) {
        if (m_splitter->IsLeftPaneVisible())
            m_loading->loadSelectedFolder(folder, QGuiApplication::queryKeyboardModifiers());
    });

    connectCommands();
    m_fileList->RefreshTotals();
    UpdateFormatSummary();
}

CKESTODlg::~CKESTODlg() {
    BusyFlag = false;
}

void CKESTODlg::buildMenus() {
    const auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_commands->action(CommandId(id)));
        }
    };
    add(menuBar()->addMenu(QStringLiteral("File")),
        {ID_ADD_FILES, ID_ADD_FOLDER, ID_ADD_SUBFOLDERS, 0, ID_EXIT});
    add(menuBar()->addMenu(QStringLiteral("Edit")), {ID_OPEN,
                                                     ID_OPEN_FOLDER,
                                                     ID_RENAME_FILE,
                                                     0,
                                                     ID_SELECT_ALL,
                                                     ID_SELECT_NONE,
                                                     ID_REVERSE_SELECT,
                                                     ID_SELECT_NEXT,
                                                     0,
                                                     ID_MOVE_UP,
                                                     ID_MOVE_DOWN,
                                                     ID_MOVE_TOP,
                                                     ID_MOVE_BOTTOM,
                                                     0,
                                                     ID_REMOVE_SELECTED,
                                                     ID_REMOVE_DEAD,
                                                     ID_REMOVE_DUPLICATES,
                                                     ID_REMOVE_ALL,
                                                     ID_DELETE_FILES,
                                                     0,
                                                     ID_PROPERTIES});
    add(menuBar()->addMenu(QStringLiteral("View")), {ID_SHOW_TREE});
    add(menuBar()->addMenu(QStringLiteral("Operation")), {ID_CONVERT, 0, ID_OPTIONS});
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    add(help, {ID_HELP_CONTENT, 0, ID_DOWNLOAD});
    QMenu* support = help->addMenu(QStringLiteral("Support"));
    add(support, {ID_EMAIL_SUPPORT, ID_ONLINE_SUPPORT});
    // The Format command is reached through its toolbar button, not through the Help menu.
    add(help, {0, ID_ABOUT});
}

void CKESTODlg::connectCommands() {
    const auto wire = [this](CommandId id, auto handler) {
        QAction* action = m_commands->action(id);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    };
    wire(ID_ADD_FILES, [this] { m_loading->addFilesFromDialog(); });
    wire(ID_ADD_FOLDER, [this] { m_loading->addFolderFromDialog(false); });
    wire(ID_ADD_SUBFOLDERS, [this] { m_loading->addFolderFromDialog(true); });

    QAction* exit = m_commands->action(ID_EXIT);
    exit->setEnabled(true);
    connect(exit, &QAction::triggered, this, &QWidget::close, Qt::QueuedConnection);

    QAction* tree = m_commands->action(ID_SHOW_TREE);
    tree->setEnabled(true);
    tree->setCheckable(true);
    tree->setChecked(m_splitter->IsLeftPaneVisible());
    connect(tree, &QAction::triggered, this, &CKESTODlg::toggleFolderTree);
}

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
    const QString line = QStringLiteral("  ") + FormatSummary(m_settings.output, m_engine.wma.writer());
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
    }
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

void CKESTODlg::showWithStoredPlacement() {
    selectFirstFolder();
    if (RestorePlacement(this, MainWindowPlacementKey, m_store))
        show();
    else
        showMaximized();
}

void CKESTODlg::saveWindowState() {
    SavePlacementOrWarn(this, MainWindowPlacementKey, m_store);
    m_store.writeBinary(kFileListSection, QStringLiteral("Column"), m_fileList->columnValue());
    m_store.writeBinary(kFileListSection, QStringLiteral("SortEx"), m_fileList->sortValue());
    m_store.writeBinary(kFileListSection, QStringLiteral("ShowLeftTree"),
                        QByteArray(1, m_splitter->IsLeftPaneVisible() ? 1 : 0));
    m_splitter->SavePosition();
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
    BusyFlag = true;
    m_engine.buffers.release();
    m_settings.LastFolder = m_tree->GetSelectedPath();
    SaveSettings(m_settings, ConfigFilePath(), [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Sonavert"), text, QMessageBox::Ok, this);
        box.exec();
    });
    saveWindowState();
    m_closedNormally = true;
    event->accept();
}
