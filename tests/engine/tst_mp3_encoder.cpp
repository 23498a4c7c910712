// WAV to MP3 through the threaded pipeline and lame_enc.so: what an independent decoder (libmpg123)
// hears, what the frame headers and the Info header say, and every failure of the encoder stage.
#include "engine/pipeline/pipeline.h"
#include "engine/program_folder.h"
#include "platform/lame_enc/lame_enc_interface.h"
#include "tests/support/mp3_inspection.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <sndfile.h>
#include <thread>

using namespace fixture;
using namespace mp3inspect;

namespace {

// Converts generated 440 Hz tone WAVs to MP3 and judges the result from the bytes on disk, the
// decoded sound and the errors the observer collected. Tests that need a plain run go through
// convert, which writes the source, builds the task and runs it; the cancel and disk-full tests
// build their own runs because they must step in while data flows. The program folder decides
// which lame_enc.so gets loaded. It is shared by the whole process, so a test that changes it
// relies on cleanup to put it back before the next row.
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.5;
constexpr double kChannelPhaseStep = 0.7; // WriteToneWav shifts each channel's phase by this

// The bit rate is an index into BitrateTable, not a number of kbit/s: the default 11 selects 128.
// Channel mode 0 leaves the choice to the encoder stage, which the first test expects to become
// joint stereo for two channels and mono for one.
OutputSettings Mp3Settings(int bitrateIndex = 11, int channelMode = 0) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Mp3;
    settings.mp3BitrateIndex = bitrateIndex;
    settings.mp3ChannelMode = channelMode;
    return settings;
}

} // namespace

