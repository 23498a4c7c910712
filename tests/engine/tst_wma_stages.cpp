// WMA through the whole pipeline, with the real component created through the component registry.
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

namespace {

// The profile index matters for WMA output; calls that ask for WAV leave it at its default.
OutputSettings SettingsFor(int format, int profile = 47) {
    OutputSettings settings;
    settings.outputFormat = format;
    settings.wmaProfileIndex = profile;
    return settings;
}

} // namespace

// One set of WMA components, started in initTestCase, serves all the slots. Sources are written as
// WAV, encoded by RunTask, and decoded back to WAV by a second task so that ReadWav can examine
// them. WMA is lossy, so the checks look at duration, pitch and level, not at equal samples. Slots
// run in the order they are declared, which matters for the last one, as it takes the components
// away.
class TestWmaStages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the component registry of this test, never the user's
    // Members are destroyed in reverse order, so the components go before the folder that holds
    // their registry.
    std::unique_ptr<WmaComponents> m_components;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Needs m_components to be set and the source to exist already, so a task for a WMA file made
    // by an earlier step can only be built after that step has run.
    CConversionTask wmaTask(const QString& source, const QString& destination,
                            const OutputSettings& settings) const {
        return MakeWmaTask(m_components->reader(), source, destination, settings);
    }

