// Mendkit's dialog with its real buttons: the log it writes, and the registration tool it starts for
// the component files in its folder. The tool runs detached and registers into a temporary XDG config
// folder that this process hands down through its environment.
#include "controls/theme/theme_colours.h"
#include "platform/component_registry/component_registry.h"
#include "platform/wma_component/wma_file_interface.h"
#include "repair/mendkit_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

using Line = std::pair<QString, QColor>;
// Blue is the colour of each expected line except a failed repair, which is red. The comparisons
// check colour together with text, so a line with the right words in the wrong colour fails a
// test.
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QString kFrame(60, u'*');

// The lines present as soon as the dialog is constructed. Repairs append to the log without
// clearing it, so each expected log begins with this list.
QList<Line> StartLines() {
    return {
        {QStringLiteral("If you fail to execute the program, run this tool to fix it."), kBlue},
        {QStringLiteral("This situation usually occurs when the installation info has been corrupted."),
         kBlue},
        {QStringLiteral("You MUST run the Mendkit in the software installation directory."), kBlue},
    };
}

// What one click on Repair adds: the component lines between two frames, then an empty line and
// two closing lines. One component therefore gives six lines; an empty list gives five, with the
// two frames directly under each other.
QList<Line> RepairBlock(const QList<Line>& componentLines) {
    QList<Line> lines{{kFrame, kBlue}};
    lines += componentLines;
    lines +=
        {{kFrame, kBlue},
         {QString(), kBlue},
         {QStringLiteral("Done!"), kBlue},
         {QStringLiteral("If you still can not run the program after the repairation, you need to reinstall "
                         "the software."),
          kBlue}};
    return lines;
}

// Keeps the order of the names, so the caller must pass them in the order in which the dialog is
// expected to log them. An empty list gives no lines.
QList<Line> Repaired(const QStringList& names) {
    QList<Line> lines;
    for (const QString& name : names)
        lines.append({name + QStringLiteral(" repaired."), kBlue});
    return lines;
}

// Finds the log by its type, not by an object name, so it relies on the dialog holding a single
// QPlainTextEdit. Callers use the result without checking it for null.
QPlainTextEdit* Log(const CMendkitDlg& dialog) {
    return dialog.findChild<QPlainTextEdit*>();
}

// Each line of the log with its colour (empty lines carry their block's colour).
QList<Line> LogLines(const CMendkitDlg& dialog) {
    QList<Line> lines;
    for (QTextBlock block = Log(dialog)->document()->begin(); block.isValid(); block = block.next()) {
        // An empty block has no fragment to ask for a format, hence the two cases. For a block
        // with text the first fragment decides, so a line is taken to have one colour throughout.
        const QTextCharFormat format =
            block.text().isEmpty() ? block.charFormat() : block.begin().fragment().charFormat();
        lines.append({block.text(), format.foreground().color()});
    }
    return lines;
}

// The button whose caption reads `text` (its access key's "&" is not shown).
QPushButton* Button(const CMendkitDlg& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (QString(button->text()).remove(QLatin1Char('&')) == text)
            return button;
    }
    return nullptr;
}

// Makes the missing parent folders first, so a path such as elsewhere/real.dll works in a fresh
// temporary folder. With the default content, zero bytes written equals size zero, so the result
// is true and an empty file remains.
bool WriteFile(const QString& path, const QByteArray& content = QByteArray()) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// QFile::copy does not overwrite, so the result is false when the target already exists. The
// owner's execute permission is set explicitly because a copied tool must be startable.
bool CopyExecutable(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestMendkit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startLinesBeforeAnyClick();
    void repairRegistersTheComponent_data();
    void repairRegistersTheComponent();
    void onlyRegularFilesOfTheListAreRepaired_data();
    void onlyRegularFilesOfTheListAreRepaired();
    void secondRepairAppendsAFullBlockAndScrolls();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void programFolderWithoutComponents();
    void exitCloses();
    void linesReadOnADarkPage();

private:
    // Lives as long as the test object, so the registry folder is still there when a later test's
    // tools start.
    QTemporaryDir m_config;
};

void TestMendkit::initTestCase() {
    QVERIFY(m_config.isValid());
    // Before anything asks QStandardPaths, and inherited by every tool the dialog starts.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Proves that the registry path really follows the variable. A failure here makes Qt Test skip
    // the other tests, so none of them can write to the user's own registry.
    QVERIFY(ComponentRegistry::RegistryFile().startsWith(m_config.path() + u'/'));
}

