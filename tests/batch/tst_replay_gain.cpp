// Loudness measured while converting: the figures agree with ffmpeg's EBU R128 meter, and every output
// format that holds tags gets its track's and its album's gain in the form its players read.
#include "batch/batch_runner.h"
#include "batch/loudness_pass.h"
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "tests/support/headless_observer.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>

using namespace fixture;

namespace {

// ffmpeg's integrated loudness (LUFS) and true peak (dBFS) of a file, as its summary prints them.
struct Reference {
    // NAN stays when a figure cannot be read from the report. It fails each tolerance check, since
    // a comparison with NAN is false, so a missing figure cannot pass as 0 dB.
    double integrated = NAN;
    double truePeak = NAN;
};

// The report is written beside the measured file under its full name plus a suffix, so a second
// measurement of the same path overwrites the first and different files do not share one.
Reference MeasureWithFfmpeg(const QString& path) {
    // Through the shell for its report on standard error; the test's paths hold no quotes.
    const QString report = path + QStringLiteral(".ebur128.txt");
    // The null muxer throws the audio away. Only the text that the ebur128 filter logs matters,
    // and peak=true adds the true peak to its summary.
    RunTool(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("ffmpeg -hide_banner -nostats -i '%1' -af "
                                                  "ebur128=peak=true -f null - 2> '%2'")
                                       .arg(path, report)});
    QFile file(report);
    file.open(QIODevice::ReadOnly);
    const QString out = QString::fromUtf8(file.readAll());
    // The filter also logs running values labelled "I:" while it reads. Searching from the last
    // "Summary:" skips those and finds the figures for the whole file.
    const int summary = out.lastIndexOf(QStringLiteral("Summary:"));
    Reference reference;
    const auto value = [&](const QString& label) {
        // The label must be followed by a colon, white space and a number, so "I:   -20.0 LUFS"
        // gives -20.0. The match is case-sensitive: "Peak" passes over the heading "True peak:"
        // and takes the line under it. A peak of "-inf" does not match and leaves NAN.
        const QRegularExpression pattern(label + QStringLiteral(":\\s+(-?[0-9.]+)"));
        const QRegularExpressionMatch match = pattern.match(out, summary);
        return match.hasMatch() ? match.captured(1).toDouble() : NAN;
    };
    reference.integrated = value(QStringLiteral("I"));
    reference.truePeak = value(QStringLiteral("Peak"));
    return reference;
}

// Repeatable: the same noise every run. The two meters estimate the peaks between samples with
// different filters, and on a noise they can differ by up to 0.2 dB.
bool Sox(const QStringList& arguments) {
    return RunTool(QStringLiteral("sox"), QStringList{QStringLiteral("-R")} + arguments);
}

// The value of a gain or peak tag, by its ReplayGain name, however the format stores it.
QString GainTag(const QString& path, const QString& name) {
    // MP4 is read through its own item map, because the gain sits there in a free-form item whose
    // key is spelled out in full. An absent tag gives an empty string on both paths, and the tests
    // rely on that to tell "no tag" from a value.
    if (path.endsWith(QStringLiteral(".m4a"))) {
        TagLib::MP4::File file(QFile::encodeName(path).constData());
        // Item keys are case-sensitive and the name is looked up in lower case:
        // REPLAYGAIN_TRACK_GAIN becomes "----:com.apple.iTunes:replaygain_track_gain".
        const QString item = QStringLiteral("----:com.apple.iTunes:") + name.toLower();
        const TagLib::MP4::Item value = file.tag()->item(item.toStdString());
        return value.isValid() ? QString::fromStdString(value.toStringList().toString().to8Bit(true))
                               : QString();
    }
    TagLib::FileRef file(QFile::encodeName(path).constData());
    // The property map gives the tags of the other containers under common names, so one lookup
    // serves MP3, Ogg, FLAC and Opus.
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto found = properties.find(name.toStdString());
    return found == properties.end() ? QString()
                                     : QString::fromStdString(found->second.toString().to8Bit(true));
}

// Takes the text before the first space: "-3.21 dB" gives -3.21, and an Opus value with no unit,
// such as "-512", is used whole. Empty text gives 0, which looks like a real gain, so test that
// the tag exists before relying on the number.
double Number(const QString& text) {
    return text.section(u' ', 0, 0).toDouble();
}

} // namespace

