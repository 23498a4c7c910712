// What a file of several streams, or of none, does: a video's default audio stream is read and
// converted, its second one is chosen in the row (the list's choice) or by number (sonavert-cli's), a
// video without audio is unreadable with the reason; and DSD decodes to PCM at 88.2 kHz at the level
// convention of 0 dB DSD = -6 dBFS.
#include "engine/tags/source_tags.h"
#include "filelist/audio_stream_choice.h"
#include "filelist/file_list_model.h"
#include "tests/formats/other/other_sources_fixture.h"

using namespace othertest;

// Makes two videos with ffmpeg once, then has each slot read one of them, or a DSD file it writes
// itself, into a row and compare the row with what went in. Slots that convert hand the row to
// convert(), which turns it into a task and runs it, and then judge the decoded output by exact
// samples or by RMS level. Qt Test runs initTestCase before the other slots, which rely on the
// paths it stores. Outputs go to folders named per slot and data row, so no slot depends on
// another's result.
class TestOtherStreams : public OtherFixture {
    Q_OBJECT

    QString m_video;  // test pattern, a stereo 44.1 kHz tone, then a mono 22.05 kHz one
    QString m_silent; // test pattern alone

    // The level as a fraction of full scale: the root of the mean square over all channels
    // together, divided by 2^31. A sine of peak 0.5 gives 0.5 / sqrt(2), about 0.354. No samples
    // give 0 instead of a division by zero.
    static double Rms(const std::vector<int32_t>& samples) {
        // A double, because one full-scale sample squared is 2^62 and two of them would already
        // overflow a signed 64-bit sum.
        double sum = 0;
        for (const int32_t sample : samples)
            sum += double(sample) * double(sample);
        return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size())) / 2147483648.0;
    }

    // The task works out the output's name from the row, the folder and the settings, so the path
    // goes back through destination for the caller to open. It is set before the run and is there
    // after a failed one too. Nothing is asserted here: callers check the result.
    TaskResult convert(const MediaRow& row, const QString& name, const OutputSettings& settings,
                       QString& destination) {
        const QString folder = path(name);
        QDir().mkpath(folder);
        const CConversionTask task = TaskOf(row, folder, settings);
        destination = task.destinationPath;
        return RunTask(task, settings);
    }

