// The component registry and the registration tool, with real component libraries built beside this
// test and the real tool run as a child process. Every test works in a registry of its own: the
// XDG config folder points into a temporary folder, never at the developer's own.
#include "platform/component_registry/component_registry.h"
#include "platform/wma_component/wma_file_interface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The one class the test component agrees to create, so tests that need a working instance ask for
// this id.
const QString kWmaClass = QString::fromLatin1(wmafile::kClassId);
// The test component lists this id, but its create function answers kNoClass for it. It shows that
// registration enters every listed class, and what happens when a library turns down a class that
// is registered to it.
const QString kRefusedClass = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// Half a section header, a NUL, an unterminated quote, a key without a name.
const char kDamagedRegistry[] = "[Classes\n\xff\0=\"%7B\n=\\";

// Builds the full path of a library from the build's component folder. Register turns relative
// paths away, so COMPONENT_FOLDER has to be absolute.
QString Component(const QString& name) {
    return QStringLiteral(COMPONENT_FOLDER "/") + name + QStringLiteral(".so");
}

// A file that cannot be opened and an empty one both give an empty array. A caller that compares
// two readings must check first that one of them holds something, or two failed reads would count
// as equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one run of the tool left behind. An exit code of -1 means that the tool did not start, did
// not end in time or crashed; no row of tool_data expects that value, so such a run fails at the
// first comparison.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Qt Test calls init() before each test function and again before each data row, so no row sees
// what an earlier one registered. A function ending in _data fills the table for the test of the
// same name. Tests reach the registry through its static functions, and only tool() goes through
// the child process as well.
class TestComponentRegistry : public QObject {
    Q_OBJECT

private slots:
    void init();
    void registerLookUpCreateUnregister();
    void registrationRefused_data();
    void registrationRefused();
    void createInstanceFails_data();
    void createInstanceFails();
    void classIdsAreStoredEscapedAndRoundTrip();
    void reRegistrationMovesClasses();
    void unregisterEverything();
    void unwritableRegistryIsReported();
    void installationRegistryStandsBehindTheUsers_data();
    void installationRegistryStandsBehindTheUsers();
    void tool_data();
    void tool();

private:
    ToolRun RunTool(const QStringList& arguments);
    // A copy of the test component under another name, in the temporary folder.
    QString CopyComponent(const QString& relativePath);

    // Held by pointer so that init() can replace it. The assignment deletes the previous folder
    // together with its registry and library copies.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Redirects both registries, the user's and the installation's, before the test body makes its
// first registry call. If a check in here fails, Qt Test skips the body, so nothing is registered
// in a wrong place.
void TestComponentRegistry::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the outer folder is made. The Sonavert folder inside it stays absent, so a first
    // registration has to create it, and unwritableRegistryIsReported can put a plain file in its
    // place.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("config")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
    // Shows that the path follows the variable as it is now and was not kept from an earlier test,
    // whose folder is gone.
    QCOMPARE(ComponentRegistry::RegistryFile(),
             m_dir->filePath(QStringLiteral("config/Sonavert/Components.ini")));
    // The override outlives a single test, so it still points into the previous folder here. An
    // empty path brings back the default, a file beside the program, which is checked before the
    // override is set again.
    ComponentRegistry::SetSystemRegistryFile(QString());
    QCOMPARE(ComponentRegistry::SystemRegistryFile(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/Components.ini"));
    // This test's program folder is the build's, shared with every other test.
    ComponentRegistry::SetSystemRegistryFile(m_dir->filePath(QStringLiteral("system/Components.ini")));
}

// Runs the tool to its end with the given arguments and collects its exit code and both output
// streams. It uses the same config folder as this process, so each side sees what the other
// registered.
ToolRun TestComponentRegistry::RunTool(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    process.setProcessEnvironment(environment);
    // Relative arguments, such as "TEXT" or "lib dir/NCTWMAFile2.dll", are resolved against this
    // folder.
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(REGSVR_PATH), arguments);
    ToolRun run;
    // waitForFinished is also false when the program could not be started, so start() needs no
    // check of its own. A crash does count as finished and is told apart by the exit status. On
    // the early return the QProcess destructor kills a tool that is still running.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Returns the absolute path of the copy, or an empty string if copying failed. QFile::copy neither
// creates folders nor overwrites, so the parent folder is made first and each path can be used
// once per test. A failed mkpath shows up as a failed copy.
QString TestComponentRegistry::CopyComponent(const QString& relativePath) {
    const QString path = m_dir->filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(Component(QStringLiteral("test_component")), path) ? path : QString();
}

// Follows one library through its whole life: registered, found under both of its classes, used to
// create an object, then unregistered and no longer found.
void TestComponentRegistry::registerLookUpCreateUnregister() {
    const QString library = Component(QStringLiteral("test_component"));
    QString error;
    QVERIFY2(ComponentRegistry::Register(library, &error), qPrintable(error));
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), library);
    // This class is entered although the library would refuse to create it: registration goes by
    // the list that the library exports.
    QCOMPARE(ComponentRegistry::LibraryFor(kRefusedClass), library);
    // Class ids are GUIDs: their case does not matter.
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass.toLower()), library);

    void* created = ComponentRegistry::CreateInstance(kWmaClass, wmafile::kInterfaceId, &error);
    QVERIFY2(created, qPrintable(error));
    // The component converted its object to IWmaFile2* before storing it as void*, so the cast
    // back must name exactly that type.
    auto* instance = static_cast<wmafile::IWmaFile2*>(created);
    // Starts as the opposite of the expected answer, so the comparison below proves that the call
    // wrote to it.
    int16_t open = wmafile::kTrue;
    QCOMPARE(instance->IsOpen(&open), wmafile::kOk);
    QCOMPARE(open, wmafile::kFalse);
    // The object deletes itself in Release(), so it must be neither deleted nor used afterwards.
    instance->Release();

    // Takes the library's path, not a class id, and removes both classes that point to it.
    ComponentRegistry::Unregister(library);
    QVERIFY(ComponentRegistry::LibraryFor(kWmaClass).isEmpty());
    QVERIFY(ComponentRegistry::LibraryFor(kRefusedClass).isEmpty());
    error.clear();
    QVERIFY(!ComponentRegistry::CreateInstance(kWmaClass, wmafile::kInterfaceId, &error));
    QVERIFY2(error.contains(QStringLiteral("not registered")), qPrintable(error));
}

