// Mirror to Output Folder and Preview Mirror from the main window: the list's folder mirrored through the
// progress window, whose log shows the actions and the counts; the preview lists what would be done and
// writes nothing until Mirror Now; a missing output folder is made only when the user says so.
#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/mirror_preview_dialog.h"
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "engine/program_folder.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What the windows the command opened showed, each one closed as a user would.
struct Shown {
    // Stays empty when no progress window came up or its log never reached the end line, so a
    // non-empty list also proves that the mirror finished.
    QStringList progressLog; // the progress window's log, once the mirror's end line is in it
    QStringList previews;    // the text of each list of actions
    QStringList questions;   // the message boxes' texts
};

QPushButton* ButtonNamed(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Captions carry the & of their keyboard shortcut, so it is taken out before the
        // comparison: "&Finish" matches "Finish".
        if (button->text().remove(u'&') == text)
            return button;
    }
    return nullptr;
}

// Triggers `command` and answers what comes up: a question with `answer`, a list of actions with
// Mirror Now (`run`) or Close, the progress window with Finish once the mirror's end line is logged.
Shown Drive(CKESTODlg& window, CommandId command, QMessageBox::StandardButton answer, bool run) {
    Shown shown;
    QTimer poll;
    // The timer fires inside the event loops that the modal windows run while trigger() has not
    // yet returned. Each tick handles whichever window is then in front, so windows that follow
    // one another are answered in turn.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown.questions << box->text();
            // A box that does not offer `answer` is closed with OK, so a plain message does not
            // hold up the run; its text is recorded either way.
            box->button(box->standardButtons() & answer ? answer : QMessageBox::Ok)->click();
        } else if (auto* preview = qobject_cast<MirrorPreviewDialog*>(modal)) {
            shown.previews << preview->findChild<QPlainTextEdit*>()->toPlainText();
            // A window without a Mirror Now button gets Close even when `run` is set, so a report
            // shown after the run is dismissed as well.
            QPushButton* now = ButtonNamed(preview, QStringLiteral("Mirror Now"));
            (run && now ? now : ButtonNamed(preview, QStringLiteral("Close")))->click();
        } else if (auto* progress = qobject_cast<CConvProg*>(modal)) {
            const auto* log = progress->findChild<ConversionLogView*>();
            QStringList lines;
            for (int i = 0; i < log->topLevelItemCount(); ++i)
                lines << log->topLevelItem(i)->text(ConversionLogView::ColumnText);
            // Until the last line is the mirror's end line nothing is clicked, and the next tick
            // reads the whole log again.
            if (!lines.isEmpty() && lines.last().startsWith(QStringLiteral("Mirror "))) {
                shown.progressLog = lines;
                ButtonNamed(progress, QStringLiteral("Finish"))->click();
            }
        }
    });
    // Started before the trigger, because `shown` is returned straight after it: the answers have
    // to be given while the command is still running.
    poll.start(20);
    window.commands().action(command)->trigger();
    return shown;
}

