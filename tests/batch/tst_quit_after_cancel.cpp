// Quitting after a cancel that could not stop a stage stuck in the WMA component. The test runs itself
// as the program in a child process: the progress window runs a real batch of two WMA tasks at once,
// the first one hangs inside the component, the user cancels and the window closes; then the window
// goes and the program ends as Sonavert does at quit (EndProgram). The test sees the process end.
#include "batch/program_end.h"
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "engine/formats/wma/wma_components.h"
#include "tests/support/wav_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sndfile.h>

using namespace fixture;

namespace {

const char kProgramFlag[] = "--as-program";

QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Waits, handling events, until `done` or `seconds` have passed; true when done.
bool WaitFor(const std::function<bool()>& done, int seconds) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The program: arguments are the registry's folder, the output folder, the source and the component's
// log. Prints the window's log on standard output once the window has closed; the exit message goes to
// standard error.
int RunProgram(const QStringList& arguments) {
    const QString config = arguments.value(0);
    const QString out = arguments.value(1);
    const QString source = arguments.value(2);
    QString error;
    const std::unique_ptr<WmaComponents> wma =
        StartWmaComponents(config, QStringLiteral(STALLING_COMPONENT), error);
    if (!wma) {
        std::fprintf(stderr, "no WMA component: %s\n", qPrintable(error));
        return 10;
    }
    // Registering loaded and let go of the component once; its log starts with the program's own use.
    qputenv("STALLING_COMPONENT_LOG", QFile::encodeName(arguments.value(3)));
    QLibrary component(QStringLiteral(STALLING_COMPONENT));
    const auto writeIsStalled = reinterpret_cast<bool (*)()>(component.resolve("WriteIsStalled"));
    if (!writeIsStalled)
        return 11;

    const OutputSettings settings = WmaSettings();
    auto batch = std::make_shared<ConversionBatch>();
    batch->startDelay = std::chrono::milliseconds(0);
    batch->jobs = 2;
    for (const QString& name : {QStringLiteral("a.wma"), QStringLiteral("b.wma")}) {
        batch->tasks.push_back(MakeWavTask(source, out + u'/' + name, settings));
        batch->control->samplesTotal += batch->tasks.back().totalOutputSamples;
    }
    batch->control->settings = settings;
    batch->control->buffers = std::make_shared<SampleBuffers>();
    {
        // As the main window runs a batch: the window and its session go once the window has closed.
        CConvProg window(std::make_shared<BatchSession>(batch), {false, out});
        window.show();
        if (!WaitFor(writeIsStalled, 20))
            return 12;
        // The question is answered as soon as it shows.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.stop();
                box->button(QMessageBox::Yes)->click();
            }
        });
        answer.start(5);
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Cancel"))
                QTimer::singleShot(0, button, &QPushButton::click);
        }
        if (!WaitFor([&window] { return !window.isVisible(); }, 20))
            return 13;
        const auto* log = window.findChild<ConversionLogView*>();
        for (int row = 0; row < log->topLevelItemCount(); ++row)
            std::printf("%s\n", qUtf8Printable(log->topLevelItem(row)->text(ConversionLogView::ColumnText)));
    }
    batch.reset();
    return EndProgram(0, [](const QStringList& lines) {
        for (const QString& line : lines)
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    });
}

} // namespace

class TestQuitAfterCancel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // The window closes after Cancel while the first task hangs; the second task's incomplete output is
    // removed before it closes, and the first task's output is named in its log and in the program's
    // last line. The program ends without destroying what the stuck stage uses: no crash, no static
    // destructor of the component.
    void quitAfterCancelWithAHungStage() {
        const QString source = path(QStringLiteral("long.wav"));
        // Long enough that the second task is still converting at the cancel.
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 60));
        const QString out = path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString log = path(QStringLiteral("component.log"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("STALLING_COMPONENT_STALL"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STALLING_COMPONENT_STALL_NAME"), QStringLiteral("a.wma"));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kProgramFlag), path(QStringLiteral("config")), out, source, log});
        QVERIFY(program.waitForFinished(60000));
        const QString shownLog = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(err));

        const QString left = QStringLiteral("Incomplete output left: %1")
                                 .arg(QDir::toNativeSeparators(out + QStringLiteral("/a.wma")));
        QVERIFY2(Lines(shownLog).contains(left), qPrintable(shownLog));
        QVERIFY2(
            Lines(shownLog).contains(QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                                         .arg(QDir::toNativeSeparators(source),
                                              QDir::toNativeSeparators(out + QStringLiteral("/b.wma")))),
            qPrintable(shownLog));
        QVERIFY2(!Lines(err).isEmpty() && Lines(err).last() == left, qPrintable(err));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("a.wma")});
        QFile events(log);
        QVERIFY(events.open(QIODevice::ReadOnly));
        const QString eventText = QString::fromUtf8(events.readAll());
        // The second task's instance was made after the log started, so the log works.
        QVERIFY2(eventText.contains(QStringLiteral("create")), qPrintable(eventText));
        QVERIFY2(!eventText.contains(QStringLiteral("unloaded")), qPrintable(eventText));
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kProgramFlag) == 0) {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        return RunProgram(QApplication::arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestQuitAfterCancel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit_after_cancel.moc"