private slots:
    void initTestCase() {
        QString error;
        // A null result means the start failed, with the reason in error. Failing here skips every
        // other slot, so they use m_components without testing it.
        m_components = StartWmaComponents(m_config.path(), BuiltWmaComponent(), error);
        QVERIFY2(m_components, qPrintable(error));
    }

    void roundTrips_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("profile");
        QTest::newRow("44100 stereo, profile 47") << 44100 << 2 << 47;
        QTest::newRow("22050 mono, profile 22") << 22050 << 1 << 22;
        QTest::newRow("48000 stereo, profile 48") << 48000 << 2 << 48;
    }
    // WAV -> WMA -> WAV and WMA -> WMA: the component encodes to the profile's format; the pipeline
    // never resamples for a WMA output.
    void roundTrips() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, profile);
        const QString name = QStringLiteral("rt%1x%2").arg(rate).arg(channels);
        const QString wav = path(name + QStringLiteral(".wav"));
        // rate * 3 frames make three seconds at any rate, which is the length checked at the end.
        QVERIFY(WriteToneWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate * 3, 1000, 0.5));

        const OutputSettings toWma = SettingsFor(AudioFormat::Wma, profile);
        const CConversionTask encode = MakeWavTask(wav, path(name + QStringLiteral(".wma")), toWma);
        QCOMPARE(encode.needsResampling, 0);
        TaskResult result = RunTask(encode, toWma);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        // WMA -> WMA uses the reading and the writing instance at the same time.
        const CConversionTask again =
            wmaTask(encode.destinationPath, path(name + QStringLiteral(".2.wma")), toWma);
        // A positive rate shows that the reader could open and describe the file the first run has
        // just written.
        QVERIFY(again.sourceSampleRate > 0);
        result = RunTask(again, toWma);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        OutputSettings toWav = SettingsFor(AudioFormat::Wav);
        const CConversionTask decode =
            wmaTask(again.destinationPath, path(name + QStringLiteral(".out.wav")), toWav);
        result = RunTask(decode, toWav);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        WavContent out;
        QVERIFY(ReadWav(decode.destinationPath, out));
        // Taken from the file and not compared with the source, since the profile decides the
        // format of the WMA and the decoded WAV follows it.
        const int outChannels = out.channels;
        QVERIFY(out.sampleRate > 0);
        // The samples are interleaved, so dividing by the channels gives frames, and dividing by
        // the rate gives seconds. The check above keeps the rate from being zero.
        const double seconds = double(out.samples.size() / size_t(outChannels)) / out.sampleRate;
        // Lossy encoding works in blocks and may pad the ends, and this audio has been through it
        // twice, so a quarter of a second is allowed.
        QVERIFY2(std::abs(seconds - 3.0) < 0.25, qPrintable(QString::number(seconds)));
        // The pitch survives lossy coding where sample values do not. A wrong rate or channel
        // count would move it far more than 3 Hz: mono read as stereo, for instance, doubles it.
        QVERIFY(std::abs(analysis::ToneFrequency(out.samples, outChannels, 0, out.sampleRate) - 1000) < 3);
    }

    // One second of 192 kHz six-channel audio is more than the ring holds: the encoder takes smaller
    // chunks instead of waiting for a chunk that can never come.
    void chunksLargerThanTheRingStillConvert() {
        const QString wav = path(QStringLiteral("wide.wav"));
        // One second is 192000 * 6 = 1,152,000 samples. Two seconds are written, so a full chunk
        // of that size would be asked for more than once.
        QVERIFY(WriteToneWav(wav, 192000, 6, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 192000 * 2, 1000, 0.5));
        const OutputSettings toWma = SettingsFor(AudioFormat::Wma, 47);
        const CConversionTask encode = MakeWavTask(wav, path(QStringLiteral("wide.wma")), toWma);
        QCOMPARE(encode.needsResampling, 0);
        const TaskResult result = RunTask(encode, toWma);
        QVERIFY2(result.running, qPrintable(result.observer->errors().join(u'\n')));

        const OutputSettings toWav = SettingsFor(AudioFormat::Wav);
        const CConversionTask decode =
            wmaTask(encode.destinationPath, path(QStringLiteral("wide.out.wav")), toWav);
        QVERIFY(RunTask(decode, toWav).running);
        WavContent out;
        QVERIFY(ReadWav(decode.destinationPath, out));
        const double seconds = double(out.samples.size() / size_t(out.channels)) / out.sampleRate;
        QVERIFY2(std::abs(seconds - 2.0) < 0.25, qPrintable(QString::number(seconds)));
    }

    // A full negative square wave: -32768 goes in as -2147483648 and comes back strongly negative.
    void fullScaleNegativeSurvives() {
        const QString wav = path(QStringLiteral("square.wav"));
        // The value changes every 50 frames: 0.5 for frames 0 to 49, -1.0 for 50 to 99, and so on.
        // Only the negative half reaches full scale, so a low minimum in the output can come from
        // nothing else.
        QVERIFY(WriteWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 2,
                         [](int64_t f, int) { return (f / 50) % 2 ? -1.0 : 0.5; }));
        const OutputSettings toWma = SettingsFor(AudioFormat::Wma, 55);
        const CConversionTask encode = MakeWavTask(wav, path(QStringLiteral("square.wma")), toWma);
        QVERIFY(RunTask(encode, toWma).running);
        const OutputSettings toWav = SettingsFor(AudioFormat::Wav);
        const CConversionTask decode =
            wmaTask(encode.destinationPath, path(QStringLiteral("square.out.wav")), toWav);
        QVERIFY(RunTask(decode, toWav).running);
        WavContent out;
        QVERIFY(ReadWav(decode.destinationPath, out));
        const int32_t lowest = *std::min_element(out.samples.begin(), out.samples.end());
        // About 88 % of negative full scale, which leaves room for coding loss. Had -2147483648
        // been wrapped or lost its sign on the way, no sample would come near this.
        QVERIFY2(lowest < -1900000000, qPrintable(QString::number(lowest)));
    }

    void badSourcesFailCleanly_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedError"); // %1: the source
        QTest::newRow("not a WMA file")
            << QByteArray(5000, 'x') << QStringLiteral("An error occurred while decoding %1");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("File Error: The file is empty");
    }
    void badSourcesFailCleanly() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedError);
        // Uses the first letter of the row's tag, giving badn.wma and bade.wma. A new row must
        // start with a different letter or it would share these files.
        const QString source = path(QStringLiteral("bad%1.wma").arg(QTest::currentDataTag()[0]));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Filled in by hand because wmaTask asks the reader to describe the source, which it
        // cannot do for these files. The rate and channel count are ordinary values, so the error
        // comes from the content and not from the description.
        CConversionTask task;
        task.sourcePath = source;
        task.destinationPath = path(QStringLiteral("bad%1.wav").arg(QTest::currentDataTag()[0]));
        task.sourceFormat = AudioFormat::Wma;
        task.sourceSampleRate = 44100;
        task.sourceChannels = 2;
        const OutputSettings toWav = SettingsFor(AudioFormat::Wav);
        DeriveTaskOutput(task, toWav, 44100);
        const TaskResult result = RunTask(task, toWav);
        QVERIFY(!result.running);
        // Only one of the two texts has a place for the path. Calling arg() on the other would
        // make Qt print a warning about a missing marker.
        QCOMPARE(result.observer->errors(),
                 QStringList{expectedError.contains(u'%')
                                 ? expectedError.arg(QDir::toNativeSeparators(source))
                                 : expectedError});
        // The reading instance is free again for the next task.
        int16_t open = wmafile::kTrue;
        // The call returns a status and writes its answer to open. That was preset to true, so an
        // answer left unwritten would fail the next check too.
        QCOMPARE(m_components->reader()->IsOpen(&open), wmafile::kOk);
        QCOMPARE(open, wmafile::kFalse);
    }

    void existingOutputIsNeverReplaced() {
        const QString wav = path(QStringLiteral("keep.wav"));
        QVERIFY(WriteToneWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        const QString output = path(QStringLiteral("keep.wma"));
        QFile existing(output);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
        existing.close();
        const OutputSettings toWma = SettingsFor(AudioFormat::Wma);
        const TaskResult result = RunTask(MakeWavTask(wav, output, toWma), toWma);
        QVERIFY(!result.running);
        // A refused WMA destination is reported with the general encoding error, unlike the WAV
        // encoder, which says that it could not open the file.
        QCOMPARE(
            result.observer->errors(),
            QStringList{
                QStringLiteral("An error occurred while encoding %1").arg(QDir::toNativeSeparators(output))});
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("precious"));
    }

    void withoutComponentsTheStagesFail() {
        const QString wav = path(QStringLiteral("nocomp.wav"));
        QVERIFY(WriteToneWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410));
        // Destroys the components that the other slots rely on, so this slot has to stay last. The
        // source is a WAV, and its task is built without the WMA reader.
        m_components.reset();
        const OutputSettings toWma = SettingsFor(AudioFormat::Wma);
        const TaskResult result = RunTask(MakeWavTask(wav, path(QStringLiteral("nocomp.wma")), toWma), toWma);
        QVERIFY(!result.running);
        // Checked first because first() must not be called on an empty list.
        QCOMPARE(result.observer->errors().size(), 1);
        QVERIFY(
            result.observer->errors().first().startsWith(QStringLiteral("An error occurred while encoding")));
        // Leaves the pointer non-null again, but does not go through StartWmaComponents as
        // initTestCase does, so tests that need working WMA belong above this one.
        m_components = std::make_unique<WmaComponents>();
    }
};

QTEST_GUILESS_MAIN(TestWmaStages)
#include "tst_wma_stages.moc"
