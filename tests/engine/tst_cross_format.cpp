// Conversions between the lossy formats, through the whole pipeline: MP3 to Ogg Vorbis and back, with
// and without a rate change, and the tags that travel with them.
#include "engine/formats/mp3/mpg123_library.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>

using namespace fixture;

namespace {

// One value goes into both the MP3 and the Ogg fields, so a caller passes a rate index or channel
// count without knowing which format will read it. The defaults of 0 pair, in the rows below, with
// an output at the source's own rate.
OutputSettings SettingsFor(int format, int rateIndex = 0, int channels = 0) {
    OutputSettings settings;
    settings.outputFormat = format;
    settings.mp3RateIndex = settings.oggRateIndex = rateIndex;
    settings.mp3ChannelMode = settings.oggChannels = channels;
    return settings;
}

// Goes through a wide string so that Cyrillic and Japanese text compares without loss.
QString Tag(const TagLib::String& text) {
    return QString::fromStdWString(text.toWString());
}

} // namespace

// Each test writes a tone WAV and sends it through convert(), whose returned path becomes the
// source of the next conversion or is opened for checking. All files share one temporary
// directory, so their names must differ between tests and rows.
class TestCrossFormat : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Mpg123Library m_mpg123; // the process-wide owner the MP3 decoder borrows its handle from

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Converts and checks the run ended well; returns the destination.
    QString convert(const QString& source, const QString& destination, const OutputSettings& settings,
                    const std::function<void(CConversionTask&)>& adjust = {}) {
        CConversionTask task = MakeTask(source, destination, settings);
        // An empty std::function must not be called, as it would throw. The adjustment comes
        // before RunTask so that the run sees the changed fields.
        if (adjust)
            adjust(task);
        const TaskResult result = RunTask(task, settings);
        // The caller gets only an empty path on failure, so the observer's messages are printed
        // here.
        if (!result.running || result.result != 1)
            qWarning("%s", qPrintable(result.observer->errors().join(u'\n')));
        return result.running && result.result == 1 ? destination : QString();
    }

