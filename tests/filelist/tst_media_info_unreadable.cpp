// The media information reader on files it cannot trust: unreadable and damaged files, implausible
// ASF headers and stream figures, libmpg123's failures and missing libraries.
#include "tests/filelist/media_info_fixture.h"

#include <QTest>

using namespace mediainfotest;

class TestMediaInfoUnreadable : public MediaInfoFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Headers that no writer produces, found by fuzz/media_info_reader_fuzzer.cpp: TagLib takes a list's
    // count at its word and reads entry after entry past the end of the file (65535 attributes in 1 KiB
    // took seconds and hundreds of megabytes). The reader leaves the tags and bit rate of such a header
    // unread. Each case patches the attribute list object (extended content description).
    void implausibleAsfHeaders_data() {
        QTest::addColumn<int>("offset"); // from the object's GUID
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("more attributes than the object holds") << 24 << QByteArray("\xff\xff", 2);
        QTest::newRow("object larger than the header")
            << 16 << QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8);
        QTest::newRow("object smaller than its own header")
            << 16 << QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00", 8);
    }

    void implausibleAsfHeaders() {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        const QByteArray attributeList = QByteArray::fromHex("40a4d0d207e3d21197f000a0c95ea850");
        const QString path = rowFile(m_wma1, [&](const QString& p) {
            return SetAsfAttributes(p, {QStringLiteral("artist=W"), QStringLiteral("WM/AlbumTitle=Album")}) &&
                   Patch(p, attributeList, offset, bytes);
        });
        QVERIFY(!path.isEmpty());

        const RecordingRow row = read(path);
        QCOMPARE(row.cells[ColumnTag], QString());
        QCOMPARE(int(row.entry.tagTypes), 0);
        QCOMPARE(row.entry.artist, QString());
        QCOMPARE(row.cells[ColumnBitrate], QString());
    }

    void unreadable_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("message"); // %1: the path; "mpg123": mpg123's text after its prefix
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("artist");

        const auto text = [](const QByteArray& bytes) {
            return FileMaker([bytes](const QString& path) { return WriteText(path, bytes); });
        };
        const FileMaker nothing = [](const QString&) { return true; };
        const QString mpg123 = QStringLiteral("mpg123");
        const QByteArray prose = QByteArray("This is a text file and no MPEG stream at all.\n").repeated(40);

        QTest::newRow("missing file")
            << QStringLiteral(".wav") << nothing << QString() << QString() << QString();
        QTest::newRow("folder named .mp3")
            << QStringLiteral(".mp3") << FileMaker([](const QString& path) { return QDir().mkdir(path); })
            << QString() << QString() << QString();
        // Reading a FIFO would wait for a writer forever.
        QTest::newRow("FIFO named .ogg") << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        }) << QString() << QString() << QString();
        if (::geteuid() != 0) { // root reads whatever the permissions say
            QTest::newRow("no read permission")
                << QStringLiteral(".wav") << FileMaker([](const QString& path) {
                       return WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000) &&
                              QFile::setPermissions(path, QFileDevice::WriteOwner);
                   })
                << QString() << QString() << QString();
        }
        QTest::newRow("WAV cut inside its header")
            << QStringLiteral(".wav") << FileMaker([](const QString& path) {
                   return WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000) &&
                          QFile::resize(path, 20);
               })
            << QStringLiteral("Error : could not open file : %1") << QString() << QString();
        QTest::newRow("text named .mp3")
            << QStringLiteral(".mp3") << text(prose) << mpg123 << QString() << QString();
        QTest::newRow("text named .mp3 with an ID3v1 tag")
            << QStringLiteral(".mp3") << text(prose + Id3v1("", "Tagged", "", "", "", 0, 255)) << mpg123
            << QStringLiteral("ID3v1") << QStringLiteral("Tagged");
        // No library is asked about a file of no bytes.
        QTest::newRow("empty .mp3") << QStringLiteral(".mp3") << text(QByteArray()) << QString() << QString()
                                    << QString();
        QTest::newRow("corrupt .ogg")
            << QStringLiteral(".ogg") << text("OggS" + prose) << QString() << QString() << QString();
        QTest::newRow("Ogg cut after its first page")
            << QStringLiteral(".ogg") << FileMaker([this](const QString& path) {
                   return QFile::copy(m_ogg, path) && QFile::resize(path, 58);
               })
            << QString() << QString() << QString();
        // Found by fuzz/media_info_reader_fuzzer.cpp; vorbisfile leaks 8 bytes on it (see tests/lsan.supp).
        QTest::newRow("Ogg whose second page breaks the headers")
            << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
                   return QFile::copy(QStringLiteral(FIXTURE_DATA "/vorbisfile-leak.ogg"), path);
               })
            << QString() << QString() << QString();
        QTest::newRow("text named .wma")
            << QStringLiteral(".wma") << text(prose) << QString() << QString() << QString();
        QTest::newRow("unknown extension")
            << QStringLiteral(".txt") << text(prose) << QString() << QString() << QString();
    }

    // "Unknown" in red, no property cells, and a message only where the user must hear why.
    void unreadable() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, message);
        QFETCH(QString, kinds);
        QFETCH(QString, artist);
        const QString path = RowPath(m_dir.path(), suffix);
        QVERIFY(make(path));

        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, true);
        QCOMPARE(row.cells[ColumnType], QStringLiteral("Unknown"));
        QVERIFY(row.typeInRed);
        QCOMPARE(row.cells[ColumnDuration], QString());
        QCOMPARE(row.cells[ColumnFrequency], QString());
        QCOMPARE(row.cells[ColumnChannel], QString());
        QCOMPARE(row.entry.duration, 0.0);
        QCOMPARE(row.cells[ColumnTag], kinds);
        QCOMPARE(row.entry.artist, artist);
        QCOMPARE(row.cells[ColumnArtist], artist);

        if (message.isEmpty()) {
            QCOMPARE(row.messages, QStringList());
        } else if (message == u"mpg123") {
            QCOMPARE(row.messages.size(), 1);
            const QString prefix = QStringLiteral("Trouble with mpg123: ");
            // mpg123's reason, never one of its texts for success or for the normal end of a stream.
            const QString& text = row.messages[0];
            QVERIFY2(text.startsWith(prefix) && text.size() > prefix.size() &&
                         !text.contains(QLatin1String("No error")) &&
                         !text.contains(QLatin1String("done with")),
                     qPrintable(text));
            QCOMPARE(row.icons, QList<MediaRowWriter::MessageIcon>{MediaRowWriter::MessageIcon::Error});
        } else {
            QCOMPARE(row.messages, QStringList{message.arg(QDir::toNativeSeparators(path))});
            QCOMPARE(row.icons, QList<MediaRowWriter::MessageIcon>{MediaRowWriter::MessageIcon::None});
        }
    }

    // A damaged header can claim figures no stream has; their products overflowed further on. Such a
    // file is unreadable with the reason, whatever the format. The M4A case is what
    // fuzz/regressions/media_info_reader_m4a_fuzzer/million-hours.m4a holds: its time scale of one
    // second and a sample delta of 2^31 claim 4,294,967,295 seconds.
    void implausibleStreamFigures_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("reason");
        const QString wav = RowPath(m_dir.path(), QStringLiteral("-source.wav"));
        QVERIFY(WriteToneWav(wav, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000));
        QTest::newRow("M4A of a million hours")
            << QStringLiteral(".m4a") << FileMaker([wav](const QString& path) {
                   return Encode("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-y"), QStringLiteral("-i"), wav,
                                            QStringLiteral("-c:a"), QStringLiteral("aac"), path}) &&
                          Patch(path, "stts", 16, QByteArray("\x7f\xff\xff\xff", 4)) &&
                          Patch(path, "elst", 12, QByteArray("\xff\xff\xff\xff", 4)) &&
                          Patch(path, "mdhd", 16, QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff", 8)) &&
                          Patch(path, "mvhd", 16, QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff", 8));
               })
            << QStringLiteral("File Error: The header claims a length of 1193046 hours");
        // STREAMINFO of one sample a second and the most samples it can count.
        QTest::newRow("FLAC of 19 million hours")
            << QStringLiteral(".flac") << FileMaker([wav](const QString& path) {
                   return Encode("flac", {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                                          path, wav}) &&
                          Patch(path, "fLaC", 18, QByteArray("\x00\x00\x10\xff\xff\xff\xff\xff", 8));
               })
            << QStringLiteral("File Error: The header claims a length of 19088743 hours");
        QTest::newRow("WAV of 300 channels") << QStringLiteral(".wav") << FileMaker([](const QString& path) {
            return WriteToneWav(path, 8000, 300, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10);
        }) << QStringLiteral("File Error: The header claims 300 channels");
        // Not damaged, but nothing to read: every unreadable file says why.
        QTest::newRow("text named .ogg") << QStringLiteral(".ogg") << FileMaker([](const QString& path) {
            return WriteText(path, "no Ogg stream here");
        }) << QStringLiteral("File Error: No audio could be read from the file");
    }

    void implausibleStreamFigures() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, reason);
        const QString path = RowPath(m_dir.path(), suffix);
        QVERIFY(make(path));
        const RecordingRow row = read(path);
        QVERIFY(row.entry.unreadable);
        QCOMPARE(row.entry.unreadableReason, reason);
        QCOMPARE(row.entry.totalSamples, int64_t(0));
        QCOMPARE(row.cells[ColumnDuration], QString());
    }

    // The mpg123 handle keeps no trace of a failed file: a good file read right after reads fully and
    // a second failure reports its own reason, not a stale one.
    void mpg123FailureLeavesHandleClean() {
        const QString bad = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        QVERIFY(WriteText(bad, QByteArray("No MPEG frame in here, only words.\n").repeated(60)));
        const RecordingRow first = read(bad);
        const RecordingRow good = read(m_mp3);
        QCOMPARE(good.entry.unreadable, false);
        QCOMPARE(good.entry.totalSamples, qint64(88200));
        const RecordingRow again = read(bad);
        QCOMPARE(again.messages, first.messages);
    }

    void mpg123FailureReadsAlikeInListAndConversion_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("prose") << QByteArray("No MPEG frame in here, only words.\n").repeated(60);
        QTest::newRow("ID3v2 tag and nothing after it") << EmptyId3v2Tag();
    }

    // The file list and the MP3 decoder name the same failure in the same words.
    void mpg123FailureReadsAlikeInListAndConversion() {
        QFETCH(QByteArray, bytes);
        const QString path = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        QVERIFY(WriteText(path, bytes));

        const RecordingRow row = read(path);
        CConversionTask task;
        task.sourcePath = path;
        task.destinationPath = path + QStringLiteral(".wav");
        task.sourceFormat = AudioFormat::Mp3;
        task.sourceSampleRate = 44100;
        task.sourceChannels = 2;
        DeriveTaskOutput(task, WavSettings(), 88200);
        const TaskResult converted = RunTask(task, WavSettings());

        QCOMPARE(row.messages.size(), 1);
        QVERIFY2(row.messages[0].startsWith(QStringLiteral("Trouble with mpg123: ")),
                 qPrintable(row.messages[0]));
        QCOMPARE(converted.observer->errors(), row.messages);
    }

    // Without an mpg123 handle or a WMA component the files are unreadable, the MP3 one with a reason.
    void missingLibraries() {
        RecordingRow mp3;
        mp3.entry.format = 2;
        ReadingContexts none = ReadingContexts::WithoutLeases();
        ReadMediaInfo(mp3.entry, mp3, m_mp3, none);
        QCOMPARE(mp3.entry.unreadable, true);
        QCOMPARE(mp3.messages.size(), 1);
        QVERIFY2(!mp3.messages[0].contains(QLatin1String("No error")), qPrintable(mp3.messages[0]));

        RecordingRow wma;
        wma.entry.format = 3;
        ReadMediaInfo(wma.entry, wma, m_wma1, none);
        QCOMPARE(wma.entry.unreadable, true);
        QCOMPARE(wma.messages, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestMediaInfoUnreadable)
#include "tst_media_info_unreadable.moc"