// Each row names a library and a piece of the error text it must cause. Qt Test calls this before
// init() makes the row's folder, so names inside that folder carry an "@" that the test itself
// resolves.
void TestComponentRegistry::registrationRefused_data() {
    QTest::addColumn<QString>("library"); // relative names are made inside the temporary folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("@missing.so") << QStringLiteral("does not exist");
    QTest::newRow("not a library") << QStringLiteral("@text.so") << QStringLiteral("Cannot load");
    QTest::newRow("a folder") << QStringLiteral("@folder.so") << QStringLiteral("not a regular file");
    // Has no "@", so the bare name reaches Register as it stands.
    QTest::newRow("relative path") << QStringLiteral("test_component.so")
                                   << QStringLiteral("not an absolute path");
    QTest::newRow("no class list") << Component(QStringLiteral("test_component_without_classes"))
                                   << QStringLiteral("does not export SonavertComponentClasses");
    QTest::newRow("no create") << Component(QStringLiteral("test_component_without_create"))
                               << QStringLiteral("does not export SonavertComponentCreate");
    // The first id in this library's list is valid and only the second is not. The library has to
    // be refused as a whole, without its good class being entered.
    QTest::newRow("bad class id") << Component(QStringLiteral("test_component_bad_classes"))
                                  << QStringLiteral("invalid class id \"Classes/Evil\"");
    // The list here is " ; ", a separator between blanks, which must not count as two empty class
    // ids.
    QTest::newRow("no classes") << Component(QStringLiteral("test_component_no_classes"))
                                << QStringLiteral("provides no classes");
}

void TestComponentRegistry::registrationRefused() {
    QFETCH(QString, library);
    QFETCH(QString, reason);
    // "@text.so" becomes text.so in the temporary folder and is filled with plain text, and
    // "@folder.so" becomes a directory. "@missing.so" matches neither branch and so stays absent.
    if (library.startsWith(u'@')) {
        library = m_dir->filePath(library.mid(1));
        if (library.endsWith(QStringLiteral("text.so"))) {
            // Closed at the end of this block, so the text is on disk before Register opens the
            // file.
            QFile text(library);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library\n");
        } else if (library.endsWith(QStringLiteral("folder.so"))) {
            QVERIFY(QDir().mkpath(library));
        }
    }
    // A refused library must leave an existing registration exactly as it was.
    const QString good = Component(QStringLiteral("test_component"));
    QVERIFY(ComponentRegistry::Register(good));
    // Compared byte for byte after the refusal, which also catches a file that was rewritten with
    // changed content but still gives the right lookup.
    const QByteArray before = ReadAll(ComponentRegistry::RegistryFile());
    QVERIFY(!before.isEmpty());

    QString error;
    QVERIFY(!ComponentRegistry::Register(library, &error));
    // The text ties the refusal to the row's own cause; a library turned down for some other
    // reason would fail here.
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(ReadAll(ComponentRegistry::RegistryFile()), before);
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), good);
}