// Most tests make their sources with sox, run a real batch through convert() and then read the
// tags or measure the output with ffmpeg. All share one temporary folder for the whole run, so
// file and folder names must differ between tests unless a source is meant to be reused.
class TestReplayGain : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A member, so that one instance is held for as long as the tests run.
    Mpg123Library m_mpg123;

    // Converts the sources as one batch with loudness measured (and album gain when asked), written as
    // tags or, when normalising, applied to the samples.
    std::shared_ptr<HeadlessObserver> convert(const QStringList& sources, const QString& folder, int format,
                                              bool album, bool normalize = false) {
        // The output path is joined as plain text, so the folder must end with a slash: "cut/" and
        // "long.wav" give "cut/long.flac". Only the last suffix of the source is dropped, which
        // keeps "5.1.wav" as "5.1.flac".
        OutputSettings settings = WavSettings();
        settings.outputFormat = format;
        std::vector<CConversionTask> tasks;
        for (const QString& source : sources) {
            CConversionTask task = MakeTask(source,
                                            folder + QFileInfo(source).completeBaseName() + u'.' +
                                                AudioFormat::OutputExtension(format),
                                            settings);
            // Every task carries the same artist and album, so the files of one call count as one
            // album when album gain is on. Only the title differs.
            task.artist = QStringLiteral("Artist");
            task.album = QStringLiteral("Album");
            task.title = QFileInfo(source).completeBaseName();
            tasks.push_back(task);
        }
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, settings, observer);
        batch->jobs = 2;
        // Exactly one of the two modes is on: either the loudness is measured for tags or the
        // samples are changed.
        batch->measureLoudness = !normalize;
        batch->normalizeVolume = normalize;
        batch->albumGain = album;
        RunBatchToEnd(batch);
        // A null result means that the batch did not complete. Callers must check it before they
        // use the observer, and one test expects it.
        if (!batch->completed.load())
            return nullptr;
        return observer;
    }