private slots:
    void initTestCase() {
        makeTone();
        const QString mono = path(QStringLiteral("mono.wav"));
        // One second, like the test pattern. Channels, rate and peak all differ from the stereo
        // tone's, so a wrongly picked stream shows in the cells as well as in the level.
        QVERIFY(WriteToneWav(mono, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 500.0, 0.25));
        m_video = path(QStringLiteral("two languages.mkv"));
        // Every input is mapped by hand, since ffmpeg left to itself takes only one audio stream;
        // the order of the maps makes the stereo tone the first audio stream. FLAC keeps the
        // samples exact for the comparison after conversion. The specifier s:a:1 counts from 0, so
        // the language goes to the second audio stream, the one the program calls 2.
        QVERIFY(RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"),
                                                   QStringLiteral("error"),
                                                   QStringLiteral("-f"),
                                                   QStringLiteral("lavfi"),
                                                   QStringLiteral("-i"),
                                                   QStringLiteral("testsrc=size=64x48:duration=1"),
                                                   QStringLiteral("-i"),
                                                   m_tone,
                                                   QStringLiteral("-i"),
                                                   mono,
                                                   QStringLiteral("-map"),
                                                   QStringLiteral("0"),
                                                   QStringLiteral("-map"),
                                                   QStringLiteral("1"),
                                                   QStringLiteral("-map"),
                                                   QStringLiteral("2"),
                                                   QStringLiteral("-c:v"),
                                                   QStringLiteral("mpeg4"),
                                                   QStringLiteral("-c:a"),
                                                   QStringLiteral("flac"),
                                                   QStringLiteral("-metadata:s:a:1"),
                                                   QStringLiteral("language=fra"),
                                                   m_video}));
        m_silent = path(QStringLiteral("no audio.mp4"));
        // The pattern is the only input, so the MP4 gets a video stream and nothing else.
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=64x48:duration=1"), QStringLiteral("-c:v"),
                         QStringLiteral("mpeg4"), m_silent}));
    }

    void videoConvertsItsDefaultAudioStream() {
        const MediaRow row = Read(m_video);
        QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
        QCOMPARE(row.cells[ColumnType], QStringLiteral("MKV (FLAC)"));
        QCOMPARE(row.entry.channels, 2u);
        QCOMPARE(row.entry.sampleRate, 44100u);
        QVERIFY(row.entry.audioStreams);
        QCOMPARE(row.entry.audioStreams->size(), qsizetype(2));
        // The list is indexed from 0 but its texts number the streams from 1, so index 1 holds
        // stream 2.
        QCOMPARE(row.entry.audioStreams->at(1), QStringLiteral("2: FLAC, mono, fra"));
        // Also counted from 1: with no stream asked for, the entry names the one it was read from.
        QCOMPARE(row.entry.audioStream, 1);
        QString out;
        const TaskResult result = convert(row, QStringLiteral("default"), Settings(AudioFormat::Flac), out);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent flac;
        WavContent tone;
        QVERIFY(ReadWav(out, flac) && ReadWav(m_tone, tone));
        // FLAC is lossless on both sides, so the samples must match exactly; the other stream, a
        // resampling or a change of level would all fail here.
        QVERIFY(flac.samples == tone.samples);
    }

    // The row's menu reads the row again for the chosen stream; the conversion takes that one.
    void theRowChoosesTheSecondStream() {
        FileListModel list;
        list.append(Read(m_video));
        QCOMPARE(AudioStreamChoices(list, 0).size(), qsizetype(2));
        QCOMPARE(ChosenAudioStream(list, 0), 1);
        // A number past the last stream is refused, and the refusal must not stop the valid choice
        // that follows.
        QVERIFY(!ChooseAudioStream(list, 0, 3));
        QVERIFY(ChooseAudioStream(list, 0, 2));
        QCOMPARE(ChosenAudioStream(list, 0), 2);
        // Fetched after the choice, so the checks below see the entry as read for stream 2.
        const MediaEntry& entry = *list.entry(0);
        QCOMPARE(entry.channels, 1u);
        QCOMPARE(entry.sampleRate, 22050u);
        QCOMPARE(list.cellText(0, ColumnChannel), QStringLiteral("1 (Mono)"));
        QCOMPARE(list.cellText(0, ColumnFrequency), QStringLiteral("22050 Hz"));
        // The name stays the file's own; only what depends on the stream changes.
        QCOMPARE(list.cellText(0, ColumnName), QStringLiteral("two languages.mkv"));

        // convert() takes a MediaRow, so one is put together from the list's entry and cell texts,
        // which makes the conversion depend on what the list now holds.
        MediaRow chosen;
        chosen.entry = entry;
        for (int column = 0; column < kFileListColumnCount; ++column)
            chosen.cells[size_t(column)] = list.cellText(0, column);
        // Has to follow the loop, which fills this cell with the list's text for the column.
        chosen.cells[ColumnPath] = list.row(0).folder;
        OutputSettings settings = Settings(AudioFormat::Wav);
        settings.wavRateIndex = 0;
        QString out;
        const TaskResult result = convert(chosen, QStringLiteral("second"), settings, out);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent wav;
        QVERIFY(ReadWav(out, wav));
        // A stereo tone mixed down would pass this too, hence the level check after it: 0.25 /
        // sqrt(2) is about 0.177, while the stereo tone's level is about 0.354, far outside the
        // tolerance.
        QCOMPARE(wav.channels, 1);
        // The mono tone at a quarter of full scale, not the stereo one at half.
        QVERIFY2(std::abs(Rms(wav.samples) - 0.25 / std::sqrt(2.0)) < 0.01,
                 qPrintable(QString::number(Rms(wav.samples))));
    }

    // A DSF file's ID3v2 tag, which FFmpeg reads where TagLib does not: the Tag cell, the artist, and
    // the cover an output gets.
    void dsfKeepsItsId3v2Tag() {
        QFile cover(m_cover);
        QVERIFY(cover.open(QIODevice::ReadOnly));
        // Kept to compare with the cover read back, byte for byte.
        const QByteArray jpeg = cover.readAll();
        const QString dsf = path(QStringLiteral("tagged.dsf"));
        QVERIFY(WriteDsf(dsf, 0.1, Id3v2Tag(QStringLiteral("Dsd Ärtist"), jpeg)));
        const MediaRow row = Read(dsf);
        QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
        QCOMPARE(row.cells[ColumnTag].trimmed(), QStringLiteral("ID3v2.4"));
        QCOMPARE(row.cells[ColumnArtist], QStringLiteral("Dsd Ärtist"));
        // Samples are counted over both channels: 0.1 s at 88200 Hz is 8820 frames, times 2.
        QCOMPARE(row.entry.totalSamples, int64_t(8820) * 2);
        // Reads the tags from the file through a task, as a conversion would; the folder only
        // serves to build the task, and nothing is written.
        const SourceTags tags = ReadSourceTags(TaskOf(row, m_dir.path(), Settings(AudioFormat::Flac)));
        QVERIFY(tags.cover);
        QCOMPARE(tags.cover->data, jpeg);
        QCOMPARE(tags.artists, QStringList{QStringLiteral("Dsd Ärtist")});
    }

    void aStreamNumberPastTheLastIsUnreadable() {
        // The video has streams 1 and 2, so 3 is the first number out of range.
        const MediaRow row = Read(m_video, 3);
        QVERIFY(row.entry.unreadable);
        QCOMPARE(row.entry.unreadableReason,
                 QStringLiteral("File Error: The file holds no such audio stream"));
    }

    void videoWithoutAudioIsRefused() {
        const MediaRow row = Read(m_silent);
        QVERIFY(row.entry.unreadable);
        QCOMPARE(row.cells[ColumnType], QStringLiteral("Unknown"));
        QCOMPARE(row.entry.unreadableReason, QStringLiteral("File Error: The file holds no audio stream"));
        // A task is still built for an unreadable row, and its empty source path is what marks it.
        const CConversionTask task = TaskOf(row, m_dir.path(), Settings(AudioFormat::Flac));
        QVERIFY(task.sourcePath.isEmpty()); // skipped by the batch
    }

    // 0 dB DSD (half the modulator's range) comes out at half the PCM range, -6 dBFS, at 88.2 kHz, with
    // the modulator's noise above the audio band filtered away.
    void dsdDecodesAt88kHz_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("DSF") << QStringLiteral("dsf");
        QTest::newRow("DSDIFF") << QStringLiteral("dff");
    }
    void dsdDecodesAt88kHz() {
        QFETCH(QString, extension);
        const QString dsf = path(QStringLiteral("tone.") + extension);
        // Both writers make half a second, so the same counts hold for either container.
        QVERIFY(extension == QLatin1String("dsf") ? WriteDsf(dsf, 0.5) : WriteDff(dsf, 0.5));
        const MediaRow row = Read(dsf);
        QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
        QCOMPARE(row.cells[ColumnType], QStringLiteral("DSD"));
        QCOMPARE(row.entry.sampleRate, 88200u);
        // 0.5 s at 88200 Hz is 44100 frames, times 2 channels.
        QCOMPARE(row.entry.totalSamples, int64_t(44100) * 2);
        OutputSettings settings = Settings(AudioFormat::Flac);
        QString out;
        // The extension is part of the folder's name because both sources are called "tone", and
        // their outputs would otherwise share one path.
        const TaskResult result = convert(row, QStringLiteral("dsd-") + extension, settings, out);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent flac;
        QVERIFY(ReadWav(out, flac));
        QCOMPARE(flac.sampleRate, 88200);
        // The filter may neither shorten nor lengthen the output. This also guards the trimming
        // below, which takes 20000 values off each end and needs at least 40000; a failed QCOMPARE
        // leaves the slot before that.
        QCOMPARE(qsizetype(flac.samples.size()), qsizetype(44100 * 2));
        // The middle, away from the filter's start: a sine of peak 0.5 has an RMS of 0.354.
        const std::vector<int32_t> middle(flac.samples.begin() + 20000, flac.samples.end() - 20000);
        // The tolerance is about 0.12 dB, so a missing or doubled 6 dB step cannot pass.
        QVERIFY2(std::abs(Rms(middle) - 0.5 / std::sqrt(2.0)) < 0.005,
                 qPrintable(QString::number(Rms(middle))));
    }
};

QTEST_MAIN(TestOtherStreams)
#include "tst_other_streams.moc"