// Rows cover the three places where creation can stop: no entry for the class, a library that
// refuses the request, and an entry whose file is gone.
void TestComponentRegistry::createInstanceFails_data() {
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QByteArray>("interfaceId");
    QTest::addColumn<bool>("removeLibrary");
    QTest::addColumn<QString>("reason");
    const QByteArray wmaInterface(wmafile::kInterfaceId);
    QTest::newRow("unregistered class") << QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}")
                                        << wmaInterface << false << QStringLiteral("is not registered");
    // "Classes" is the name of the registry's section, and asking for it must end like any unknown
    // id.
    QTest::newRow("not a class id") << QStringLiteral("Classes") << wmaInterface << false
                                    << QStringLiteral("is not registered");
    QTest::newRow("library refuses class")
        << kRefusedClass << wmaInterface << false << QStringLiteral("could not create class");
    // The class is known here and only the interface is not. The component answers kNoInterface
    // instead of kNoClass, yet the caller gets the same kind of message.
    QTest::newRow("unknown interface") << kWmaClass << QByteArray("{00000000-0000-0000-0000-000000000000}")
                                       << false << QStringLiteral("could not create class");
    QTest::newRow("library gone") << kWmaClass << wmaInterface << true << QStringLiteral("does not exist");
}

void TestComponentRegistry::createInstanceFails() {
    QFETCH(QString, classId);
    QFETCH(QByteArray, interfaceId);
    QFETCH(bool, removeLibrary);
    QFETCH(QString, reason);
    // Works on a copy because one row deletes the library, and the built one is shared with other
    // tests.
    const QString library = CopyComponent(QStringLiteral("lib/component.so"));
    QVERIFY(!library.isEmpty());
    QVERIFY(ComponentRegistry::Register(library));
    // Deleted only after registering, since Register refuses a file that does not exist.
    if (removeLibrary)
        QVERIFY(QFile::remove(library));
    QString error;
    QVERIFY(!ComponentRegistry::CreateInstance(classId, interfaceId.constData(), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestComponentRegistry::classIdsAreStoredEscapedAndRoundTrip() {
    // Braces are not plain INI key characters: the file holds them escaped, and a lookup must
    // translate the same way. A path with spaces and non-ASCII letters comes back unchanged.
    const QString library = CopyComponent(QStringLiteral("Program Files/Sonavert Ä/NCTWMAFile2.dll"));
    QVERIFY(!library.isEmpty());
    QVERIFY(ComponentRegistry::Register(library));
    const QString text = QString::fromUtf8(ReadAll(ComponentRegistry::RegistryFile()));
    QVERIFY2(text.startsWith(QStringLiteral("[Classes]\n")), qPrintable(text));
    // %7B and %7D stand for the two braces. The leading line break pins the key to the start of
    // its line.
    QVERIFY2(text.contains(QStringLiteral("\n%7B6ED74AE3-8066-4385-AABA-243E033F75A3%7D=")),
             qPrintable(text));
    // One entry for each of the component's two classes. The count relies on the library's path
    // having no equals sign.
    QCOMPARE(text.count(u'='), 2);
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), library);
    QCOMPARE(ComponentRegistry::LibraryFor(kRefusedClass), library);
}

// Two copies of one component list the same ids, so the later registration takes both classes over
// from the earlier path.
void TestComponentRegistry::reRegistrationMovesClasses() {
    const QString first = CopyComponent(QStringLiteral("old/component.so"));
    const QString second = CopyComponent(QStringLiteral("new/component.so"));
    QVERIFY(ComponentRegistry::Register(first));
    QVERIFY(ComponentRegistry::Register(second));
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), second);
    // Unregistering the old library must not take the classes away from the new one.
    ComponentRegistry::Unregister(first);
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), second);
    // Creating an instance goes further than the lookup: the entry that is left must still lead to
    // a library that loads.
    void* created = ComponentRegistry::CreateInstance(kWmaClass, wmafile::kInterfaceId);
    QVERIFY(created);
    static_cast<wmafile::IWmaFile2*>(created)->Release();
}

// An empty path means every library, not none, so one call clears both classes.
void TestComponentRegistry::unregisterEverything() {
    QVERIFY(ComponentRegistry::Register(CopyComponent(QStringLiteral("a/component.so"))));
    ComponentRegistry::Unregister(QString());
    QVERIFY(ComponentRegistry::LibraryFor(kWmaClass).isEmpty());
    QVERIFY(ComponentRegistry::LibraryFor(kRefusedClass).isEmpty());
}