class TestMp3Encoder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A file name of the current test row.
    QString rowPath(const QString& suffix) const { return RowPath(m_dir.path(), suffix); }

    // A WAV tone converted to MP3 through the pipeline; the task keeps the source's rate and channels.
    TaskResult convert(const QString& source, const QString& output, int rate, int channels, int64_t frames,
                       const OutputSettings& settings) {
        // The source has to be on disk before MakeWavTask runs, since that call is handed just the
        // path and no rate or channel count. A failure here returns an empty TaskResult, so
        // callers check result.observer before they look into it.
        if (!WriteToneWav(source, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, kToneHz,
                          kToneLevel))
            return {};
        const CConversionTask task = MakeWavTask(source, output, settings);
        // Guards the premise of the tests: if the task resampled or remixed, the expected lengths,
        // phases and frame headers would no longer follow from the arguments. With this check, any
        // change of rate found in the MP3 comes from the encoder library and not from the task.
        if (task.needsResampling != 0 || task.outputSampleRate != rate || task.outputChannels != channels)
            return {};
        return RunTask(task, settings);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Qt Test calls this after each data row, also when a check has ended the row early. Without
    // it, a row that pointed the program folder at a broken or reduced library would make the
    // following rows load that one too.
    void cleanup() { SetProgramFolder(QString()); }

    void encodesWhatDecodesBack_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitrateIndex");
        QTest::addColumn<int>("channelMode"); // the settings' mp3ChannelMode
        QTest::addColumn<int>("frameMode");   // what the frame headers must say
        // The MPEG version follows from the sample rate: 32000, 44100 and 48000 Hz are MPEG-1,
        // 22050 and 24000 Hz are MPEG-2, and 8000 Hz exists only in MPEG-2.5, written here as 25.
        QTest::addColumn<int>("version");

        // The last three numbers differ in meaning: setting 0 (automatic) must give header mode 1,
        // joint stereo, in a version 1 stream. The header modes are 0 stereo, 1 joint stereo, 2
        // dual channel and 3 mono, so they do not match the numbering of the settings.
        QTest::newRow("44100 stereo 128 automatic") << 44100 << 2 << 11 << 0 << 1 << 1;
        QTest::newRow("48000 stereo 192 stereo") << 48000 << 2 << 13 << 2 << 0 << 1;
        QTest::newRow("32000 stereo 96 dual channel") << 32000 << 2 << 9 << 4 << 2 << 1;
        QTest::newRow("24000 stereo 64 joint stereo") << 24000 << 2 << 7 << 3 << 1 << 2;
        QTest::newRow("22050 mono 64") << 22050 << 1 << 7 << 0 << 3 << 2;
        QTest::newRow("8000 mono 32") << 8000 << 1 << 3 << 0 << 3 << 25;
    }
    void encodesWhatDecodesBack() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bitrateIndex);
        QFETCH(int, channelMode);
        QFETCH(int, frameMode);
        QFETCH(int, version);

        const QString source = rowPath(QStringLiteral(".wav"));
        const QString output = rowPath(QStringLiteral(".mp3"));
        // Two and a half seconds, ending in a partial chunk.
        const int64_t frames = rate * 5 / 2 + 77;
        const TaskResult result =
            convert(source, output, rate, channels, frames, Mp3Settings(bitrateIndex, channelMode));
        QVERIFY(result.observer);
        QCOMPARE(result.result, 1);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        // Boxes are kept apart from error lines; the failure tests below expect one when the
        // library cannot be loaded and none when writing the stream fails.
        QVERIFY(result.observer->errorBoxes().isEmpty());
        const auto progress = result.observer->progress();
        QVERIFY(!progress.empty() && progress.back().final);
        QCOMPARE(progress.back().file, 100.0f);

        // Every frame as the record asked: constant bit rate, mode, no CRC, copy and original bits
        // clear, and no bit reservoir.
        const Mp3Layout layout = ReadLayout(output);
        VerifyHeaderFrame(layout);
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!layout.audioFrames.empty());
        for (const FrameHeader& frame : layout.audioFrames) {
            QCOMPARE(frame.bitrate, int(BitrateTable[size_t(bitrateIndex)]));
            QCOMPARE(frame.sampleRate, rate);
            QCOMPARE(frame.version, version);
            QCOMPARE(frame.mode, frameMode);
            QVERIFY(!frame.crc && !frame.copyright && !frame.original && !frame.privateBit);
            QCOMPARE(frame.emphasis, 0);
            // Zero means that a frame's audio data starts in the frame itself. A stream using the
            // bit reservoir would point back into earlier frames.
            QCOMPARE(frame.mainDataBegin, 0);
        }

        const Decoded decoded = DecodeMp3File(output);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.rate, long(rate));
        QCOMPARE(decoded.channels, channels);
        // The header's delay and padding let the decoder give back exactly the source's length.
        QCOMPARE(decoded.frames(), size_t(frames));
        for (int c = 0; c < channels; ++c) {
            // The tone at its level, in time, each channel in its place, and little else.
            const ToneFit tone = FitTone(decoded, c, kToneHz);
            // libmp3lame at quality 9 loses up to about half a decibel on a pure tone.
            const double db = 20.0 * std::log10(tone.amplitude / kToneLevel);
            // Within 1 dB of 0.5 means an amplitude between about 0.446 and 0.561.
            QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
            // Channel 0 must sit at phase 0 and channel 1 at 0.7, so swapped channels fail on
            // both. The limit also catches a shift in time: at 44100 Hz one sample of a 440 Hz
            // tone is about 0.063 radians, so an offset of two samples is already too much.
            QVERIFY2(PhaseDistance(tone.phase, c * kChannelPhaseStep) < 0.1,
                     qPrintable(QString::number(tone.phase)));
            // What remains after the fitted tone is taken out, be it noise, distortion or gaps,
            // may reach an RMS of 0.025.
            QVERIFY2(tone.residualRms < 0.05 * kToneLevel, qPrintable(QString::number(tone.residualRms)));
        }
    }

    void headerFrameIsWrittenByEitherEntryPoint_data() {
        QTest::addColumn<QString>("folder"); // empty: the program folder
        QTest::addColumn<int>("frames");
        const QString withoutInfoTag = QStringLiteral(LAME_WITHOUT_INFO_TAG_FOLDER);
        // 2304 samples per chunk at 44100 Hz stereo: 9216 frames end in an empty chunk.
        QTest::newRow("beWriteInfoTag, whole chunks") << QString() << 9216;
        // A single frame is far shorter than an MPEG frame, so nearly all that gets encoded is
        // padding, which the header must account for to give back a length of 1.
        QTest::newRow("beWriteInfoTag, one frame") << QString() << 1;
        QTest::newRow("beWriteInfoTag, empty source") << QString() << 0;
        QTest::newRow("beWriteVBRHeader, whole chunks") << withoutInfoTag << 9216;
        // In stereo a chunk of 2304 samples is 1152 frames. 9216 frames make exactly 8 chunks,
        // while 9217 leave one frame over for a ninth.
        QTest::newRow("beWriteVBRHeader, partial chunk") << withoutInfoTag << 9217;
    }
    void headerFrameIsWrittenByEitherEntryPoint() {
        QFETCH(QString, folder);
        QFETCH(int, frames);
        // Must come before convert, because the run loads the library from this folder.
        SetProgramFolder(folder);
        const QString output = rowPath(QStringLiteral(".mp3"));
        const TaskResult result =
            convert(rowPath(QStringLiteral(".wav")), output, 44100, 2, frames, Mp3Settings());
        QVERIFY(result.observer);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        VerifyHeaderFrame(ReadLayout(output));
        const Decoded decoded = DecodeMp3File(output);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        // The exact length shows that the header's delay and padding were filled in by whichever
        // entry point was used. For the empty source it means a file that opens without error and
        // decodes to nothing.
        QCOMPARE(decoded.frames(), size_t(frames));
    }

    // Drives ConvertTask on its own thread instead of using RunTask, so that the test can pause,
    // watch and cancel the run while it is under way.
    void cancelDuringEncodingLeavesAPlayableFile() {
        const QString source = path(QStringLiteral("cancel.wav"));
        const QString output = path(QStringLiteral("cancel.mp3"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 30, kToneHz,
                             kToneLevel));
        const OutputSettings settings = Mp3Settings();
        auto run = std::make_shared<TaskRun>();
        run->task = MakeWavTask(source, output, settings);
        auto observer = std::make_shared<HeadlessObserver>();
        run->control = MakeBatch({}, settings, observer)->control;
        run->control->running = true;
        run->control->paused = true; // until the decoder has filled the buffer
        // The flags and buffers are set up before the worker starts, so the decoder begins on
        // empty buffers with the pause already in force.
        run->control->buffers->reset();

        std::thread worker([run] { ConvertTask(run); });
        // Little free space shows that the decoder has run ahead, so the cancel will meet a
        // pipeline that still holds decoded audio. The timeout keeps a stalled decoder from
        // hanging the test.
        QTRY_VERIFY_WITH_TIMEOUT(run->decodedBuffer().FreeSpace() < 2 * 4096, 10000);
        run->control->paused = false;
        // Cancel as soon as three seconds are encoded, long before the end of the thirty.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The counter covers the samples of both channels, so three seconds are 44100 * 2 * 3 =
        // 264600. The deadline ends the wait if the encoder makes no progress.
        while (run->control->samplesDoneFile.load() < 44100u * 2 * 3 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run->control->cancelled = true;
        run->control->stop();
        worker.join();
        // Joining the worker is not enough, as the encoder runs on a thread of its own. It has to
        // finish before the file and the final counter are read, or both could still change.
        auto encoder = run->control->encoderThread.take();
        QVERIFY(encoder && encoder->waitFor(std::chrono::seconds(10)));

        QVERIFY(observer->errors().isEmpty());
        const auto progress = observer->progress();
        QVERIFY(!progress.empty() && progress.back().final);
        VerifyHeaderFrame(ReadLayout(output));
        // Every sample encoded before the cancel is in the file, and nothing more.
        const Decoded decoded = DecodeMp3File(output);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        // Compares samples and not frames, because samplesDoneFile counts each channel's samples
        // separately.
        QCOMPARE(uint64_t(decoded.samples.size()), run->control->samplesDoneFile.load());
        // Shows that the cancel really cut the run short; a complete conversion would give 1323000
        // frames.
        QVERIFY(decoded.frames() < size_t(44100 * 30));
    }

    void libraryLoadFailuresShowTheirBox_data() {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");
        const QString loading = QStringLiteral("Error loading lame_enc.dll");
        const QString loadingBox = QStringLiteral("Error Loading Lame_enc.dll");
        QTest::newRow("no library in the program folder")
            << QStringLiteral("missing") << loading << loadingBox;
        QTest::newRow("a file that is no library") << QStringLiteral("garbage") << loading << loadingBox;
        QTest::newRow("a library without beDeinitStream")
            << QStringLiteral("partial") << QStringLiteral("Unable to get LAME interfaces")
            << QStringLiteral("Unable to Get LAME Interfaces");
    }
    // The line and the box are given separately because their wording differs in capitals. For the
    // missing case the folder is created but left empty, so the search finds no lame_enc.so there.
    void libraryLoadFailuresShowTheirBox() {
        QFETCH(QString, case_);
        QFETCH(QString, line);
        QFETCH(QString, box);
        QString folder = path(case_);
        QVERIFY(QDir().mkpath(folder));
        // The fake library is closed at the end of this block, which puts its bytes on disk before
        // the run tries to load it.
        if (case_ == QStringLiteral("garbage")) {
            QFile fake(folder + QStringLiteral("/lame_enc.so"));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("not an ELF file");
        }
        if (case_ == QStringLiteral("partial"))
            folder = QStringLiteral(LAME_WITHOUT_DEINIT_FOLDER);
        SetProgramFolder(folder);

        const QString output = rowPath(QStringLiteral(".mp3"));
        const TaskResult result =
            convert(rowPath(QStringLiteral(".wav")), output, 44100, 2, 20000, Mp3Settings());
        QVERIFY(result.observer);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{line});
        QCOMPARE(result.observer->errorBoxes(), QStringList{box});
        // A library that cannot be used must stop the run before the destination is created,
        // leaving no empty MP3 behind.
        QVERIFY(!QFile::exists(output));
    }

    void streamFailuresReportTheirText_data() {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("error");
        // %DST% stands for the output path, which depends on the current row and so is filled in
        // by the test itself.
        QTest::newRow("destination appeared meanwhile")
            << QStringLiteral("existing") << QStringLiteral("Error creating file %DST%");
        QTest::newRow("disk full") << QStringLiteral("full") << QStringLiteral("Output file write error");
    }
    void streamFailuresReportTheirText() {
        QFETCH(QString, case_);
        QFETCH(QString, error);
        const QString source = rowPath(QStringLiteral(".wav"));
        const QString output = rowPath(QStringLiteral(".mp3"));
        const QByteArray precious("precious");
        if (case_ == QStringLiteral("existing")) {
            QFile existing(output);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write(precious);
        }

        const OutputSettings settings = Mp3Settings();
        TaskResult result;
        if (case_ == QStringLiteral("full")) {
            // The source is written before the limit applies, as its roughly 1.7 MB would exceed
            // it. Ten seconds at 128 kbit/s come to about 160000 bytes of MP3, so the output is
            // sure to hit 50000.
            QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 10));
            const CConversionTask task = MakeWavTask(source, output, settings);
            // A file-size limit stands in for a full disk.
            result = RunTaskWithFileSizeLimit(task, settings, 50000);
        } else {
            result = convert(source, output, 44100, 2, 20000, settings);
        }
        QVERIFY(result.observer);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(),
                 QStringList{QString(error).replace(QStringLiteral("%DST%"), output)});
        QVERIFY(result.observer->errorBoxes().isEmpty());
        // The file that was already there must keep its content byte for byte; the run may neither
        // truncate nor replace it.
        if (case_ == QStringLiteral("existing"))
            QCOMPARE(FileBytes(output), precious);
        if (case_ == QStringLiteral("full")) {
            // Output is written right up to the limit. A frame at 128 kbit/s and 44100 Hz takes
            // about 418 bytes, so 50000 bytes hold roughly 119 frames, which is why the check
            // below can ask for more than 100.
            QCOMPARE(QFileInfo(output).size(), qint64(50000));
            // What was written is still MPEG audio.
            QVERIFY(ReadLayout(output).audioFrames.size() > 100);
        }
    }
    // Any rate from the options goes with any bit rate: where the MPEG version of the input rate has no
    // such bit rate, the library picks an output rate that carries it.
    void libraryChoosesARateThatCarriesTheBitRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bitrateIndex");
        QTest::addColumn<int>("bitrate");
        // MPEG-1 layer III starts at 32 kbit/s, so neither 8 nor 24 can be carried at 44100 or
        // 48000 Hz; the lower rates of MPEG-2 and 2.5 offer both.
        QTest::newRow("8 kbit/s at 44100 Hz") << 44100 << 0 << 8;
        QTest::newRow("24 kbit/s at 48000 Hz") << 48000 << 2 << 24;
    }
    void libraryChoosesARateThatCarriesTheBitRate() {
        QFETCH(int, rate);
        QFETCH(int, bitrateIndex);
        QFETCH(int, bitrate);
        const QString output = rowPath(QStringLiteral(".mp3"));
        const TaskResult result =
            convert(rowPath(QStringLiteral(".wav")), output, rate, 2, rate * 2, Mp3Settings(bitrateIndex));
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));
        const auto layout = ReadLayout(output);
        // Two seconds give enough frames at any rate the library may pick: even at 8000 Hz, 16000
        // samples in frames of 576 make about 27.
        QVERIFY(layout.audioFrames.size() > 10);
        for (const auto& frame : layout.audioFrames) {
            QCOMPARE(frame.bitrate, bitrate);
            // The requested bit rate is kept and the sample rate gives way. The test asks only for
            // a lower rate, leaving the exact choice to the library.
            QVERIFY(frame.sampleRate < rate);
        }
    }
};

QTEST_GUILESS_MAIN(TestMp3Encoder)
#include "tst_mp3_encoder.moc"
