// Building a batch from list rows: destinations, output parameters, skipped rows and the output folder.
#include "batch/conversion_request.h"
#include "engine/audio_format.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Feeds hand-made list rows to BuildConversionRequest and checks the tasks, totals, refusal and
// folders that come back. Entry fills in the scanned facts of a row, settingsFor gives settings
// whose output folder lies in the class's temporary directory, and a test changes the fields it is
// about before it builds. A row holds the address of its entry, so the entries are named locals
// that outlive the call. The source paths are made up and no audio is written: what a task says
// comes from the row, its entry and the settings.
MediaEntry Entry(int format, uint32_t rate, uint32_t channels, int64_t samples) {
    MediaEntry entry;
    entry.format = static_cast<uint8_t>(format);
    entry.sampleRate = rate;
    entry.channels = channels;
    entry.totalSamples = samples;
    return entry;
}

} // namespace

// The temporary directory lives as long as the test object, so a folder made by one test is still
// there for the next. A test that expects a folder to be missing needs a name of its own for it.
class TestConversionRequest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The folder ends in a slash because the tests form the expected path by plain joining,
    // OutputFolder + expected. Settings not touched here keep their defaults.
    ConverterSettings settingsFor(int outputFormat) const {
        ConverterSettings settings;
        settings.output.outputFormat = outputFormat;
        settings.OutputFolder = m_dir.filePath(QStringLiteral("out")) + u'/';
        return settings;
    }