void TestComponentRegistry::unwritableRegistryIsReported() {
    // A file where the registry's folder belongs: no user, not even root, can write there.
    QFile blocker(m_dir->filePath(QStringLiteral("config/Sonavert")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // Register has to fail with a message, because Components.ini would need a folder where the
    // plain file now stands. The lookup afterwards must cope with the same obstacle and find
    // nothing.
    QVERIFY(!ComponentRegistry::Register(Component(QStringLiteral("test_component")), &error));
    QVERIFY2(error.contains(QStringLiteral("Cannot")), qPrintable(error));
    QVERIFY(ComponentRegistry::LibraryFor(kWmaClass).isEmpty());
}

// The order of the two registries is settled for each class, not for each file: a user's file that
// only knows another class does not hide the installation's entry.
void TestComponentRegistry::installationRegistryStandsBehindTheUsers_data() {
    // "user": the user's registry: empty, "A" (library A registered by the tool), "other" (an entry for
    // another class only) or "gone" (an entry whose library was deleted).
    // "system": the installation's file: "missing", "B" (library B as the installation writes it, in a
    // folder whose name needs the quoting), "garbage" or "folder".
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected"); // "A", "B", "gone" or empty
    QTest::newRow("user's wins") << QStringLiteral("A") << QStringLiteral("B") << QStringLiteral("A");
    QTest::newRow("installation's without a user's")
        << QString() << QStringLiteral("B") << QStringLiteral("B");
    QTest::newRow("user's for another class")
        << QStringLiteral("other") << QStringLiteral("B") << QStringLiteral("B");
    // The user's entry is not skipped because its library is gone. The lookup still returns the
    // dead path and creation fails, although library B would work.
    QTest::newRow("user's broken one still wins")
        << QStringLiteral("gone") << QStringLiteral("B") << QStringLiteral("gone");
    QTest::newRow("installation's missing")
        << QStringLiteral("A") << QStringLiteral("missing") << QStringLiteral("A");
    QTest::newRow("installation's damaged") << QString() << QStringLiteral("garbage") << QString();
    QTest::newRow("installation's is a folder") << QString() << QStringLiteral("folder") << QString();
}

void TestComponentRegistry::installationRegistryStandsBehindTheUsers() {
    QFETCH(QString, user);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    // Maps the words of the data table to paths. The copies differ only in where they lie, so the
    // path that a lookup returns tells which registry answered.
    QHash<QString, QString> libraries;
    libraries[QStringLiteral("A")] = CopyComponent(QStringLiteral("user/component.so"));
    libraries[QStringLiteral("B")] = CopyComponent(QStringLiteral("usr, local/lib/sonavert/NCTWMAFile2.dll"));
    libraries[QStringLiteral("gone")] = CopyComponent(QStringLiteral("gone/component.so"));

    if (user == QStringLiteral("A") || user == QStringLiteral("gone"))
        QVERIFY(ComponentRegistry::Register(libraries[user]));
    if (user == QStringLiteral("gone"))
        QVERIFY(QFile::remove(libraries[user]));
    // Written by hand because Register would enter both classes of the component, and this case
    // needs a file without the WMA class.
    if (user == QStringLiteral("other")) {
        QVERIFY(QDir().mkpath(QFileInfo(ComponentRegistry::RegistryFile()).absolutePath()));
        QFile file(ComponentRegistry::RegistryFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Classes]\n%7B11111111-2222-3333-4444-555555555555%7D=" +
                   libraries[QStringLiteral("A")].toUtf8() + '\n');
    }

    const QString systemFile = ComponentRegistry::SystemRegistryFile();
    QVERIFY(QDir().mkpath(QFileInfo(systemFile).absolutePath()));
    // A directory at the path of the file itself: it exists but cannot be read as a registry.
    if (system == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(systemFile));
    } else if (system != QStringLiteral("missing")) {
        // The damaged text has a NUL in the middle, so its length is taken from the array, less
        // the closing NUL. Converted as a plain C string it would end after the second line's
        // first byte.
        QFile file(systemFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as the installation writes it: the class id escaped, the path quoted.
        file.write(system == QStringLiteral("B")
                       ? "[Classes]\n%7B6ED74AE3-8066-4385-AABA-243E033F75A3%7D=\"" +
                             libraries[QStringLiteral("B")].toUtf8() + "\"\n"
                       : QByteArray(kDamagedRegistry, sizeof kDamagedRegistry - 1));
    }

    // An empty expectation is no key of the map, so value() returns an empty string, which is also
    // what a lookup without a result gives. For "gone" it is the path of the deleted file.
    const QString expectedLibrary = libraries.value(expected);
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), expectedLibrary);
    QString error;
    void* created = ComponentRegistry::CreateInstance(kWmaClass, wmafile::kInterfaceId, &error);
    // "gone" has a path but gives no instance, so a path found by the lookup does not yet mean
    // success.
    QCOMPARE(created != nullptr, expected == QStringLiteral("A") || expected == QStringLiteral("B"));
    if (created)
        static_cast<wmafile::IWmaFile2*>(created)->Release();
    else if (expected == QStringLiteral("gone"))
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
    // Looking up never writes: the installation's file is not the user's to change.
    if (system == QStringLiteral("missing"))
        QVERIFY(!QFileInfo::exists(systemFile));
}

