// The desktop's shell services on a session bus of the test's own and a trash in a scratch home: the
// properties go to the file manager when it answers and to our own window when it does not; the trash
// takes files and folders and says why when it cannot; and tests can put their own services in place.
#include "platform/shell/desktop_shell.h"
#include "platform/shell/properties_dialog.h"
#include "platform/shell/shell_services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.FileManager1");
const QString Path = QStringLiteral("/org/freedesktop/FileManager1");

// Makes a file of one byte. The parent folder must exist, since opening a file does not create
// folders; false means it could not be opened or written.
bool MakeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

// The desktop's file manager, as far as properties go: it records what it is asked to show, or refuses.
class FileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry for each call that was not refused, holding the URIs of that call.
    QList<QStringList> shown;
    bool refuse = false;

public slots:
    // startupId is unused but belongs to the D-Bus signature; without it the caller's message
    // would not match this slot.
    void ShowItemProperties(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        if (refuse) {
            // sendErrorReply works only inside a slot that was called over D-Bus, and it takes the
            // place of the normal empty reply. Nothing is recorded for a refused call.
            sendErrorReply(QDBusError::Failed, QStringLiteral("Nothing to show."));
            return;
        }
        shown << uris;
    }
};

// The tests share one scratch home and one extra bus connection, both set up in initTestCase. Each
// test registers the file manager or changes the environment for itself and undoes it through a
// scope guard, because a failed check returns from the test function early.
class TestShellServices : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Unconnected until initTestCase assigns it.
    QDBusConnection m_fileManagerBus{QString()};

    // Computed from the scratch home and not read from the environment, so it still names the
    // usual trash while a test points XDG_DATA_HOME elsewhere.
    QString dataHome() const { return m_home.path() + QStringLiteral("/data"); }