// metaflac prints the tag with its name, so the result reads "TITLE=First"; it is empty when the
// tag or the file is missing.
QString FlacTitle(const QString& file) {
    QProcess tool;
    tool.start(QStringLiteral("metaflac"), {QStringLiteral("--show-tag=TITLE"), file});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

// The cases share one temporary folder and depend on their order: the preview case compares
// against the files that the first case mirrored, and changes a tag in the library that later
// cases see.
class TestMirrorCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<EngineOwner> m_engine;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString library() const { return path(QStringLiteral("library")); }

    // The callers declare `settings` before the window, so it outlives the window that was given a
    // reference to it.
    std::unique_ptr<CKESTODlg> windowWithLibrary(ConverterSettings& settings) {
        auto window = std::make_unique<CKESTODlg>(*m_engine, settings);
        window->loading().loadDroppedPaths({library()});
        FileListView& list = window->fileList();
        // On failure the QTRY macro leaves the enclosing function with a bare return, which a
        // function returning a pointer cannot have; hence the lambda. After a timeout the case is
        // marked failed, but the window is still returned.
        [&] {
            // Two rows alone are not enough: the loader must be idle too, so that no command
            // starts during a load.
            QTRY_VERIFY_WITH_TIMEOUT(list.rowCount() == 2 && !window->loading().loader().isLoading(), 20000);
        }();
        return window;
    }

    // Only names the folder, without making it: "mirror" becomes the temporary folder's path plus
    // "mirror/". The case decides whether it exists.
    ConverterSettings settingsInto(const QString& folder) {
        ConverterSettings settings = DefaultSettings();
        settings.sameAsSource = false;
        settings.OutputFolder = path(folder) + u'/';
        settings.output.outputFormat = AudioFormat::Flac;
        return settings;
    }

private slots:
    void initTestCase() {
        // Set before the engine and any window exist, so that configuration and data looked up
        // through these variables land in the temporary folder and not in the user's home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll")));
        m_engine = std::make_unique<EngineOwner>();
        QVERIFY(CheckEngineStartup(*m_engine));
        QVERIFY(QDir().mkpath(library()));
        // Both files get the same tone and title, so a later change to one file's tag is the only
        // difference between them.
        for (const char* name : {"one", "two"}) {
            const QString file = library() + QStringLiteral("/%1.flac").arg(QLatin1String(name));
            QVERIFY(RunTool(QStringLiteral("sox"),
                            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                             QStringLiteral("16"), file, QStringLiteral("synth"), QStringLiteral("1"),
                             QStringLiteral("sine"), QStringLiteral("440")}));
            QVERIFY(RunTool(QStringLiteral("metaflac"), {QStringLiteral("--set-tag=TITLE=First"), file}));
        }
    }

    void mirrorsThroughTheProgressWindow() {
        ConverterSettings settings = settingsInto(QStringLiteral("mirror"));
        // Made beforehand so that no question about a missing folder comes up, which the check on
        // `questions` confirms.
        QVERIFY(QDir().mkpath(path(QStringLiteral("mirror"))));
        auto window = windowWithLibrary(settings);
        const Shown shown = Drive(*window, ID_MIRROR, QMessageBox::Yes, true);
        QVERIFY2(shown.questions.isEmpty(), qPrintable(shown.questions.join(u'\n')));
        QVERIFY(shown.progressLog.contains(
            QStringLiteral("convert (new): %1 -> %2")
                .arg(library() + QStringLiteral("/one.flac"), path(QStringLiteral("mirror/one.flac")))));
        // Both library files are new to the empty folder, giving 2 convert and zero for the rest.
        QVERIFY2(shown.progressLog.last().endsWith(
                     QStringLiteral(": 2 convert, 0 retag, 0 move, 0 remove, 0 copy, "
                                    "0 conflict, 0 up to date.")),
                 qPrintable(shown.progressLog.last()));
        QCOMPARE(FlacTitle(path(QStringLiteral("mirror/two.flac"))), QStringLiteral("TITLE=First"));
    }

    // The preview writes nothing; Mirror Now then retags, with no conversion to show a progress window for.
    void previewListsAndRunsOnlyWhenAsked() {
        ConverterSettings settings = settingsInto(QStringLiteral("mirror"));
        // The old title is removed first, since --set-tag adds a value beside an existing one.
        // Only one.flac changes, so two.flac should be listed as up to date.
        QVERIFY(RunTool(QStringLiteral("metaflac"),
                        {QStringLiteral("--remove-tag=TITLE"), QStringLiteral("--set-tag=TITLE=Second"),
                         library() + QStringLiteral("/one.flac")}));
        auto window = windowWithLibrary(settings);
        const QString output = path(QStringLiteral("mirror/one.flac"));
        // Taken before the preview: the unchanged time and the old title together show that the
        // output was not touched.
        const QDateTime before = QFileInfo(output).lastModified();

        Shown shown = Drive(*window, ID_MIRROR_PREVIEW, QMessageBox::Yes, false);
        QCOMPARE(shown.previews.size(), 1);
        QVERIFY2(shown.previews[0].contains(QStringLiteral("retag (tags changed): ")),
                 qPrintable(shown.previews[0]));
        QVERIFY(shown.previews[0].contains(QStringLiteral("up to date: ")));
        QVERIFY(shown.previews[0].contains(QStringLiteral("Mirror preview of ")));
        QCOMPARE(QFileInfo(output).lastModified(), before);
        QCOMPARE(FlacTitle(output), QStringLiteral("TITLE=First"));

        // Drive returns a fresh record, so the earlier preview is not among the two counted below.
        shown = Drive(*window, ID_MIRROR_PREVIEW, QMessageBox::Yes, true);
        QCOMPARE(shown.previews.size(), 2); // the list, then what was done
        QVERIFY2(shown.previews[1].contains(QStringLiteral("Retagged ")), qPrintable(shown.previews[1]));
        QCOMPARE(FlacTitle(output), QStringLiteral("TITLE=Second"));
    }

    void missingOutputFolderIsMadeOnlyWhenAsked() {
        ConverterSettings settings = settingsInto(QStringLiteral("unmounted/device"));
        auto window = windowWithLibrary(settings);
        Shown shown = Drive(*window, ID_MIRROR, QMessageBox::No, true);
        QCOMPARE(shown.questions.size(), 1);
        QVERIFY(shown.questions[0].contains(QStringLiteral("does not exist")));
        // Checks the upper of the two missing folders, so a partly made path would fail as well.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("unmounted"))));

        // The same window is used again, so refusing once must leave the command usable.
        shown = Drive(*window, ID_MIRROR, QMessageBox::Yes, true);
        QVERIFY(!shown.progressLog.isEmpty());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("unmounted/device/two.flac"))));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestMirrorCommand)
#include "tst_mirror_command.moc"
