// Every entry of the format table, walked: a tone converts from WAV into the format and back within the
// codec's tolerance, the format's properties reader reads what its encoder wrote, and the file list
// finds the format by its extension and its file-type filter bit.
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "filelist/file_entries.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <sndfile.h>

using namespace fixture;

namespace {

// How far a format's decoded tone may stray from the source. Every format of the table needs one.
struct Tolerance {
    bool exact;          // lossless: every sample comes back
    double seconds;      // length: encoder delay and padding
    double hertz;        // the tone's frequency
    double level;        // the tone's RMS level
    int decodedRate = 0; // the rate the format always decodes to; 0: the source's
};
const std::map<int32_t, Tolerance> kTolerances = {
    {AudioFormat::Wav, {true, 0.0, 0.0, 0.0}},
    {AudioFormat::Mp3, {false, 0.06, 2.0, 0.05}},
    {AudioFormat::Wma, {false, 0.25, 3.0, 0.08}},
    {AudioFormat::Ogg, {false, 0.01, 2.0, 0.05}},
    {AudioFormat::Flac, {true, 0.0, 0.0, 0.0}},
    {AudioFormat::Opus, {false, 1.0 / 48000, 2.0, 0.05, 48000}},
    // The edit list of our AAC files trims the encoder delay and the padding to the sample.
    {AudioFormat::Aac, {false, 0.0, 2.0, 0.05}},
    {AudioFormat::Alac, {true, 0.0, 0.0, 0.0}},
};

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kSeconds = 2.0;
constexpr double kHertz = 1000.0;
constexpr double kLevel = 0.5;

OutputSettings SettingsFor(int32_t format) {
    OutputSettings settings;
    settings.outputFormat = format;
    return settings;
}

} // namespace

class TestFormatTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the component registry of this test, never the user's
    Mpg123Library m_mpg123;
    std::unique_ptr<WmaComponents> m_wma;
    QString m_source;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    CConversionTask taskFrom(const QString& source, int32_t format, const QString& destination,
                             const OutputSettings& settings) const {
        return format == AudioFormat::Wma ? MakeWmaTask(m_wma->reader(), source, destination, settings)
                                          : MakeTask(source, destination, settings);
    }

    // The output formats; the formats that only read are tested with their own sources.
    static void addFormatRows() {
        QTest::addColumn<int>("code");
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.writes())
                QTest::newRow(format.menuText) << int(format.code);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_mpg123.isReady());
        QString error;
        m_wma = StartWmaComponents(m_config.path(), BuiltWmaComponent(), error);
        QVERIFY2(m_wma, qPrintable(error));
        m_source = path(QStringLiteral("source.wav"));
        QVERIFY(WriteToneWav(m_source, kRate, kChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                             int64_t(kRate * kSeconds), kHertz, kLevel));
    }

    // Codes, extensions and filter bits name one format each, and the file list's lookups agree with
    // the table. A format without a filter bit only writes: its extension's sources are those of the
    // one format that has the extension and a bit (ALAC's ".m4a" files are AAC's).
    void entriesAreFoundByTheirKeys_data() { addFormatRows(); }
    void entriesAreFoundByTheirKeys() {
        QFETCH(int, code);
        const AudioFormatEntry* format = FindAudioFormat(code);
        QVERIFY(format);
        const QString extension = QString::fromLatin1(format->extension);
        QCOMPARE(AudioFormat::OutputExtension(code), extension);
        const AudioFormatEntry* reader = format;
        for (const AudioFormatEntry& other : AudioFormats()) {
            if (&other == format)
                continue;
            QVERIFY(other.code != format->code);
            QVERIFY((other.filterBit & format->filterBit) == 0);
            if (QString::fromLatin1(other.extension).compare(extension, Qt::CaseInsensitive) != 0)
                continue;
            // Two formats share an extension only when one of them reads it and the other does not.
            QVERIFY((format->filterBit == 0) != (other.filterBit == 0));
            if (other.filterBit != 0)
                reader = &other;
        }
        QCOMPARE(FormatOfExtension(QStringLiteral("song.") + extension), reader->code);
        QCOMPARE(FormatOfExtension(QStringLiteral("SONG.") + extension.toUpper()), reader->code);
        QCOMPARE(FilterExtensions(format->filterBit),
                 format->filterBit != 0 ? QStringList{extension.toUpper()} : QStringList{});
        // The defaults that Config.ini falls back to are values the keys accept.
        const OutputSettings defaults;
        for (const FormatSettingKey& key : format->settingKeys) {
            QVERIFY2(defaults.*key.field >= key.lowest && defaults.*key.field <= key.highest, key.key);
            QCOMPARE(QString::fromLatin1(key.section), QString::fromLatin1(format->menuText).toUpper());
        }
        QVERIFY(format->summary(defaults).startsWith(QLatin1String(format->menuText)));
    }

    // WAV -> format -> WAV through the whole pipeline, and the format's reader on the middle file.
    void roundTrip_data() { addFormatRows(); }
    void roundTrip() {
        QFETCH(int, code);
        const AudioFormatEntry* format = FindAudioFormat(code);
        QVERIFY(format);
        const auto tolerance = kTolerances.find(code);
        QVERIFY2(tolerance != kTolerances.end(), "every format needs its tolerance here");

        const OutputSettings toFormat = SettingsFor(code);
        // Named by the format too: two formats may share an extension.
        const QString middle =
            path(QStringLiteral("middle.%1.%2")
                     .arg(QLatin1String(format->menuText), QLatin1String(format->extension)));
        TaskResult result = RunTask(MakeWavTask(m_source, middle, toFormat), toFormat);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        MediaProperties read;
        ReadingContexts contexts;
        format->readProperties(read, middle, contexts.forFormat(*format));
        QVERIFY(!read.unreadable);
        QCOMPARE(read.channels, uint32_t(kChannels));
        const int decodedRate = tolerance->second.decodedRate != 0 ? tolerance->second.decodedRate : kRate;
        QCOMPARE(read.sampleRate, uint32_t(decodedRate));
        QVERIFY2(std::abs(read.duration - kSeconds) <= tolerance->second.seconds + 0.01,
                 qPrintable(QString::number(read.duration)));

        const OutputSettings toWav = SettingsFor(AudioFormat::Wav);
        const QString back = path(QStringLiteral("back.%1.wav").arg(QLatin1String(format->menuText)));
        result = RunTask(taskFrom(middle, code, back, toWav), toWav);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        WavContent source;
        WavContent out;
        QVERIFY(ReadWav(m_source, source));
        QVERIFY(ReadWav(back, out));
        QCOMPARE(out.sampleRate, decodedRate);
        QCOMPARE(out.channels, kChannels);
        if (tolerance->second.exact) {
            QVERIFY(out.samples == source.samples);
            return;
        }
        const double seconds = double(out.samples.size() / size_t(kChannels)) / decodedRate;
        QVERIFY2(std::abs(seconds - kSeconds) <= tolerance->second.seconds,
                 qPrintable(QString::number(seconds)));
        for (int c = 0; c < kChannels; ++c) {
            const double hertz = analysis::ToneFrequency(out.samples, kChannels, c, decodedRate);
            QVERIFY2(std::abs(hertz - kHertz) <= tolerance->second.hertz, qPrintable(QString::number(hertz)));
            const double level = analysis::RmsLevel(out.samples, kChannels, c);
            QVERIFY2(std::abs(level - kLevel / std::sqrt(2.0)) <= tolerance->second.level,
                     qPrintable(QString::number(level)));
        }
    }
};

QTEST_GUILESS_MAIN(TestFormatTable)
#include "tst_format_table.moc"