void TestMendkit::startLinesBeforeAnyClick() {
    QTemporaryDir folder;
    const CMendkitDlg dialog(folder.path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Mendkit"));
    const auto* group = dialog.findChild<QGroupBox*>();
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Repair Info"));
    QCOMPARE(Log(dialog)->parentWidget(), group);
    QVERIFY(Log(dialog)->isReadOnly());
    QVERIFY(Button(dialog, QStringLiteral("Repair")));
    QVERIFY(Button(dialog, QStringLiteral("Exit")));
    // Both buttons answer Alt and their letter.
    QCOMPARE(Button(dialog, QStringLiteral("Repair"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    QCOMPARE(Button(dialog, QStringLiteral("Exit"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    QCOMPARE(LogLines(dialog), StartLines());
}

void TestMendkit::repairRegistersTheComponent_data() {
    QTest::addColumn<QString>("installFolder");
    QTest::newRow("plain") << QStringLiteral("install");
    QTest::newRow("spaces") << QStringLiteral("Program Files/Sonavert Audio");
    // Would do harm if any shell ever saw the path.
    QTest::newRow("shell characters") << QStringLiteral("it's \"here\" $(touch pwned); `x` & y");
}

void TestMendkit::repairRegistersTheComponent() {
    QFETCH(QString, installFolder);
    QTemporaryDir root;
    const QString folder = root.filePath(installFolder);
    // The dialog picks components by file name, so the test library is copied under a name from
    // its list. No tool path is passed to the dialog below, which is why the tool is copied into
    // the same folder.
    const QString component = folder + QStringLiteral("/NCTWMAFile2.dll");
    QVERIFY(CopyExecutable(QStringLiteral(TEST_COMPONENT), component));
    // The tool beside Mendkit, where the installation puts it.
    QVERIFY(CopyExecutable(QStringLiteral(REGSVR_PATH), folder + QStringLiteral("/sonavert-regsvr")));
    // The registry file outlasts a row, so this comes before the click: the entry awaited below
    // has to come from the tool that this row starts.
    ComponentRegistry::Unregister(QString());

    CMendkitDlg dialog(folder);
    QTest::mouseClick(Button(dialog, QStringLiteral("Repair")), Qt::LeftButton);
    // Compared right after the click, without waiting: the lines are written while the click is
    // handled. "repaired." thus tells that the tool was started, not that it has finished
    // registering.
    QCOMPARE(LogLines(dialog), StartLines() + RepairBlock(Repaired({QStringLiteral("NCTWMAFile2.dll")})));

    // Registration happens in another process, so the registry is polled for up to 20 seconds. The
    // full path must match, which shows that spaces and quotes in the folder name reached the tool
    // unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(ComponentRegistry::LibraryFor(QString::fromLatin1(wmafile::kClassId)),
                              component, 20000);
    // The tool is done with the registry once its lock is gone; only then may the folders go.
    QTRY_VERIFY(!QFile::exists(ComponentRegistry::RegistryFile() + QStringLiteral(".lock")));
    // A shell expanding $(touch pwned) would create the file in its working directory, which could
    // be this process's current folder or the installation folder, so both are checked.
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/pwned")));
}

void TestMendkit::onlyRegularFilesOfTheListAreRepaired_data() {
    // Entries made in the folder: "name" a file, "name/" a folder, "name@" a link to a file elsewhere.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("repaired");
    // Taken from the dialog itself, so the row keeps covering the full list when components are
    // added or reordered.
    QStringList all = CMendkitDlg::componentFiles();
    QStringList reversed(all.crbegin(), all.crend());
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("all, made in reverse, logged in list order") << reversed << all;
    // Four of the five entries must be passed over: a folder, a link, a name in lower case and a
    // name with an extra suffix. The lower-case entry presumes a file system that distinguishes
    // case.
    QTest::newRow("only regular files with the exact names")
        << QStringList{QStringLiteral("NCTWMAFile2.dll/"), QStringLiteral("NCTAudioFile2.dll@"),
                       QStringLiteral("nctaudioplayer2.dll"), QStringLiteral("NCTAudioPlayer2.dll.bak"),
                       QStringLiteral("NCTTextToAudio2.dll")}
        << QStringList{QStringLiteral("NCTTextToAudio2.dll")};
}

void TestMendkit::onlyRegularFilesOfTheListAreRepaired() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, repaired);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("install"));
    QVERIFY(QDir().mkpath(folder));
    // The link target exists, so a link entry is passed over for being a link and not because it
    // leads nowhere.
    QVERIFY(WriteFile(root.filePath(QStringLiteral("elsewhere/real.dll"))));
    // Each entry is a copy because the link case shortens it: "NCTAudioFile2.dll@" becomes
    // "NCTAudioFile2.dll", the name the link gets.
    for (QString entry : entries) {
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(folder + u'/' + entry));
        } else if (entry.endsWith(u'@')) {
            entry.chop(1);
            QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere/real.dll")), folder + u'/' + entry));
        } else {
            // Not libraries: the tools started for them refuse them and leave the registry alone.
            QVERIFY(WriteFile(folder + u'/' + entry));
        }
    }

    // The second argument names the tool directly, so it need not be copied into the folder.
    CMendkitDlg dialog(folder, QStringLiteral(REGSVR_PATH));
    QTest::mouseClick(Button(dialog, QStringLiteral("Repair")), Qt::LeftButton);
    QCOMPARE(LogLines(dialog), StartLines() + RepairBlock(Repaired(repaired)));
}

void TestMendkit::secondRepairAppendsAFullBlockAndScrolls() {
    QTemporaryDir folder;
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("NCTWMAFile2.dll"))));
    CMendkitDlg dialog(folder.path(), QStringLiteral(REGSVR_PATH));
    // Small enough for the log to overflow: three start lines and two blocks of six make fifteen
    // lines. The window must also be shown, since the scroll range depends on the laid-out size.
    dialog.resize(320, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QPushButton* repair = Button(dialog, QStringLiteral("Repair"));
    QTest::mouseClick(repair, Qt::LeftButton);
    QTest::mouseClick(repair, Qt::LeftButton);
    const QList<Line> block = RepairBlock(Repaired({QStringLiteral("NCTWMAFile2.dll")}));
    QCOMPARE(LogLines(dialog), StartLines() + block + block);

    const QScrollBar* scroll = Log(dialog)->verticalScrollBar();
    // Without this check the next comparison would also hold for a log that needs no scrolling,
    // where value and maximum are both zero.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
}