private slots:
    void initTestCase() {
        // The trash is the user's: moving things there must not fill it.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));

        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run this test through ctest, which starts one");
        QStringList others = bus.interface()->registeredServiceNames().value().filter(
            QRegularExpression(QStringLiteral("^[^:]")));
        // What remains after the unique names (":1.0" and the like) and the bus's own name are
        // gone belongs to other programs.
        others.removeAll(QStringLiteral("org.freedesktop.DBus"));
        if (!others.isEmpty())
            QSKIP("The session bus serves other programs; this test runs only on a private bus (ctest).");
        // A connection apart from the process's shared one, so that the file manager is a separate
        // peer on the bus.
        m_fileManagerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
        QVERIFY(m_fileManagerBus.isConnected());
    }

    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("fm")); }

    void servicesCanBeReplaced() {
        DesktopShell other;
        ShellServices* desktop = &Shell();
        // SetShellServices returns the services that were in place before, and nullptr brings the
        // desktop's own back. The second call must come before the end of the function, as the
        // replacement is a local object.
        QCOMPARE(SetShellServices(&other), desktop);
        QCOMPARE(&Shell(), &other);
        QCOMPARE(SetShellServices(nullptr), &other);
        QCOMPARE(&Shell(), desktop);
    }

    void properties_data() {
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("ownWindow");
        QTest::newRow("the file manager shows them") << true << false << false;
        // The own window is the fallback in two cases: a file manager that answers with an error,
        // and none on the bus.
        QTest::newRow("the file manager refuses") << true << true << true;
        QTest::newRow("no file manager") << false << false << true;
    }
    void properties() {
        QFETCH(bool, fileManager);
        QFETCH(bool, refuses);
        QFETCH(bool, ownWindow);
        FileManager manager;
        manager.refuse = refuses;
        if (fileManager) {
            // The object is registered before the name, so the service can be called as soon as it
            // is visible.
            QVERIFY(m_fileManagerBus.registerObject(Path, &manager, QDBusConnection::ExportAllSlots));
            QVERIFY(m_fileManagerBus.registerService(Service));
        }
        // Declared after manager, so it runs before manager is destroyed and the bus never points
        // to a dead object. In the row without a file manager it finds nothing to undo.
        const auto unregister = qScopeGuard([this] {
            m_fileManagerBus.unregisterService(Service);
            m_fileManagerBus.unregisterObject(Path);
        });
        // A name that markup or a URL would misread.
        const QString name = QStringLiteral("<b>Live & more #1 100%");
        // In a URL, "#" would start a fragment and "%" an escape; in a label, "<b>" would turn
        // into bold text.
        const QString item = m_home.path() + QLatin1Char('/') + name;
        QVERIFY(QDir().mkpath(item));
        QWidget window;

        // The outcome may come only after a D-Bus reply, so both branches below wait for it with
        // the event loop running.
        Shell().showProperties(item, &window);
        if (ownWindow) {
            QTRY_VERIFY(window.findChild<FolderPropertiesDialog*>());
            auto* dialog = window.findChild<FolderPropertiesDialog*>();
            QVERIFY(dialog->isVisible());
            const QStringList values = dialog->values();
            // Five values are expected, but only the name, the parent folder and the kind are
            // known in advance and compared.
            QCOMPARE(values.size(), 5);
            QCOMPARE(values[0], name);
            QCOMPARE(values[1], m_home.path());
            QCOMPARE(values[2], QStringLiteral("Folder"));
            // QLabel guesses the format by default and could take this name for rich text, so the
            // label that shows it must be set to plain text.
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text() == name)
                    QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        } else {
            QTRY_COMPARE(manager.shown.size(), 1);
            QCOMPARE(manager.shown.front(),
                     QStringList{QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded)});
            // The URI must also lead back to the same path. In encoded form, "#1 100%" reads
            // "%231%20100%25".
            QCOMPARE(QUrl(manager.shown.front().front()).toLocalFile(), item);
            // A window that should not appear can't be waited for, so this gives a late one time
            // to show up before the check.
            QTest::qWait(50);
            QVERIFY(!window.findChild<FolderPropertiesDialog*>());
        }
    }

    void trash_data() {
        QTest::addColumn<QString>("made"); // "file", "folder" or nothing
        QTest::addColumn<bool>("trashAvailable");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("error");
        QTest::newRow("a file") << QStringLiteral("file") << true << true << QString();
        QTest::newRow("a folder with its contents") << QStringLiteral("folder") << true << true << QString();
        // Not moved and no error text in the row means that some reason must be given, but its
        // wording is left open.
        QTest::newRow("nothing there") << QString() << true << false << QString();
        QTest::newRow("no trash to move to") << QStringLiteral("folder") << false << false
                                             << QStringLiteral("There is no trash to move it to.");
    }
    void trash() {
        QFETCH(QString, made);
        QFETCH(bool, trashAvailable);
        QFETCH(bool, moved);
        QFETCH(QString, error);
        // Inside the scratch home, so the item is on the same volume as the data folder and
        // belongs in the home trash.
        QTemporaryDir scratch(m_home.path() + QStringLiteral("/scratchXXXXXX"));
        // The row's name goes into the file name, for example "old a file". The rows share one
        // trash, and equal names would let an earlier row's item pass for this one.
        const QString name = QStringLiteral("old ") + QString::fromLatin1(QTest::currentDataTag());
        const QString item = scratch.path() + QLatin1Char('/') + name;
        if (made == u"file")
            QVERIFY(MakeFile(item));
        if (made == u"folder")
            QVERIFY(QDir().mkpath(item) && MakeFile(item + QStringLiteral("/song.mp3")));

        const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
        const QString workingFolder = QDir::currentPath();
        // Later rows need the real data folder and working folder back. Being declared after
        // scratch, this also leaves the scratch folder before it is deleted.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", savedDataHome);
            QDir::setCurrent(workingFolder);
        });
        if (!trashAvailable) {
            // A data folder that cannot be made: below a file.
            QVERIFY(MakeFile(scratch.path() + QStringLiteral("/not-a-folder")));
            // A folder below a regular file can't be created, whatever the user's permissions.
            qputenv("XDG_DATA_HOME",
                    QFile::encodeName(scratch.path() + QStringLiteral("/not-a-folder/data")));
            // A relative "files" path would now land in the scratch folder, where the last check
            // looks for it.
            QVERIFY(QDir::setCurrent(scratch.path()));
        }

        QString reason;
        QCOMPARE(Shell().moveToTrash(item, reason), moved);
        const QString inTrash = dataHome() + QStringLiteral("/Trash/files/") + name;
        // The item must still be there only if it was made and not moved. For "nothing there" this
        // gives true && false, so false.
        QCOMPARE(QFileInfo::exists(item), !moved && !made.isEmpty());
        QCOMPARE(QFileInfo::exists(inTrash), moved);
        if (made == u"folder" && moved)
            QVERIFY(QFileInfo::exists(inTrash + QStringLiteral("/song.mp3")));
        // Success leaves the reason empty; a failure has to give one, compared word for word where
        // the row names it.
        if (moved)
            QVERIFY(reason.isEmpty());
        else if (error.isEmpty())
            QVERIFY(!reason.isEmpty());
        else
            QCOMPARE(reason, error);
        // Never a "files" folder of its own beside the working folder.
        QVERIFY(!QFileInfo::exists(scratch.path() + QStringLiteral("/files")));
    }

    // On another volume the volume's own trash is used only when it is private to the user: a link or a
    // folder others may enter is refused, and the item stays; a missing one is made private.
    void volumeTrash_data() {
        QTest::addColumn<QString>("trash"); // how the volume's per-user trash is found
        QTest::addColumn<bool>("moved");
        QTest::newRow("absent: made private") << QStringLiteral("absent") << true;
        QTest::newRow("private") << QStringLiteral("private") << true;
        QTest::newRow("world-writable") << QStringLiteral("open") << false;
        QTest::newRow("a link to a private folder") << QStringLiteral("link") << false;
    }
    void volumeTrash() {
        QFETCH(QString, trash);
        QFETCH(bool, moved);
        const QString top = QStringLiteral("/dev/shm");
        const QStorageInfo volume(top);
        // The volume must be a mount of its own and differ from the data folder's, or the home
        // trash would be used and the volume's never tried.
        if (!QFileInfo(top).isWritable() || volume.rootPath() != top || volume == QStorageInfo(dataHome()))
            QSKIP("needs /dev/shm as a writable volume of its own");
        // The per-user trash at the top of a volume: user id 1000 gives /dev/shm/.Trash-1000.
        const QString volumeTrash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        // exists() follows links and is false for a dangling one, hence the extra isSymLink(). The
        // skip must come before the guard below, which would delete a trash that was already
        // there.
        if (QFileInfo::exists(volumeTrash) || QFileInfo(volumeTrash).isSymLink() ||
            QFileInfo::exists(top + QStringLiteral("/.Trash")))
            QSKIP("the volume already has a trash of its own");
        QTemporaryDir elsewhere(top + QStringLiteral("/sonavertXXXXXX"));
        const auto cleanUp = qScopeGuard([&] {
            // remove() takes away a link itself and fails on a real folder, which the next line
            // then deletes with its contents.
            QFile::remove(volumeTrash);
            QDir(volumeTrash).removeRecursively();
        });
        if (trash == u"private" || trash == u"open") {
            QVERIFY(QDir().mkdir(volumeTrash));
            // The mode is set explicitly because the one mkdir gives depends on the umask.
            QVERIFY(::chmod(QFile::encodeName(volumeTrash).constData(), trash == u"open" ? 0777 : 0700) == 0);
        }
        if (trash == u"link") {
            QVERIFY(QDir().mkdir(elsewhere.filePath(QStringLiteral("target"))));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("target")), volumeTrash));
        }
        const QString item = elsewhere.filePath(QStringLiteral("album"));
        QVERIFY(QDir().mkpath(item) && MakeFile(item + QStringLiteral("/song.mp3")));

        QString reason;
        QCOMPARE(Shell().moveToTrash(item, reason), moved);
        QCOMPARE(QFileInfo::exists(item), !moved);
        QCOMPARE(QFileInfo::exists(volumeTrash + QStringLiteral("/files/album/song.mp3")), moved);
        if (moved) {
            // Read and write bits for group and others must all be off: 0700 leaves nothing under
            // this mask, while 0755 would leave both read bits.
            QFileInfo made(volumeTrash);
            QVERIFY(!made.isSymLink());
            QCOMPARE(made.permissions() &
                         (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                     QFile::Permissions());
        } else {
            QVERIFY2(reason.contains(QStringLiteral("Shift")), qPrintable(reason));
            // A refused link must not be followed either: no trash folder may appear in its
            // target.
            QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("target/files"))));
        }
    }
};

// A full GUI application is needed here, since the properties test creates widgets.
QTEST_MAIN(TestShellServices)
#include "tst_shell_services.moc"