private slots:
    // The ratio is output samples over input samples with the channels counted in, so it is the
    // rate ratio times the channel ratio. Resampling is expected in the two rows where both rate
    // and channels change, and not in the two where both stay.
    void outputParameters_data() {
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<uint>("sourceRate");
        QTest::addColumn<uint>("sourceChannels");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("channelSetting");
        QTest::addColumn<int>("expectedRate");
        QTest::addColumn<int>("expectedChannels");
        QTest::addColumn<double>("expectedRatio");
        QTest::addColumn<int>("expectedResampling");

        QTest::newRow("44.1 kHz stereo MP3 to WAV, automatic")
            << int(AudioFormat::Mp3) << 44100u << 2u << int(AudioFormat::Wav) << 0 << 0 << 44100 << 2 << 1.0
            << 0;
        // 44100 / 22050 is 2 and 2 channels / 1 channel is 2, so the ratio is 4.0 and 600000 mono
        // samples become 2400000 stereo ones.
        QTest::newRow("22.05 kHz mono WAV to MP3 at 44.1 kHz stereo")
            << int(AudioFormat::Wav) << 22050u << 1u << int(AudioFormat::Mp3) << 8 << 2 << 44100 << 2 << 4.0
            << 1;
        // Automatic does not mean unchanged: for Ogg this source comes down to 48000 Hz and two
        // channels. 48000 / 96000 times 2 / 6 is 1 / 6, so 600000 samples become 100000, or 50000
        // stereo frames.
        QTest::newRow("96 kHz six channels to Ogg, automatic")
            << int(AudioFormat::Wav) << 96000u << 6u << int(AudioFormat::Ogg) << 0 << 0 << 48000 << 2
            << 1.0 / 6.0 << 1;
        // Rate index 9 and channel setting 2 go into the WAV, MP3 and Ogg fields, and a WMA task
        // must not pick them up: 11025 Hz mono stays as it is.
        QTest::newRow("anything to WMA keeps the source")
            << int(AudioFormat::Ogg) << 11025u << 1u << int(AudioFormat::Wma) << 9 << 2 << 11025 << 1 << 1.0
            << 0;
    }

    void outputParameters() {
        QFETCH(int, sourceFormat);
        QFETCH(uint, sourceRate);
        QFETCH(uint, sourceChannels);
        QFETCH(int, outputFormat);
        QFETCH(int, rateIndex);
        QFETCH(int, channelSetting);
        QFETCH(int, expectedRate);
        QFETCH(int, expectedChannels);
        QFETCH(double, expectedRatio);
        QFETCH(int, expectedResampling);

        ConverterSettings settings = settingsFor(outputFormat);
        // Set for three formats alike, so a row need not say which field its output format reads.
        settings.output.wavRateIndex = settings.output.mp3RateIndex = settings.output.oggRateIndex =
            rateIndex;
        settings.output.wavChannels = settings.output.oggChannels = settings.output.mp3ChannelMode =
            channelSetting;
        // The count covers all channels: 600000 is 300000 frames for the stereo source and 100000
        // for the one with six channels.
        const MediaEntry entry = Entry(sourceFormat, sourceRate, sourceChannels, 600000);

        const ConversionRequest request =
            BuildConversionRequest({{QStringLiteral("a.src"), QStringLiteral("/music/"), &entry}}, settings);
        // QCOMPARE leaves the test when it fails, so tasks[0] is not reached on an empty list.
        QCOMPARE(request.tasks.size(), size_t(1));
        const CConversionTask& task = request.tasks[0];
        QCOMPARE(task.sourceFormat, sourceFormat);
        QCOMPARE(task.outputFormat, outputFormat);
        QCOMPARE(task.outputSampleRate, expectedRate);
        QCOMPARE(task.outputChannels, expectedChannels);
        // Qt compares doubles with a small relative tolerance, so 1.0 / 6.0 need not match to the
        // last bit.
        QCOMPARE(task.sampleRatio, expectedRatio);
        QCOMPARE(task.needsResampling, expectedResampling);
        QCOMPARE(task.totalOutputSamples % uint64_t(expectedChannels), uint64_t(0));
        // The product is cut to an integer first, then dividing and multiplying by the channels
        // rounds it down to whole frames: 100001 samples in stereo would give 100000.
        QCOMPARE(task.totalOutputSamples,
                 uint64_t(600000 * expectedRatio) / expectedChannels * expectedChannels);
        // The batch total counts output samples, so the MP3 row expects 2400000 here and not the
        // source's 600000.
        QCOMPARE(request.samplesTotal, task.totalOutputSamples);
    }

    void destinations_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<bool>("sameAsSource");
        QTest::addColumn<QString>("expected"); // relative to the source folder or the output folder

        QTest::newRow("next to the source")
            << QStringLiteral("a.mp3") << int(AudioFormat::Wav) << true << QStringLiteral("a.wav");
        // Source and destination come out as the same path. The builder still makes the task and
        // adds nothing to the name.
        QTest::newRow("same format beside itself")
            << QStringLiteral("a.mp3") << int(AudioFormat::Mp3) << true << QStringLiteral("a.mp3");
        // Umlauts and spaces come through unchanged, and the new extension is in lower case
        // whatever the old one looked like.
        QTest::newRow("into the output folder")
            << QStringLiteral("Ärger im Büro.Ogg") << int(AudioFormat::Mp3) << false
            << QStringLiteral("Ärger im Büro.mp3");
        QTest::newRow("only the last dot") << QStringLiteral("archive.tar.ogg") << int(AudioFormat::Wma)
                                           << false << QStringLiteral("archive.tar.wma");
        QTest::newRow("no dot keeps the name")
            << QStringLiteral("song") << int(AudioFormat::Mp3) << false << QStringLiteral("song.mp3");
        // The last dot is the one before wav, so the dot at the start stays part of the name.
        QTest::newRow("leading dot") << QStringLiteral(".hidden.wav") << int(AudioFormat::Ogg) << true
                                     << QStringLiteral(".hidden.ogg");
    }

    void destinations() {
        QFETCH(QString, name);
        QFETCH(int, outputFormat);
        QFETCH(bool, sameAsSource);
        QFETCH(QString, expected);

        ConverterSettings settings = settingsFor(outputFormat);
        settings.sameAsSource = sameAsSource;
        const QString folder = QStringLiteral("/music/with space/");
        // The entry says MP3 in every row, even for names ending in .Ogg or .wav, so the new
        // extension has to follow outputFormat and not the scanned format.
        const MediaEntry entry = Entry(AudioFormat::Mp3, 44100, 2, 1000);
        const ConversionRequest request = BuildConversionRequest({{name, folder, &entry}}, settings);
        QCOMPARE(request.tasks.size(), size_t(1));
        QCOMPARE(request.tasks[0].sourcePath, folder + name);
        QCOMPARE(request.tasks[0].destinationPath,
                 (sameAsSource ? folder : settings.OutputFolder) + expected);
    }

    // Unreadable rows are left out; the others keep their order, tags and sample totals.
    void skipsUnreadableRowsAndSumsTheRest() {
        // The eight texts all differ, so two fields swapped on their way into the task would show.
        MediaEntry first = Entry(AudioFormat::Wav, 44100, 2, 1000);
        first.artist = QStringLiteral("Ünsal");
        first.albumArtist = QStringLiteral("Various");
        first.album = QStringLiteral("Album");
        first.track = QStringLiteral("03/12");
        first.title = QStringLiteral("Title");
        first.genre = QStringLiteral("Genre");
        first.year = QStringLiteral("1999");
        first.comment = QStringLiteral("Comment");
        first.tagTypes = 0x03;
        // It stands in the middle so that dropping it has to close the gap: 3.wav moves up to
        // tasks[1]. Counting its 5000 samples would make the total 6777.
        MediaEntry unreadable = Entry(AudioFormat::Mp3, 44100, 2, 5000);
        unreadable.unreadable = 1;
        const MediaEntry third = Entry(AudioFormat::Wav, 22050, 1, 777);

        const ConversionRequest request =
            BuildConversionRequest({{QStringLiteral("1.wav"), QStringLiteral("/a/"), &first},
                                    {QStringLiteral("2.mp3"), QStringLiteral("/a/"), &unreadable},
                                    {QStringLiteral("3.wav"), QStringLiteral("/a/"), &third}},
                                   settingsFor(AudioFormat::Wav));
        QCOMPARE(request.tasks.size(), size_t(2));
        const CConversionTask& task = request.tasks[0];
        QCOMPARE(task.sourcePath, QStringLiteral("/a/1.wav"));
        QCOMPARE(request.tasks[1].sourcePath, QStringLiteral("/a/3.wav"));
        QCOMPARE(task.sourceTagTypes, TagType(0x03));
        const QStringList texts = {task.artist, task.albumArtist, task.album, task.track,
                                   task.title,  task.genre,       task.year,  task.comment};
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Ünsal"), QStringLiteral("Various"), QStringLiteral("Album"),
                              QStringLiteral("03/12"), QStringLiteral("Title"), QStringLiteral("Genre"),
                              QStringLiteral("1999"), QStringLiteral("Comment")}));
        // The mono 22.05 kHz file becomes 22.05 kHz mono (automatic): 777 samples.
        QCOMPARE(request.samplesTotal, uint64_t(1000 + 777));
    }

    // Two ways to end with nothing: no rows at all, and one row that is filtered out.
    void nothingReadableGivesNoTasks() {
        MediaEntry unreadable = Entry(AudioFormat::Mp3, 44100, 2, 5000);
        unreadable.unreadable = 1;
        QVERIFY(BuildConversionRequest({}, settingsFor(AudioFormat::Mp3)).tasks.empty());
        QVERIFY(BuildConversionRequest({{QStringLiteral("x.mp3"), QStringLiteral("/a/"), &unreadable}},
                                       settingsFor(AudioFormat::Mp3))
                    .tasks.empty());
    }

    // The output folder is made when outputs go there, also nested and without its trailing separator;
    // with "next to the source" nothing is created.
    void createsTheOutputFolderOnlyWhenUsed() {
        const MediaEntry entry = Entry(AudioFormat::Wav, 44100, 2, 1000);
        ConverterSettings settings = settingsFor(AudioFormat::Wav);
        // Neither nested nor deeper exists yet, so the build has to make both levels.
        settings.OutputFolder = m_dir.filePath(QStringLiteral("nested/deeper"));
        settings.sameAsSource = true;
        // Called for its effect on the disk alone. This build has to come before the one below,
        // which leaves the folder behind.
        BuildConversionRequest({{QStringLiteral("a.wav"), QStringLiteral("/a/"), &entry}}, settings);
        QVERIFY(!QFileInfo::exists(settings.OutputFolder));

        settings.sameAsSource = false;
        const ConversionRequest request =
            BuildConversionRequest({{QStringLiteral("a.wav"), QStringLiteral("/a/"), &entry}}, settings);
        QVERIFY(QFileInfo(settings.OutputFolder).isDir());
        // The builder puts in the missing separator; without it the name would run into the folder
        // as deepera.wav.
        QCOMPARE(request.tasks[0].destinationPath, settings.OutputFolder + QStringLiteral("/a.wav"));
    }

    // Inside the output folder each output goes where the layout says; next to its source it is flat.
    void layouts_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("sameAsSource");
        QTest::addColumn<QString>("addedFrom");
        QTest::addColumn<QString>("expected"); // below the output folder, or the source's folder
        const QString root = QStringLiteral("/music/");
        QTest::newRow("flat") << int(ConverterSettings::Flat) << false << root << QStringLiteral("song.mp3");
        // The kept part is the source's folder less addedFrom: /music/Band/1999 Album/ without
        // /music/ leaves Band/1999 Album/.
        QTest::newRow("tree") << int(ConverterSettings::KeepFolderTree) << false << root
                              << QStringLiteral("Band/1999 Album/song.mp3");
        // With no addedFrom there is nothing to measure the tree against, so no folders are kept.
        QTest::newRow("tree, file added on its own")
            << int(ConverterSettings::KeepFolderTree) << false << QString() << QStringLiteral("song.mp3");
        // Here addedFrom equals the source's folder, so the remainder is empty and the output is
        // flat.
        QTest::newRow("tree, added from the file's folder")
            << int(ConverterSettings::KeepFolderTree) << false << QStringLiteral("/music/Band/1999 Album/")
            << QStringLiteral("song.mp3");
        QTest::newRow("tags") << int(ConverterSettings::NameFromTags) << false << root
                              << QStringLiteral("Artist/Album/03 - Title.mp3");
        // sameAsSource wins over the layout: the tag pattern is set, yet the source's own name is
        // used.
        QTest::newRow("tags next to the source")
            << int(ConverterSettings::NameFromTags) << true << root << QStringLiteral("song.mp3");
    }
    void layouts() {
        QFETCH(int, layout);
        QFETCH(bool, sameAsSource);
        QFETCH(QString, addedFrom);
        QFETCH(QString, expected);
        ConverterSettings settings = settingsFor(AudioFormat::Mp3);
        settings.outputLayout = layout;
        settings.sameAsSource = sameAsSource;
        // The entry has no album artist, so {albumartist|artist} falls back to Artist, and
        // {track:02} takes the 3 of 3/9 and pads it to 03.
        settings.namePattern = QStringLiteral("{albumartist|artist}/{album}/{track:02} - {title}");
        MediaEntry entry = Entry(AudioFormat::Wav, 44100, 2, 1000);
        entry.artist = QStringLiteral("Artist");
        entry.album = QStringLiteral("Album");
        entry.track = QStringLiteral("3/9");
        entry.title = QStringLiteral("Title");
        entry.addedFrom = addedFrom;
        const QString folder = QStringLiteral("/music/Band/1999 Album/");
        const ConversionRequest request =
            BuildConversionRequest({{QStringLiteral("song.wav"), folder, &entry}}, settings);
        QCOMPARE(request.tasks.size(), size_t(1));
        QCOMPARE(request.tasks[0].destinationPath,
                 (sameAsSource ? folder : settings.OutputFolder) + expected);
    }

    // Portable names hold for every part of the output's path, whatever it comes from: the source's
    // file name, the folders kept from its tree, and tags.
    void portableNamesHoldForEveryPart_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("sameAsSource");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // below the output folder, or the source's folder
        const QString question = QStringLiteral("What? Why?.wav");
        const QString quoted = QStringLiteral("Say \"Hi\" *now* <3|2>.wav");
        QTest::newRow("flat") << int(ConverterSettings::Flat) << false << question << QString()
                              << QStringLiteral("What_ Why_.mp3");
        // One underscore stands for each replaced character, neighbours included: <3|2> becomes
        // _3_2_.
        QTest::newRow("flat, quotes, stars and brackets")
            << int(ConverterSettings::Flat) << false << quoted << QString()
            << QStringLiteral("Say _Hi_ _now_ _3_2_.mp3");
        QTest::newRow("tree") << int(ConverterSettings::KeepFolderTree) << false << question << QString()
                              << QStringLiteral("Live_ 2001/CD_1/What_ Why_.mp3");
        // Just the file name changes. The source's folder exists already, so its colon and star
        // have to stay in the path.
        QTest::newRow("next to the source") << int(ConverterSettings::Flat) << true << question << QString()
                                            << QStringLiteral("What_ Why_.mp3");
        // The slash inside AC/DC? is replaced as well, so a tag value cannot add a folder; the
        // slash written in the pattern still does.
        QTest::newRow("tags") << int(ConverterSettings::NameFromTags) << false << question
                              << QStringLiteral("{artist}/{title}")
                              << QStringLiteral("AC_DC_/Live_ Part 1.mp3");
        // {folder} can expand to several levels. Its own separators survive while the colon and
        // star within each level are replaced, and {name} comes without the .wav.
        QTest::newRow("name and folder in a pattern")
            << int(ConverterSettings::NameFromTags) << false << question << QStringLiteral("{folder}/{name}")
            << QStringLiteral("Live_ 2001/CD_1/What_ Why_.mp3");
    }
    void portableNamesHoldForEveryPart() {
        QFETCH(int, layout);
        QFETCH(bool, sameAsSource);
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        ConverterSettings settings = settingsFor(AudioFormat::Mp3);
        settings.outputLayout = layout;
        settings.sameAsSource = sameAsSource;
        settings.portableNames = true;
        // An empty pattern in a row means the default one stays; those rows use layouts that do
        // not name from tags.
        if (!pattern.isEmpty())
            settings.namePattern = pattern;
        MediaEntry entry = Entry(AudioFormat::Wav, 44100, 2, 1000);
        entry.artist = QStringLiteral("AC/DC?");
        entry.title = QStringLiteral("Live: Part 1");
        entry.addedFrom = QStringLiteral("/music/");
        const QString folder = QStringLiteral("/music/Live: 2001/CD*1/");
        const ConversionRequest request = BuildConversionRequest({{name, folder, &entry}}, settings, false);
        QCOMPARE(request.tasks.size(), size_t(1));
        QCOMPARE(request.tasks[0].destinationPath,
                 (sameAsSource ? folder : settings.OutputFolder) + expected);
    }

    // The entry is readable, so the pattern alone is the reason for the refusal. Its .. would lead
    // out of the output folder.
    void unusablePatternRefusesTheBatch() {
        ConverterSettings settings = settingsFor(AudioFormat::Mp3);
        settings.outputLayout = ConverterSettings::NameFromTags;
        settings.namePattern = QStringLiteral("../{title}");
        const MediaEntry entry = Entry(AudioFormat::Wav, 44100, 2, 1000);
        const ConversionRequest request =
            BuildConversionRequest({{QStringLiteral("a.wav"), QStringLiteral("/m/"), &entry}}, settings);
        QVERIFY(request.tasks.empty());
        // An empty task list looks the same when nothing was readable, so the text in refusal is
        // what tells the two cases apart.
        QCOMPARE(request.refusal, QStringLiteral("The name pattern must stay within the output folder."));
    }
};

// Starts a core application without a GUI, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestConversionRequest)
#include "tst_conversion_request.moc"