void TestMendkit::toolThatCannotStart_data() {
    QTest::addColumn<QString>("tool");       // inside the temporary folder
    QTest::addColumn<QByteArray>("content"); // empty: not created; "/": a folder
    QTest::newRow("missing") << QStringLiteral("sonavert-regsvr") << QByteArray();
    // The script itself would succeed, so the missing execute permission is what makes the start
    // fail.
    QTest::newRow("not executable") << QStringLiteral("sonavert-regsvr") << QByteArray("#!/bin/sh\nexit 0\n");
    QTest::newRow("a folder") << QStringLiteral("sonavert-regsvr") << QByteArray("/");
}

void TestMendkit::toolThatCannotStart() {
    QFETCH(QString, tool);
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("NCTWMAFile2.dll"))));
    // Two components show that one failed start does not end the repair. They are created in the
    // opposite order to the expected lines, so the log cannot simply follow creation order.
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("NCTAudioFile2.dll"))));
    const QString toolPath = folder.filePath(tool);
    // The folder marker is tested first because "/" is also non-empty and would otherwise be
    // written as file content.
    if (content == "/")
        QVERIFY(QDir().mkpath(toolPath));
    else if (!content.isEmpty())
        QVERIFY(WriteFile(toolPath, content)); // created without execute permission

    CMendkitDlg dialog(folder.path());
    QTest::mouseClick(Button(dialog, QStringLiteral("Repair")), Qt::LeftButton);
    // The closing lines, "Done!" included, are expected even though each component failed.
    QCOMPARE(LogLines(dialog), StartLines() + RepairBlock({
                                                  {QStringLiteral("Fail to repair NCTAudioFile2.dll."), kRed},
                                                  {QStringLiteral("Fail to repair NCTWMAFile2.dll."), kRed},
                                              }));
}

void TestMendkit::programFolderWithoutComponents() {
    // By default Mendkit looks beside its own executable; this test's folder holds no components.
    CMendkitDlg dialog;
    // With no component found there is nothing to start a tool for, and the block is just its five
    // fixed lines.
    QTest::mouseClick(Button(dialog, QStringLiteral("Repair")), Qt::LeftButton);
    QCOMPARE(LogLines(dialog), StartLines() + RepairBlock({}));
}

void TestMendkit::exitCloses() {
    QTemporaryDir folder;
    CMendkitDlg dialog(folder.path());
    dialog.show();
    // Waiting until the window is exposed makes the final check meaningful: a dialog that had not
    // been shown would be invisible without any click.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(Button(dialog, QStringLiteral("Exit")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// On a dark theme's page the blue and red lines are lightened so they still read (a contrast of 4.5 or
// more, as WCAG asks of text); a failure line stays red.
void TestMendkit::linesReadOnADarkPage() {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    QApplication::setPalette(dark);
    QTemporaryDir folder;
    CMendkitDlg dialog(folder.path(), QStringLiteral("/nonexistent/sonavert-regsvr"));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("NCTWMAFile2.dll"))));
    QTest::mouseClick(Button(dialog, QStringLiteral("Repair")), Qt::LeftButton);
    QApplication::setPalette(saved);

    const QColor page = Log(dialog)->palette().color(QPalette::Base);
    bool sawFailure = false;
    for (const auto& [text, colour] : LogLines(dialog)) {
        if (text.isEmpty())
            continue;
        QVERIFY2(theme::ContrastRatio(colour, page) >= 4.5, qPrintable(text));
        sawFailure = sawFailure || colour.red() > colour.blue() + 60;
    }
    QVERIFY(sawFailure);
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestMendkit)
#include "tst_mendkit.moc"
