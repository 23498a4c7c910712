// The folder tree tests' shared fixture: a tree over real folders made for each case, a session
// home of its own so that the user's trash stays untouched, and the answerer of its message boxes.
#pragma once

#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_dialog.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "platform/shell/properties_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace foldertreetest {

constexpr TreeOperations kAllOperations = TreeOperation::Open | TreeOperation::Properties |
                                          TreeOperation::Rename | TreeOperation::Delete |
                                          TreeOperation::CreateFolder;

// A home folder with Desktop and Documents inside, in a window that also holds a button to take the focus
// away from the tree.
struct TreeFixture {
    QTemporaryDir dir;
    QString home;
    QWidget window;
    CFileTreeCtrl* tree = nullptr;
    QPushButton* elsewhere = nullptr;

    explicit TreeFixture(const QStringList& folders = {}) : home(dir.path() + QStringLiteral("/home")) {
        for (const QString& folder :
             QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents")} + folders)
            QDir().mkpath(path(folder));
        tree = new CFileTreeCtrl({path(QStringLiteral("Desktop")), home, path(QStringLiteral("Documents"))});
        tree->setAllowedOperations(kAllOperations);
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(elsewhere);
        window.resize(400, 600);
    }

    QString path(const QString& relative) const {
        return relative.isEmpty() ? home : home + QLatin1Char('/') + relative;
    }
    FolderTreeModel& model() const { return *tree->treeModel(); }

    // The item of a folder below the profile item, opening the folders on the way.
    QModelIndex item(const QString& relative) const {
        QModelIndex item = model().specialItem(TIT_PROFILE);
        for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (!tree->expandItem(item))
                return {};
            item = model().findChild(item, name, Qt::CaseSensitive);
        }
        return item;
    }
    QStringList childTexts(const QModelIndex& parent) const {
        QStringList texts;
        for (int row = 0; row < model().rowCount(parent); ++row)
            texts << model().index(row, 0, parent).data().toString();
        return texts;
    }
    bool select(const QString& relative) const {
        const QModelIndex found = item(relative);
        tree->setCurrentIndex(found);
        return found.isValid() && tree->currentIndex() == found;
    }
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // The in-place editor of the selected item's name, while it is open.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex())); }
    QMessageBox* failureBox() const {
        const auto boxes = tree->findChildren<QMessageBox*>();
        return boxes.size() == 1 ? boxes.front() : nullptr;
    }
};

// Answers every modal message box that comes up while it lives, and counts them.
class BoxAnswerer : public QObject {
public:
    QStringList texts;

    explicit BoxAnswerer(QMessageBox::StandardButton answer) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

inline bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Where the system's trash keeps what it is given, or empty when this system has no usable trash.
inline QString trashFilesFolder(const QString& scratch) {
    const QString probe = scratch + QStringLiteral("/trash-probe");
    QString inTrash;
    if (!QDir().mkpath(probe) || !QFile::moveToTrash(probe, &inTrash))
        return {};
    QDir(inTrash).removeRecursively();
    return QFileInfo(inTrash).path();
}

// The session's home, set up once for every case.
class FolderTreeFixture : public QObject {
protected:
    QTemporaryDir m_session;

    void setUpCase() {
        // The trash is the user's: moving folders there must not fill it.
        QVERIFY(m_session.isValid());
        qputenv("HOME", QFile::encodeName(m_session.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_session.path() + QStringLiteral("/data")));
        QVERIFY(QDir().mkpath(m_session.path() + QStringLiteral("/data")));
    }
};

} // namespace foldertreetest

// No session bus, even on a desktop: the properties command must fall back to its own window. Set
// before the application starts, which may already connect to the bus.
#define FOLDER_TREE_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char** argv) {                                                                        \
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sonavert-test-bus");                     \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