// The rows fix the tool's exit codes: 0 for success, 1 for unusable arguments, 2 for a library
// that cannot be registered. Success prints one line to standard output and failure one to
// standard error; "/s" silences both but leaves the exit code as it is.
void TestComponentRegistry::tool_data() {
    QTest::addColumn<QStringList>("arguments"); // "LIB" is a copy of the component, "TEXT" a text file
    QTest::addColumn<bool>("registeredBefore");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("registeredAfter");
    QTest::addColumn<int>("outLines");
    QTest::addColumn<int>("errLines");
    const QString lib = QStringLiteral("LIB");
    const QString s = QStringLiteral("/s");
    QTest::newRow("register") << QStringList{lib} << false << 0 << true << 1 << 0;
    QTest::newRow("register silently") << QStringList{lib, s} << false << 0 << true << 0 << 0;
    QTest::newRow("switch first, any case")
        << QStringList{QStringLiteral("/S"), lib} << false << 0 << true << 0 << 0;
    // Register refuses relative paths, so the tool has to make this one absolute, and the test
    // then expects the full path in the registry.
    QTest::newRow("relative path") << QStringList{QStringLiteral("lib dir/NCTWMAFile2.dll"), s} << false << 0
                                   << true << 0 << 0;
    QTest::newRow("unregister") << QStringList{QStringLiteral("/u"), lib} << true << 0 << false << 1 << 0;
    QTest::newRow("unregister silently")
        << QStringList{lib, QStringLiteral("/u"), s} << true << 0 << false << 0 << 0;
    QTest::newRow("not a library") << QStringList{QStringLiteral("TEXT")} << false << 2 << false << 0 << 1;
    QTest::newRow("not a library, silently")
        << QStringList{QStringLiteral("TEXT"), s} << false << 2 << false << 0 << 0;
    QTest::newRow("missing") << QStringList{QStringLiteral("missing.dll")} << false << 2 << false << 0 << 1;
    // Same exit code as the row below, but the switch keeps the message back.
    QTest::newRow("no path") << QStringList{s} << false << 1 << false << 0 << 0;
    QTest::newRow("usage") << QStringList{} << false << 1 << false << 0 << 1;
    // Refused for its arguments alone, and the registration made beforehand stays in place.
    QTest::newRow("two paths") << QStringList{lib, lib} << true << 1 << true << 0 << 1;
}

void TestComponentRegistry::tool() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, registeredBefore);
    QFETCH(int, exitCode);
    QFETCH(bool, registeredAfter);
    QFETCH(int, outLines);
    QFETCH(int, errLines);
    // The same relative name as in the "relative path" row, which needs the copy to lie exactly
    // here.
    const QString library = CopyComponent(QStringLiteral("lib dir/NCTWMAFile2.dll"));
    QVERIFY(!library.isEmpty());
    QFile text(m_dir->filePath(QStringLiteral("TEXT")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    // Closed by hand because the file object lives until the end of the test, while the tool must
    // find the text on disk.
    text.close();
    if (registeredBefore)
        QVERIFY(ComponentRegistry::Register(library));
    // Swaps the placeholder for the real path, which the data table could not know. The anchors
    // limit it to arguments that are exactly "LIB".
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^LIB$")), library);

    const ToolRun run = RunTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Counts line ends and leaves the wording free, so each message has to end with a line break
    // to be counted.
    QCOMPARE(run.out.count('\n'), outLines);
    QCOMPARE(run.err.count('\n'), errLines);
    // Looked up in this process after the child changed the file, so LibraryFor must not answer
    // from an earlier reading.
    QCOMPARE(ComponentRegistry::LibraryFor(kWmaClass), registeredAfter ? library : QString());
}

// Sets up a QCoreApplication, which init() needs for the program's folder, and runs without a
// display.
QTEST_GUILESS_MAIN(TestComponentRegistry)
#include "tst_component_registry.moc"