private slots:
    // Qt Test runs none of the test functions when initTestCase fails, so a missing MP3 library
    // shows up here once and not as a failure in each conversion.
    void initTestCase() { QVERIFY(m_mpg123.isReady()); }

    // Each row starts with the two words of the channel option, followed by the generator and its
    // effects. agreesWithFfmpeg() splits the list at that point, so the order matters.
    void agreesWithFfmpeg_data() {
        QTest::addColumn<QStringList>("synth");
        QTest::newRow("-20 dBFS 1 kHz sine")
            << QStringList{QStringLiteral("-c"),   QStringLiteral("2"),   QStringLiteral("sine"),
                           QStringLiteral("1000"), QStringLiteral("vol"), QStringLiteral("-20dB")};
        QTest::newRow("pink noise") << QStringList{QStringLiteral("-c"), QStringLiteral("2"),
                                                   QStringLiteral("pinknoise"), QStringLiteral("vol"),
                                                   QStringLiteral("-6dB")};
        // "remix 1 0" keeps the first channel and silences the second. Loudness adds up the energy
        // of the channels, so a meter that averaged them would read too low here.
        QTest::newRow("one channel silent")
            << QStringList{QStringLiteral("-c"),    QStringLiteral("2"),   QStringLiteral("sine"),
                           QStringLiteral("440"),   QStringLiteral("vol"), QStringLiteral("-3dB"),
                           QStringLiteral("remix"), QStringLiteral("1"),   QStringLiteral("0")};
        // With six channels the standard's weights come into play: the surrounds count for more
        // and the low-frequency channel is left out. A wrong channel order or weight shows in this
        // row.
        QTest::newRow("5.1") << QStringList{QStringLiteral("-c"), QStringLiteral("6"),
                                            QStringLiteral("pinknoise"), QStringLiteral("vol"),
                                            QStringLiteral("-12dB")};
    }
    // The tags of a FLAC output against ffmpeg's meter on the source: within 0.1 LU and 0.1 dB, plus
    // the half step of ffmpeg's one printed decimal.
    void agreesWithFfmpeg() {
        QFETCH(QStringList, synth);
        // The row's name becomes the file name, with spaces replaced: "pink noise" gives
        // "pink_noise.wav".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString source = m_dir.filePath(tag + QStringLiteral(".wav"));
        QStringList arguments{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                              QStringLiteral("-b"), QStringLiteral("24")};
        // For the pink noise row this makes "-n -r 44100 -b 24 -c 2 <source> synth 6 pinknoise vol
        // -6dB": six seconds of noise.
        arguments << synth.mid(0, 2) << source << QStringLiteral("synth") << QStringLiteral("6")
                  << synth.mid(2);
        QVERIFY(Sox(arguments)); // the output's options, the output, then the effects
        const Reference reference = MeasureWithFfmpeg(source);
        // Stops here when ffmpeg gave no figures, so that the failure points at the reference and
        // not at the converter.
        QVERIFY(std::isfinite(reference.integrated) && std::isfinite(reference.truePeak));

        const QString folder = m_dir.filePath(tag + QStringLiteral("-out/"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(convert({source}, folder, AudioFormat::Flac, false));
        const QString output = folder + tag + QStringLiteral(".flac");
        const double gain = Number(GainTag(output, QStringLiteral("REPLAYGAIN_TRACK_GAIN")));
        const double peak = GainTag(output, QStringLiteral("REPLAYGAIN_TRACK_PEAK")).toDouble();
        // A missing peak tag converts to 0, and the logarithm below needs a positive number.
        QVERIFY(peak > 0);
        // Turns the gain back into the loudness it was made from. The gain is the distance to -18
        // LUFS, so a tag of -2.00 dB means that the source measured -16 LUFS.
        const double integrated = -18.0 - gain;
        QVERIFY2(std::abs(integrated - reference.integrated) <= 0.15,
                 qPrintable(QStringLiteral("%1 against %2").arg(integrated).arg(reference.integrated)));
        // The peak tag is a linear factor where 1.0 is full scale, so 0.1 becomes -20 dB, the unit
        // ffmpeg prints.
        const double peakDb = 20 * std::log10(peak);
        QVERIFY2(std::abs(peakDb - reference.truePeak) <= 0.15,
                 qPrintable(QStringLiteral("%1 against %2").arg(peakDb).arg(reference.truePeak)));
    }

    // An output the disk cannot hold stops its task, maybe while the decoder still measures: the cut-off
    // file gets no gain (and, under ThreadSanitizer, the tag writer never reads the meter the decoder is
    // still writing).
    void noGainFromPartOfTheSource() {
        // Twenty seconds of 16-bit stereo are 20 * 44100 * 4 = 3,528,000 bytes, and noise
        // compresses poorly, so the FLAC file runs far past the limit set below.
        const QString source = m_dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
                     source, QStringLiteral("synth"), QStringLiteral("20"), QStringLiteral("pinknoise")}));
        const QString whole = m_dir.filePath(QStringLiteral("whole/"));
        const QString cut = m_dir.filePath(QStringLiteral("cut/"));
        QVERIFY(QDir().mkpath(whole) && QDir().mkpath(cut));
        // The same conversion without a limit must write a gain. Without this check, a missing tag
        // in the cut-off file would prove nothing.
        QVERIFY(convert({source}, whole, AudioFormat::Flac, false));
        const QString wholeGain =
            GainTag(whole + QStringLiteral("long.flac"), QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
        QVERIFY(!wholeGain.isEmpty());

        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Passing the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with an error instead, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered, to 262,144 bytes. An ordinary process may raise it again
        // up to the hard limit, but could not undo a lowered hard limit.
        limited.rlim_cur = 256 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
        const auto observer = convert({source}, cut, AudioFormat::Flac, false);
        // The limit applies to every file this process and its children write, so it is lifted
        // before any check can leave the function.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!observer); // the batch failed
        const QString output = cut + QStringLiteral("long.flac");
        // With no file left behind there is no tag to look at, and the test passes.
        if (!QFileInfo::exists(output))
            return;
        QCOMPARE(GainTag(output, QStringLiteral("REPLAYGAIN_TRACK_GAIN")), QString());
    }

    // Opus has a row of its own because its tags have other names and another unit. The other
    // formats share the ReplayGain names, and their rows are called by the format table's menu
    // text.
    void tagsOfEachFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("trackGain");
        QTest::addColumn<QString>("albumGain");
        const QString track = QStringLiteral("REPLAYGAIN_TRACK_GAIN");
        const QString album = QStringLiteral("REPLAYGAIN_ALBUM_GAIN");
        for (const int format : {int(AudioFormat::Mp3), int(AudioFormat::Ogg), int(AudioFormat::Flac),
                                 int(AudioFormat::Aac), int(AudioFormat::Alac)})
            QTest::newRow(FindAudioFormat(format)->menuText) << format << track << album;
        QTest::newRow("OPUS") << int(AudioFormat::Opus) << QStringLiteral("R128_TRACK_GAIN")
                              << QStringLiteral("R128_ALBUM_GAIN");
    }
    // An album of three files of different loudness: each output has its own track gain and one album
    // gain shared by all three, which lies between the quietest and the loudest track's.
    void tagsOfEachFormat() {
        QFETCH(int, format);
        QFETCH(QString, trackGain);
        QFETCH(QString, albumGain);
        QStringList sources;
        // Loudest first: the order check near the end uses the first track as the loudest and the
        // last as the quietest.
        for (const int volume : {-6, -14, -24}) {
            const QString source = m_dir.filePath(QStringLiteral("album%1.wav").arg(-volume));
            // The sources are made for the first format and reused for the rest, since the folder
            // outlives the rows.
            if (!QFileInfo::exists(source))
                QVERIFY(Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                             QStringLiteral("16"), source, QStringLiteral("synth"), QStringLiteral("3"),
                             QStringLiteral("pinknoise"), QStringLiteral("vol"),
                             QStringLiteral("%1dB").arg(volume)}));
            sources << source;
        }
        const QString folder = m_dir.filePath(QStringLiteral("album-%1/").arg(format));
        QVERIFY(QDir().mkpath(folder));
        const auto observer = convert(sources, folder, format, true);
        QVERIFY(observer);
        QCOMPARE(observer->errors(), QStringList());
        // The album's gain is logged once for the album, not once for each of its three files.
        QCOMPARE(observer->texts().filter(QStringLiteral("Album gain of \"Album\"")).size(), 1);

        QList<double> tracks;
        QStringList albums;
        for (const QString& source : sources) {
            const QString output =
                folder + QFileInfo(source).completeBaseName() + u'.' + AudioFormat::OutputExtension(format);
            const QString track = GainTag(output, trackGain);
            // Checked before the number is taken, because an absent tag would count as a gain of
            // 0.
            QVERIFY2(!track.isEmpty(), qPrintable(output));
            tracks << Number(track);
            albums << GainTag(output, albumGain);
        }
        // Three empty strings would also equal each other, so the first must be shown to hold
        // something before the comparison.
        QVERIFY(!albums[0].isEmpty());
        QCOMPARE(albums, QStringList(3, albums[0]));
        const double album = Number(albums[0]);
        // For Opus these are raw steps of 1/256 dB, where 512 means 2 dB. The order still holds
        // because all the values compared are in the same unit.
        QVERIFY(tracks[0] < album && album < tracks[2]); // the loudest track needs the least gain
        if (format == AudioFormat::Opus)
            QVERIFY(albums[0].toInt() != 0 && !albums[0].contains(u'.')); // Q7.8, a whole number
        else
            QVERIFY(albums[0].endsWith(QStringLiteral(" dB")));
    }

    void normalizes_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("peakBound"); // the gain that reaches -18 LUFS would lift the peak past -1
        // A stereo 1 kHz sine reads about the same in LUFS as its peak in dBFS. The quiet one,
        // near -32, therefore needs about +14 dB, which leaves its peak near -18, well clear of
        // the limit. The loud one has to be turned down.
        QTest::newRow("quiet sine to FLAC") << int(AudioFormat::Flac) << QStringLiteral("quiet") << false;
        QTest::newRow("loud sine to Opus") << int(AudioFormat::Opus) << QStringLiteral("loud") << false;
        QTest::newRow("quiet with a loud burst to FLAC")
            << int(AudioFormat::Flac) << QStringLiteral("burst") << true;
    }
    // A normalised output, measured by ffmpeg, is at -18 LUFS within 0.2 LU with its true peak at or
    // under -1 dBTP; where that peak would be passed, it is raised only as far as the peak allows. No
    // gain tags are written.
    void normalizes() {
        QFETCH(int, format);
        QFETCH(QString, source);
        QFETCH(bool, peakBound);
        const QString path = m_dir.filePath(QStringLiteral("level-%1.wav").arg(source));
        const QStringList shape{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                QStringLiteral("-c"), QStringLiteral("2"),  QStringLiteral("-b"),
                                QStringLiteral("24")};
        if (source == QStringLiteral("quiet")) {
            QVERIFY(Sox(shape + QStringList{path, QStringLiteral("synth"), QStringLiteral("5"),
                                            QStringLiteral("sine"), QStringLiteral("1000"),
                                            QStringLiteral("vol"), QStringLiteral("-32dB")}));
        } else if (source == QStringLiteral("loud")) {
            QVERIFY(Sox(shape + QStringList{path, QStringLiteral("synth"), QStringLiteral("5"),
                                            QStringLiteral("sine"), QStringLiteral("440"),
                                            QStringLiteral("vol"), QStringLiteral("-1dB")})); // a tone
            // MP3 keeps as it is, where it would lose some of a noise
        } else {
            // The tone at about -35 LUFS would need +17 dB, but the burst peaks at -3 dB and may
            // only rise to -1. The gain stops near +2 dB and the output stays far below -18 LUFS.
            const QString quiet = path + QStringLiteral(".a.wav");
            const QString burst = path + QStringLiteral(".b.wav");
            QVERIFY(Sox(shape + QStringList{quiet, QStringLiteral("synth"), QStringLiteral("5"),
                                            QStringLiteral("sine"), QStringLiteral("1000"),
                                            QStringLiteral("vol"), QStringLiteral("-35dB")}));
            // Two cycles: too short to count in the loudness, loud enough to bound the gain.
            QVERIFY(Sox(shape + QStringList{burst, QStringLiteral("synth"), QStringLiteral("0.002"),
                                            QStringLiteral("sine"), QStringLiteral("1000"),
                                            QStringLiteral("vol"), QStringLiteral("-3dB")}));
            // Given several inputs, sox joins them end to end: tone, burst, tone.
            QVERIFY(Sox({quiet, burst, quiet, path}));
        }
        const QString folder = m_dir.filePath(QStringLiteral("level-%1/").arg(source));
        QVERIFY(QDir().mkpath(folder));
        const auto observer = convert({path}, folder, format, false, true);
        QVERIFY(observer);
        QCOMPARE(observer->errors(), QStringList());
        QCOMPARE(observer->texts().filter(QStringLiteral("Loudness: ")).size(), 1);

        const QString output =
            folder + QFileInfo(path).completeBaseName() + u'.' + AudioFormat::OutputExtension(format);
        // Measures the encoded output itself, so a gain that was logged but not applied to the
        // samples would be caught.
        const Reference measured = MeasureWithFfmpeg(output);
        const QString figures =
            QStringLiteral("%1 LUFS, peak %2 dBTP").arg(measured.integrated).arg(measured.truePeak);
        QVERIFY2(measured.truePeak <= -1.0 + 0.05, qPrintable(figures)); // ffmpeg prints one decimal
        // In the bound case both sides matter: the loudness must miss its target, and the peak
        // must come close to -1, which shows that the gain used all the room it had.
        if (peakBound)
            QVERIFY2(measured.integrated < -18.5 && measured.truePeak >= -1.3, qPrintable(figures));
        else
            QVERIFY2(std::abs(measured.integrated + 18.0) <= 0.2, qPrintable(figures));
        QVERIFY(GainTag(output, QStringLiteral("REPLAYGAIN_TRACK_GAIN")).isEmpty());
    }

    // A track of an album image is measured over its own range of the image alone.
    void measuresATrackOfAnImage() {
        const QString quiet = m_dir.filePath(QStringLiteral("image-quiet.wav"));
        const QString loud = m_dir.filePath(QStringLiteral("image-loud.wav"));
        const QString image = m_dir.filePath(QStringLiteral("image.wav"));
        for (const auto& [file, volume] : {std::pair{quiet, -30}, std::pair{loud, -10}})
            QVERIFY(
                Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
                     file, QStringLiteral("synth"), QStringLiteral("3"), QStringLiteral("sine"),
                     QStringLiteral("1000"), QStringLiteral("vol"), QStringLiteral("%1dB").arg(volume)}));
        // The quiet part comes first, so it fills frames 0 to 132,299 of the image and the loud
        // part starts right after it.
        QVERIFY(Sox({quiet, loud, image}));
        const Reference reference = MeasureWithFfmpeg(quiet);

        OutputSettings settings = WavSettings();
        CConversionTask task = MakeTask(image, m_dir.filePath(QStringLiteral("unused.wav")), settings);
        task.sourceStartFrame = 0;
        // Three seconds at 44,100 frames per second: 132,300 frames, exactly the quiet part.
        task.sourceFrameCount = 3 * 44100;
        // No batch runs in this test, so the control that MeasureSource takes is prepared by hand:
        // marked as running and given its sample buffers.
        auto owner = std::make_shared<ConversionControl>();
        owner->running.store(true);
        owner->buffers = std::make_shared<SampleBuffers>();
        const auto meter = MeasureSource(task, owner, std::chrono::seconds(10));
        QVERIFY(meter);
        const LoudnessFigures figures = meter->figures();
        QVERIFY2(
            std::abs(figures.integrated - reference.integrated) <= 0.15,
            qPrintable(QStringLiteral("%1 against %2").arg(figures.integrated).arg(reference.integrated)));
        // The quiet part peaks near -30 dB and the loud one near -10, so a peak above -25 would
        // mean that the meter had read past the end of the track.
        QVERIFY(figures.truePeakDb() < -25);
    }

    // Normalised by album, the files of an album get one gain: their difference in loudness stays.
    void normalizesAnAlbumAsOne() {
        QStringList sources;
        // sox makes the same noise on each run, so the two sources differ only in level, by 12 dB.
        for (const int volume : {-12, -24}) {
            const QString source = m_dir.filePath(QStringLiteral("level-album%1.wav").arg(-volume));
            QVERIFY(
                Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("24"),
                     source, QStringLiteral("synth"), QStringLiteral("4"), QStringLiteral("pinknoise"),
                     QStringLiteral("vol"), QStringLiteral("%1dB").arg(volume)}));
            sources << source;
        }
        const QString folder = m_dir.filePath(QStringLiteral("level-album/"));
        QVERIFY(QDir().mkpath(folder));
        const auto observer = convert(sources, folder, AudioFormat::Flac, true, true);
        QVERIFY(observer);
        QCOMPARE(observer->errors(), QStringList());
        const QStringList lines = observer->texts().filter(QStringLiteral("Loudness: "));
        QCOMPARE(lines.size(), 2);
        // Compares everything after "gain " in both lines, so the logged gain must match to the
        // last printed digit.
        QCOMPARE(lines[0].section(QStringLiteral("gain "), 1), lines[1].section(QStringLiteral("gain "), 1));

        const Reference loud = MeasureWithFfmpeg(folder + QStringLiteral("level-album12.flac"));
        const Reference quiet = MeasureWithFfmpeg(folder + QStringLiteral("level-album24.flac"));
        // One shared gain keeps the 12 dB between the files. Had each been levelled alone, both
        // would be near -18 LUFS and the difference near 0.
        QVERIFY2(std::abs(loud.integrated - quiet.integrated - 12.0) <= 0.3,
                 qPrintable(QStringLiteral("%1 and %2 LUFS").arg(loud.integrated).arg(quiet.integrated)));
        // Checking the louder file is enough: the other got the same gain and lies 12 dB lower.
        QVERIFY(loud.truePeak <= -1.0 + 0.05);
    }

    // Measuring an album before it converts moves the bars with the files read, one after another, and
    // logs the album's gain once its last file is measured, the gain each file's line then shows.
    void measuringAnAlbumReportsItsProgress() {
        const QString folder = m_dir.filePath(QStringLiteral("measured-album/"));
        QVERIFY(QDir().mkpath(folder));
        std::vector<CConversionTask> tasks;
        for (const int volume : {-10, -20, -30}) {
            const QString source = folder + QStringLiteral("in%1.wav").arg(-volume);
            QVERIFY(Sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                         QStringLiteral("-c"), QStringLiteral("2"), source, QStringLiteral("synth"),
                         QStringLiteral("20"), QStringLiteral("pinknoise"), QStringLiteral("vol"),
                         QStringLiteral("%1dB").arg(volume)}));
            CConversionTask task =
                MakeTask(source, folder + QStringLiteral("out%1.wav").arg(-volume), WavSettings());
            // The album name set here is the one the expected log line must contain.
            task.artist = QStringLiteral("Artist");
            task.album = QStringLiteral("Measured");
            tasks.push_back(task);
        }
        auto observer = std::make_shared<HeadlessObserver>();
        auto batch = MakeBatch(tasks, WavSettings(), observer);
        batch->normalizeVolume = true;
        batch->albumGain = true;
        RunBatchToEnd(batch);
        QVERIFY(batch->completed.load());

        std::vector<HeadlessObserver::Progress> measuring;
        // Keeps only the reports of the measuring pass, told apart by their title. Those of the
        // conversion that follows would break the checks on the bar.
        for (const HeadlessObserver::Progress& report : observer->progress())
            if (report.title.startsWith(QStringLiteral("Measuring loudness ")))
                measuring.push_back(report);
        QVERIFY(!measuring.empty());
        // The overall bar climbs to the end of the pass, a third at a time at least, and then starts over
        // for the conversion.
        float highestFile = 0;
        QSet<int> thirds;
        for (size_t at = 0; at < measuring.size(); ++at) {
            // No report of this pass may be marked final, as the files still have to be converted.
            QVERIFY(!measuring[at].final);
            // The last report is left out of the climbing check because it puts the bar back to 0:
            // a run such as 33, 67, 100, 0 is correct.
            if (at > 0 && at + 1 < measuring.size())
                QVERIFY(measuring[at].batch >= measuring[at - 1].batch);
            highestFile = std::max(highestFile, measuring[at].file);
            // Sorts the overall bar into thirds. The small addition absorbs rounding: 33.3 gives
            // 1, 66.7 gives 2 and 100 gives 3, while 32 still gives 0.
            thirds << int(std::floor(measuring[at].batch / 33.3f + 0.01f));
        }
        QVERIFY(highestFile > 0);
        QVERIFY2(thirds.contains(1) && thirds.contains(2) && thirds.contains(3),
                 qPrintable(QString::number(thirds.size())));
        QCOMPARE(measuring.back().batch, 0.0f);

        const std::vector<HeadlessObserver::Line> lines = observer->lines();
        const auto albumLine =
            std::find_if(lines.begin(), lines.end(), [](const HeadlessObserver::Line& line) {
                return line.text.startsWith(QStringLiteral("Album gain: "));
            });
        // Must hold before the iterator is used below.
        QVERIFY(albumLine != lines.end());
        // Matches a line such as "Album gain: +3.2 dB for Measured (3 files, -21.2 LUFS)". The
        // sign and the single decimal are required, and the first group is the gain that the
        // files' own lines are compared with.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Album gain: ([+-][0-9]+\\.[0-9]) dB for Measured \\(3 files, "
                                              "(-[0-9]+\\.[0-9]) LUFS\\)$"))
                .match(albumLine->text);
        QVERIFY2(match.hasMatch(), qPrintable(albumLine->text));
        QVERIFY(albumLine->title.startsWith(QStringLiteral("Measuring loudness ")));
        QCOMPARE(observer->texts().filter(QStringLiteral("Album gain: ")).size(), 1);
        const QStringList fileLines = observer->texts().filter(QStringLiteral("Loudness: "));
        QCOMPARE(fileLines.size(), 3);
        // The number after "gain " in each file's line must equal the album's. They are compared
        // as numbers, so the text that follows may differ.
        for (const QString& line : fileLines)
            QCOMPARE(Number(line.section(QStringLiteral("gain "), 1)), match.captured(1).toDouble());
    }
};

// The batches report to a headless observer, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestReplayGain)
#include "tst_replay_gain.moc"
