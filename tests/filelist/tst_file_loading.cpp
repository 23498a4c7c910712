// A load read on several threads: the same rows, whole and in walk order, and the same reader messages
// as on one, each thread with reading handles of its own; a stop keeps a prefix of the walk.
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "filelist/file_entries.h"
#include "filelist/file_loading.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sndfile.h>

namespace {

QStringList Names(const std::vector<MediaRow>& rows) {
    QStringList names;
    for (const MediaRow& row : rows)
        names << row.cells[ColumnName];
    return names;
}

// Every cell of each row, whether its type is shown in red, what was read and why it is unreadable.
QStringList Described(const std::vector<MediaRow>& rows) {
    QStringList lines;
    for (const MediaRow& row : rows) {
        const QStringList cells(row.cells.begin(), row.cells.end());
        lines << cells.join(u'|') + QStringLiteral("|%1|%2|%3|%4")
                                        .arg(row.typeInRed)
                                        .arg(row.entry.duration)
                                        .arg(row.entry.sampleRate)
                                        .arg(row.entry.unreadableReason);
    }
    return lines;
}

} // namespace

class TestFileLoading : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    std::unique_ptr<WmaComponents> m_wma;
    std::unique_ptr<Mpg123Library> m_mpg123;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The rows of a load on `threads` threads, with the reading contexts the window lends a load (the
    // WMA reading instance leased for it); `messages` receives the reader's messages as the sink hears
    // them, each with its icon. A stop is asked for once `stopAfter` rows are in; `sinceStop` then
    // times it.
    std::vector<MediaRow> load(const QString& folder, int threads, QStringList* messages = nullptr,
                               size_t stopAfter = 0, QElapsedTimer* sinceStop = nullptr) {
        std::vector<MediaRow> rows;
        bool stopped = false;
        LoadSink sink;
        sink.progress = [](const QString&) {};
        sink.keepGoing = [&] { return !stopped; };
        sink.addRow = [&](MediaRow&& row) {
            rows.push_back(std::move(row));
            if (rows.size() == stopAfter) {
                stopped = true;
                sinceStop->start();
            }
        };
        if (messages) {
            sink.message = [messages](const QString& text, MediaRowWriter::MessageIcon icon) {
                messages->append(QStringLiteral("%1 %2").arg(int(icon)).arg(text));
            };
        }
        ReadingContexts contexts;
        LoadRequest request{LoadRequest::Kind::Folder, {folder}, true, FilterExtensions(15)};
        request.threads = threads;
        RunLoad(request, contexts, sink);
        return rows;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QString error;
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        m_wma = std::make_unique<WmaComponents>();
        QVERIFY2(m_wma->isReady(), qPrintable(m_wma->creationErrors().join(u'\n')));
        m_mpg123 = std::make_unique<Mpg123Library>();
        QVERIFY2(m_mpg123->isReady(), qPrintable(m_mpg123->startError()));

        const QString wav = path(QStringLiteral("made/tone.wav"));
        QDir().mkpath(path(QStringLiteral("made")));
        QVERIFY(fixture::WriteToneWav(wav, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050));
        QVERIFY(RunTool(QStringLiteral("lame"),
                        {QStringLiteral("--quiet"), wav, path(QStringLiteral("made/tone.mp3"))}));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                         path(QStringLiteral("made/tone.wma"))}));

        // WAV, MP3 (read with a decoding handle of each thread's own) and WMA files (with a reading
        // instance of each thread's own), damaged ones that come with a message, and a name that is
        // not UTF-8, in a folder and its subfolders.
        const QString mixed = path(QStringLiteral("mixed"));
        for (int i = 0; i < 30; ++i) {
            const QString sub = mixed + (i % 3 ? QStringLiteral("/sub%1/").arg(i % 3) : QStringLiteral("/"));
            QDir().mkpath(sub);
            for (const QString& extension :
                 {QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("wma")})
                QVERIFY(QFile::copy(path(QStringLiteral("made/tone.") + extension),
                                    sub + QStringLiteral("t%1.").arg(i) + extension));
            QFile damaged(sub + QStringLiteral("x%1.wav").arg(i));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
            QFile fake(sub + QStringLiteral("n%1.mp3").arg(i));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("not audio at all");
        }
        QVERIFY(fixture::CopyUnderRawName(wav, mixed, "\xe9t\xe9.wav"));

        QDir().mkpath(path(QStringLiteral("many")));
        for (int i = 0; i < 1000; ++i)
            QVERIFY(QFile::copy(wav, path(QStringLiteral("many/%1.wav").arg(i, 4, 10, QLatin1Char('0')))));
    }

    void cleanupTestCase() {
        m_mpg123.reset();
        m_wma.reset();
    }

    void rowsAreTheSameOnEveryThreadCount() {
        QStringList oneThreadsMessages;
        const QStringList one = Described(load(path(QStringLiteral("mixed")), 1, &oneThreadsMessages));
        QCOMPARE(one.size(), 5 * 30 + 1);
        QCOMPARE(one.filter(QStringLiteral("|WMA|")).size(), 30);
        QVERIFY(oneThreadsMessages.size() >= 2 * 30);
        for (int threads : {2, 3}) {
            QStringList messages;
            QCOMPARE(Described(load(path(QStringLiteral("mixed")), threads, &messages)), one);
            QCOMPARE(messages, oneThreadsMessages);
        }
    }

    // A stop keeps exactly the rows handed over before it, the first ones of the walk, and every
    // reading thread has ended within 100 ms of it.
    void aStopKeepsAPrefixOfTheWalk_data() {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
    }
    void aStopKeepsAPrefixOfTheWalk() {
        QFETCH(int, threads);
        const QStringList walk = Names(load(path(QStringLiteral("many")), 1));
        QCOMPARE(walk.size(), 1000);
        constexpr size_t kKept = 300;
        QElapsedTimer sinceStop;
        const QStringList kept =
            Names(load(path(QStringLiteral("many")), threads, nullptr, kKept, &sinceStop));
        QVERIFY2(sinceStop.elapsed() < 100, qPrintable(QString::number(sinceStop.elapsed())));
        QCOMPARE(kept, walk.mid(0, kKept));
    }
};

QTEST_GUILESS_MAIN(TestFileLoading)
#include "tst_file_loading.moc"