private slots:
    // If this fails, Qt Test runs none of the tests, which need the MP3 library.
    void initTestCase() { QVERIFY(m_mpg123.isReady()); }

    // rateIndex applies to the second conversion only; the intermediate file is made with index 0.
    void lossyToLossy_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("first");  // format of the intermediate file
        QTest::addColumn<int>("second"); // format of the final file
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("outRate");
        QTest::newRow("mp3 -> ogg, 44100 stereo")
            << 44100 << 2 << int(AudioFormat::Mp3) << int(AudioFormat::Ogg) << 0 << 44100;
        QTest::newRow("ogg -> mp3, 44100 stereo")
            << 44100 << 2 << int(AudioFormat::Ogg) << int(AudioFormat::Mp3) << 0 << 44100;
        QTest::newRow("mp3 -> ogg, 22050 mono")
            << 22050 << 1 << int(AudioFormat::Mp3) << int(AudioFormat::Ogg) << 0 << 22050;
        QTest::newRow("ogg -> mp3, 22050 mono")
            << 22050 << 1 << int(AudioFormat::Ogg) << int(AudioFormat::Mp3) << 0 << 22050;
        // Three seconds are 144000 frames at 48000 Hz and should come out as about 132300 at 44100
        // Hz.
        QTest::newRow("mp3 48000 -> ogg 44100")
            << 48000 << 2 << int(AudioFormat::Mp3) << int(AudioFormat::Ogg) << 8 << 44100;
        QTest::newRow("ogg 48000 -> mp3 32000")
            << 48000 << 2 << int(AudioFormat::Ogg) << int(AudioFormat::Mp3) << 7 << 32000;
    }
    void lossyToLossy() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, rateIndex);
        QFETCH(int, outRate);

        // Makes a file name for each row: "mp3 -> ogg, 44100 stereo" becomes
        // "mp3-_ogg,44100stereo".
        const QString name = QString::fromLatin1(QTest::currentDataTag()).remove(u' ').replace(u'>', u'_');
        const QString wav = path(name + QStringLiteral(".wav"));
        const double seconds = 3.0;
        QVERIFY(WriteToneWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(rate * seconds),
                             1000, 0.5));
        const QString middle =
            convert(wav, path(name + u'.' + AudioFormat::OutputExtension(first)), SettingsFor(first));
        QVERIFY(!middle.isEmpty());
        // The ".final." part keeps this output apart from the intermediate file even if a row used
        // one format twice.
        const QString last =
            convert(middle, path(name + QStringLiteral(".final.") + AudioFormat::OutputExtension(second)),
                    SettingsFor(second, rateIndex));
        QVERIFY(!last.isEmpty());

        WavContent out;
        QVERIFY(ReadWav(last, out)); // libsndfile decodes MP3 and Ogg Vorbis independently of our stages
        QCOMPARE(out.sampleRate, outRate);
        // A mismatch ends the test here, so the divisions and the channel loop below work with a
        // confirmed count.
        QCOMPARE(out.channels, channels);
        // MP3 adds up to about two frames of delay and padding; Vorbis keeps the length exactly.
        const double length = double(out.samples.size() / size_t(channels)) / outRate;
        // At 44100 Hz the bound is 2646 frames, a little over two MP3 frames of 1152 samples.
        QVERIFY2(std::abs(length - seconds) < 0.06, qPrintable(QString::number(length)));
        for (int c = 0; c < channels; ++c) {
            // Catches audio labelled with the wrong rate: 48000 Hz samples marked as 44100 would
            // measure about 919 Hz.
            QVERIFY(std::abs(analysis::ToneFrequency(out.samples, channels, c, outRate) - 1000) < 2);
            const double level = analysis::RmsLevel(out.samples, channels, c);
            // A sine of peak 0.5 has an RMS of about 0.354, so levels from about 0.304 to 0.404
            // pass.
            QVERIFY2(std::abs(level - 0.5 / std::sqrt(2.0)) < 0.05, qPrintable(QString::number(level)));
        }
    }

    // The task's tag texts reach the output: an Ogg source's texts become ID3v1 and ID3v2 in an MP3,
    // an MP3 source's become Vorbis comments, and a WAV source gives an MP3 without tags.
    void tagsTravelWithTheAudio() {
        const QString wav = path(QStringLiteral("tags.wav"));
        QVERIFY(WriteToneWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        auto withTags = [](TagType kinds) {
            // The kind is captured by value because the returned lambda outlives this call.
            return [kinds](CConversionTask& task) {
                task.sourceTagTypes = kinds;
                task.artist = QStringLiteral("Кино");
                task.title = QStringLiteral("夜明け");
                task.album = QStringLiteral("Album");
                task.track = QStringLiteral("7/12");
                task.year = QStringLiteral("1988");
            };
        };

        // No adjustment is passed, so the task carries none of the texts above.
        const QString plain = convert(wav, path(QStringLiteral("plain.mp3")), SettingsFor(AudioFormat::Mp3));
        QVERIFY(!plain.isEmpty());
        {
            TagLib::MPEG::File file(QFile::encodeName(plain).constData());
            QVERIFY(file.isValid());
            QVERIFY(!file.hasID3v1Tag() && !file.hasID3v2Tag() && !file.hasAPETag());
        }

        const QString ogg = convert(wav, path(QStringLiteral("tags.ogg")), SettingsFor(AudioFormat::Ogg),
                                    withTags(TagKind::Id3v2));
        QVERIFY(!ogg.isEmpty());
        {
            // The block closes this file before it serves as the next source.
            TagLib::Ogg::Vorbis::File file(QFile::encodeName(ogg).constData());
            QVERIFY(file.isValid());
            QCOMPARE(Tag(file.tag()->artist()), QStringLiteral("Кино"));
            QCOMPARE(Tag(file.tag()->title()), QStringLiteral("夜明け"));
            // The task's "7/12" is split into two Vorbis fields.
            QCOMPARE(Tag(file.tag()->fieldListMap()["TRACKNUMBER"].front()), QStringLiteral("7"));
            QCOMPARE(Tag(file.tag()->fieldListMap()["TRACKTOTAL"].front()), QStringLiteral("12"));
        }

        // The texts are set on the task again, so this checks how they are written, not how they
        // are read from the Ogg.
        const QString mp3 = convert(ogg, path(QStringLiteral("tags.mp3")), SettingsFor(AudioFormat::Mp3),
                                    withTags(TagKind::VorbisComment));
        QVERIFY(!mp3.isEmpty());
        TagLib::MPEG::File file(QFile::encodeName(mp3).constData());
        QVERIFY(file.isValid() && file.hasID3v1Tag() && file.hasID3v2Tag() && !file.hasAPETag());
        QCOMPARE(Tag(file.ID3v2Tag()->title()), QStringLiteral("夜明け"));
        // ID3v1 holds the track as a bare number, so the total of 12 has no place in it.
        QCOMPARE(file.ID3v1Tag()->track(), 7u);
        QCOMPARE(file.ID3v1Tag()->year(), 1988u);
        // The audio is still all there behind the tags.
        WavContent out;
        QVERIFY(ReadWav(mp3, out));
        // One second of stereo is 88200 interleaved values; this is a lower bound because MP3
        // padding can add more.
        QVERIFY(out.samples.size() >= size_t(2 * 44100));
    }
};

QTEST_GUILESS_MAIN(TestCrossFormat)
#include "tst_cross_format.moc"
