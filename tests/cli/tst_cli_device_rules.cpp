// sonavert-cli's rules for devices on real files: a highest rate and depth that only lower, covers scaled
// down to a largest size (read back with TagLib, measured by ffprobe), lossy sources copied as they are
// (decided by the stream: AAC and ALAC share .m4a), other files copied by pattern, and playlists written
// beside the outputs.
#include "tests/cli/cli_fixture.h"

#include <QTest>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

using namespace clitest;

namespace {

// An unreadable file comes back as an empty array, so comparing an output with a source that has
// content also proves that the output exists.
QByteArray Bytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The front cover's bytes as TagLib reads them from a FLAC, Opus or MP3 output.
QByteArray CoverOf(const QString& file) {
    // Held in a local because the TagLib constructors below get a bare pointer into it, which must
    // stay valid during the call.
    const QByteArray name = QFile::encodeName(file);
    // Copies the bytes out. The pictures belong to the TagLib file object, which is destroyed when
    // this function returns, so a view into its data would dangle.
    const auto bytes = [](const TagLib::ByteVector& data) {
        return QByteArray(data.data(), int(data.size()));
    };
    // The extension alone picks the reader: .flac and .opus have their own, and every other name
    // is read as MP3. In each branch only the first picture counts, and a file without one gives
    // an empty array.
    if (file.endsWith(QLatin1String(".flac"))) {
        TagLib::FLAC::File flac(name.constData());
        const auto pictures = flac.pictureList();
        return pictures.isEmpty() ? QByteArray() : bytes(pictures.front()->data());
    }
    if (file.endsWith(QLatin1String(".opus"))) {
        TagLib::Ogg::Opus::File opus(name.constData());
        // A null tag is replaced by an empty list, so the isEmpty() check below covers both a file
        // without a tag and a tag without pictures.
        const auto pictures = opus.tag() ? opus.tag()->pictureList() : TagLib::List<TagLib::FLAC::Picture*>();
        return pictures.isEmpty() ? QByteArray() : bytes(pictures.front()->data());
    }
    TagLib::MPEG::File mp3(name.constData());
    const TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag();
    // Without an ID3v2 tag the pointer is null, and front() on an empty frame list is not allowed,
    // so both cases leave here with an empty result.
    if (!tag || tag->frameListMap()["APIC"].isEmpty())
        return {};
    // The list holds base-class frame pointers. TagLib parses APIC frames as AttachedPictureFrame,
    // which is what the downcast relies on.
    return bytes(
        static_cast<TagLib::ID3v2::AttachedPictureFrame*>(tag->frameListMap()["APIC"].front())->picture());
}

// "codec,width,height" of an image, as ffprobe decodes it.
QString ProbeImage(const QByteArray& image, const QString& scratch) {
    // ffprobe is given a path, so the image is first written to `scratch`, replacing what was
    // there. A failed or short write returns an empty string, which no expected value matches.
    QFile out(scratch);
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size())
        return {};
    // Closing flushes Qt's write buffer. Without it ffprobe could read a truncated image.
    out.close();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), scratch});
    // If ffprobe cannot be started, standard output stays empty and the caller's comparison fails
    // instead of passing by accident.
    probe.waitForFinished();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// "rate,bits" of an audio file's first stream.
QString ProbeDepth(const QString& file) {
    // Works like ProbeImage but on a file that already exists. The depth field only carries a real
    // number for lossless streams, so callers checking a lossy output take just the part before
    // the comma.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=sample_rate,bits_per_raw_sample"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), file});
    probe.waitForFinished();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

// Each test builds its sources in a subfolder of its own under path(), runs the tool with run(),
// then checks the exit code, the printed lines and the files written. A slot with a matching _data
// slot runs once per row, and the rows share that subfolder, so sources made by one row are still
// there for the next.
class TestCliDeviceRules : public CliFixture {
    Q_OBJECT

    // A FLAC tone at `rate` and `bits`, with `image` as its front cover when given.
    void makeFlac(const QString& file, int rate, int bits, const QString& image = {}) {
        // sox does not create missing folders, so the parent is made first. A QVERIFY that fails
        // in this helper marks the test as failed but returns only from the helper; the calling
        // test carries on.
        QDir().mkpath(QFileInfo(file).path());
        // Uses sox's null input and synthesises one second of a 440 Hz sine in two channels. The
        // output file has to come before the effect, because sox reads everything after it as
        // effect arguments.
        QVERIFY(Tool(QStringLiteral("sox"),
                     {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-b"),
                      QString::number(bits), QStringLiteral("-c"), QStringLiteral("2"), file,
                      QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"),
                      QStringLiteral("440")}));
        // metaflac edits the file in place, so this has to follow sox. Given just a file name, it
        // stores the picture as a front cover.
        if (!image.isEmpty())
            QVERIFY(
                Tool(QStringLiteral("metaflac"), {QStringLiteral("--import-picture-from=") + image, file}));
    }

    // Writes a single frame of ffmpeg's test pattern. `size` is written as "3000x2000", and the
    // extension of `file` decides between JPEG and PNG. The folder must already exist, since
    // ffmpeg does not make it.
    void makeImage(const QString& file, const QString& size) {
        QVERIFY(Tool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=") + size,
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), file}));
    }

private slots:
    // Qt Test calls this once, ahead of the first test and all data rows.
    void initTestCase() { setUpCase(); }

    // A 96 kHz, 24-bit source with a 3000 px cover comes out at 48 kHz and 16 bits with a cover of at
    // most 600 px stored as JPEG; 88.2 kHz goes to 44.1 kHz; a small cover is carried byte for byte.
    void limitsLowerRateDepthAndCover_data() {
        // `format` is the value passed to --format, and `extension` is the suffix used to find the
        // outputs.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("keepsDepth"); // a lossless output whose depth ffprobe shows
        QTest::newRow("flac") << QStringLiteral("flac") << QStringLiteral("flac") << true;
        QTest::newRow("opus") << QStringLiteral("opus") << QStringLiteral("opus") << false;
        QTest::newRow("mp3") << QStringLiteral("mp3") << QStringLiteral("mp3") << false;
    }
    void limitsLowerRateDepthAndCover() {
        QFETCH(QString, format);
        QFETCH(QString, extension);
        QFETCH(bool, keepsDepth);
        const QString folder = path(QStringLiteral("limits/src"));
        // Only the first row builds the sources; later rows find the folder and reuse them.
        // makeFlac creates this folder, so the images it needs are made before it, in the parent
        // folder, where they are not part of the input.
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(path(QStringLiteral("limits")));
            // The longer side is five times the 600 px limit, while small.png at 500x400 already
            // fits inside it. One cover must therefore be scaled and the other left alone.
            makeImage(path(QStringLiteral("limits/big.jpg")), QStringLiteral("3000x2000"));
            makeImage(path(QStringLiteral("limits/small.png")), QStringLiteral("500x400"));
            makeFlac(folder + QStringLiteral("/hi.flac"), 96000, 24, path(QStringLiteral("limits/big.jpg")));
            // This rate is not a multiple of 48000. It shows that the limit is a ceiling and not a
            // target: the result expected below is 44100, exactly half the source rate.
            makeFlac(folder + QStringLiteral("/hi88.flac"), 88200, 24);
            makeFlac(folder + QStringLiteral("/cd.flac"), 44100, 16,
                     path(QStringLiteral("limits/small.png")));
        }
        // One output folder per format keeps the rows from meeting each other's files.
        const QString out = path(QStringLiteral("limits/out-") + format);
        const CliRun result =
            run({QStringLiteral("--format"), format, QStringLiteral("--max-rate"), QStringLiteral("48000"),
                 QStringLiteral("--max-bits"), QStringLiteral("16"), QStringLiteral("--cover-size"),
                 QStringLiteral("600"), QStringLiteral("--quiet"), QStringLiteral("--out"), out, folder});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));

        const QString hi = out + QStringLiteral("/hi.") + extension;
        const QString hi88 = out + QStringLiteral("/hi88.") + extension;
        const QString cd = out + QStringLiteral("/cd.") + extension;
        // Opus always decodes at 48 kHz; its header keeps the rate it was given.
        if (format != QStringLiteral("opus")) {
            // Only the rate is compared, because MP3 has no meaningful sample depth. 96000 halves
            // to 48000, 88200 halves to 44100, and 44100 is under the limit and stays.
            QCOMPARE(ProbeDepth(hi).section(u',', 0, 0), QStringLiteral("48000"));
            QCOMPARE(ProbeDepth(hi88).section(u',', 0, 0), QStringLiteral("44100"));
            QCOMPARE(ProbeDepth(cd).section(u',', 0, 0), QStringLiteral("44100"));
        }
        if (keepsDepth) {
            // For FLAC the whole "rate,bits" string is checked: 24 bits come down to 16, and the
            // source that already had 16 keeps them.
            QCOMPARE(ProbeDepth(hi), QStringLiteral("48000,16"));
            QCOMPARE(ProbeDepth(cd), QStringLiteral("44100,16"));
        }
        const QByteArray cover = CoverOf(hi);
        // These three bytes open a JPEG file. An empty result from CoverOf fails here, before
        // ffprobe is asked about it.
        QVERIFY(cover.startsWith("\xFF\xD8\xFF"));
        // 3000x2000 scaled by 600/3000 gives 600x400, so the longer side meets the limit and the
        // proportions are kept. ffprobe calls JPEG "mjpeg". The scratch name includes the format,
        // so each row leaves its own image behind.
        QCOMPARE(ProbeImage(cover, path(QStringLiteral("limits/read-") + format + QStringLiteral(".jpg"))),
                 QStringLiteral("mjpeg,600,400"));
        QVERIFY(cover.size() < Bytes(path(QStringLiteral("limits/big.jpg"))).size());
        // Byte equality proves more than equal dimensions would: the small cover is still a PNG
        // and was not encoded again.
        QCOMPARE(CoverOf(cd), Bytes(path(QStringLiteral("limits/small.png"))));
    }

    // Under a limit at or above the source's rate nothing changes, and no rate is ever raised.
    void neverRaisesARate() {
        const QString folder = path(QStringLiteral("raise/src"));
        // The three sources sit below and exactly at the limits of 48000 Hz and 24 bits. The first
        // two are lower in both rate and depth, and the last equals both, so every one must come
        // out with the values it went in with.
        makeFlac(folder + QStringLiteral("/cd.flac"), 44100, 16);
        makeFlac(folder + QStringLiteral("/low.flac"), 22050, 16);
        makeFlac(folder + QStringLiteral("/dat.flac"), 48000, 24);
        const QString out = path(QStringLiteral("raise/out"));
        const CliRun result =
            run({QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--max-rate"),
                 QStringLiteral("48000"), QStringLiteral("--max-bits"), QStringLiteral("24"),
                 QStringLiteral("--quiet"), QStringLiteral("--out"), out, folder});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(ProbeDepth(out + QStringLiteral("/cd.flac")), QStringLiteral("44100,16"));
        QCOMPARE(ProbeDepth(out + QStringLiteral("/low.flac")), QStringLiteral("22050,16"));
        QCOMPARE(ProbeDepth(out + QStringLiteral("/dat.flac")), QStringLiteral("48000,24"));
    }

    // The depth of WAV and ALAC outputs too: a 24-bit or float WAV and a 24-bit ALAC become 16-bit.
    void highestDepthOfEachLosslessFormat_data() {
        // `format` is a list because the WAV rows need --wav-format as well. Its first element
        // becomes the value of --format in the run below.
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected"); // ffprobe's codec and bits per sample
        // The row asks for 24-bit samples while the run limits depth to 16, so it shows that
        // --max-bits wins over an explicit --wav-format.
        QTest::newRow("wav s24") << QStringList{QStringLiteral("wav"), QStringLiteral("--wav-format"),
                                                QStringLiteral("s24")}
                                 << QStringLiteral("deep.wav") << QStringLiteral("pcm_s16le");
        QTest::newRow("wav f32") << QStringList{QStringLiteral("wav"), QStringLiteral("--wav-format"),
                                                QStringLiteral("f32")}
                                 << QStringLiteral("deep.wav") << QStringLiteral("pcm_s16le");
        // The name "alac" says nothing about depth, unlike "pcm_s16le", so this row also needs the
        // bits field in its expected text.
        QTest::newRow("alac") << QStringList{QStringLiteral("alac")} << QStringLiteral("deep.m4a")
                              << QStringLiteral("alac,16");
    }
    void highestDepthOfEachLosslessFormat() {
        QFETCH(QStringList, format);
        QFETCH(QString, output);
        QFETCH(QString, expected);
        const QString source = path(QStringLiteral("depth/src/deep.flac"));
        // The 24-bit source is made once and shared by the rows.
        if (!QFileInfo::exists(source))
            makeFlac(source, 48000, 24);
        // Both WAV rows write deep.wav. The time in the folder name keeps them apart, so a row
        // does not find an earlier row's file in its way.
        const QString out =
            path(QStringLiteral("depth/out-") + QString::number(QDateTime::currentMSecsSinceEpoch()));
        const CliRun result =
            run(QStringList{QStringLiteral("--format")} + format +
                QStringList{QStringLiteral("--max-bits"), QStringLiteral("16"), QStringLiteral("--quiet"),
                            QStringLiteral("--out"), out, source});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QProcess probe;
        // ProbeDepth does not report the codec, which is what tells the WAV sample formats apart,
        // so this test runs its own query.
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name,bits_per_raw_sample"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), out + u'/' + output});
        probe.waitForFinished();
        const QString found = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        // A prefix match lets the WAV rows name only the codec and ignore whatever ffprobe prints
        // for the raw bits after it.
        QVERIFY2(found.startsWith(expected), qPrintable(found));
    }

    // Copied or converted by what the reader finds in the file: AAC and ALAC are both .m4a.
    void copiesLossySourcesAsTheyAre() {
        const QString folder = path(QStringLiteral("lossy/src"));
        makeMp3(folder + QStringLiteral("/song.mp3"));
        makeOgg(folder + QStringLiteral("/voice.ogg"));
        makeFlac(folder + QStringLiteral("/tone.flac"), 44100, 16);
        // Kept outside the source folder: it is only raw material for the two .m4a files and must
        // not count among the inputs.
        const QString wav = path(QStringLiteral("lossy/tone.wav"));
        makeWav(wav);
        // ffmpeg does not create folders, so this relies on makeFlac having made the source folder
        // above.
        QVERIFY(Tool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav,
                      QStringLiteral("-c:a"), QStringLiteral("aac"), folder + QStringLiteral("/aac.m4a")}));
        QVERIFY(Tool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav,
                      QStringLiteral("-c:a"), QStringLiteral("alac"), folder + QStringLiteral("/alac.m4a")}));
        const QString out = path(QStringLiteral("lossy/out"));
        QDir().mkpath(out);
        makeWav(out + QStringLiteral("/voice.ogg"), 8000, 1, 0.1); // in the way: kept, the copy renamed
        // Read before any run, so that the later comparison can show the file was left untouched.
        const QByteArray inTheWay = Bytes(out + QStringLiteral("/voice.ogg"));
        // Shared by the dry run, the real run and the repeat. --quiet is left out because the
        // printed lines are checked.
        const QStringList arguments = {QStringLiteral("--format"),
                                       QStringLiteral("opus"),
                                       QStringLiteral("--lossy"),
                                       QStringLiteral("copy"),
                                       QStringLiteral("--out"),
                                       out,
                                       folder};
        const CliRun dry = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.out.contains(QStringLiteral("song.mp3 -> ") + out +
                                  QStringLiteral("/song.mp3 (copied as it is)")),
                 qPrintable(dry.out));
        // The newline straight after the path matters: it shows that the ALAC file is listed
        // without the "(copied as it is)" note, although its extension is the same as the AAC
        // file's.
        QVERIFY(dry.out.contains(QStringLiteral("alac.m4a -> ") + out + QStringLiteral("/alac.opus\n")));
        // The dry run has named this output but must not have written it.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/song.mp3")));

        const CliRun result = run(arguments);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The three are song.mp3, voice.ogg and aac.m4a. The total of five also counts tone.flac
        // and alac.m4a, which are lossless and get converted.
        QCOMPARE(result.out.count(QStringLiteral("Copied as it is (lossy source): ")), 3);
        QVERIFY(result.out.contains(QStringLiteral("3 of 5 files copied as they are (lossy sources).")));
        QCOMPARE(Bytes(out + QStringLiteral("/song.mp3")), Bytes(folder + QStringLiteral("/song.mp3")));
        QCOMPARE(Bytes(out + QStringLiteral("/aac.m4a")), Bytes(folder + QStringLiteral("/aac.m4a")));
        // The name voice.ogg was taken, so the copy gets a number, and the next check confirms
        // that the file in the way still has its old bytes.
        QCOMPARE(Bytes(out + QStringLiteral("/voice (2).ogg")), Bytes(folder + QStringLiteral("/voice.ogg")));
        QCOMPARE(Bytes(out + QStringLiteral("/voice.ogg")), inTheWay);
        // The source has 44100 Hz, but ffprobe reports Opus at 48000 because that is the rate it
        // decodes at.
        QCOMPARE(Probe(out + QStringLiteral("/tone.opus")), QStringLiteral("opus,48000,2"));
        QCOMPARE(Probe(out + QStringLiteral("/alac.opus")), QStringLiteral("opus,48000,2"));
        // A copied source must not be converted as well.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/song.opus")));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/aac.opus")));

        // Again, skipping what is there: a copy of the same size, no older, is up to date.
        const CliRun again = run(arguments + QStringList{QStringLiteral("--skip-existing")});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY(
            again.out.contains(QStringLiteral("Skipped, up to date: ") + out + QStringLiteral("/song.mp3")));
        // Without the skip, song.mp3 would be in the way like voice.ogg was, and a second copy
        // would appear under this name.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/song (2).mp3")));

        // The default converts them.
        const QString converted = path(QStringLiteral("lossy/converted"));
        // The same sources without --lossy, sent to a fresh folder so that the copies made above
        // cannot affect the output names.
        const CliRun convert = run({QStringLiteral("--format"), QStringLiteral("opus"),
                                    QStringLiteral("--quiet"), QStringLiteral("--out"), converted, folder});
        QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
        QCOMPARE(Probe(converted + QStringLiteral("/song.opus")), QStringLiteral("opus,48000,2"));
    }

    // The folder's files that match are copied beside its outputs, any case; a file there is kept.
    void copiesOtherFilesByPattern() {
        // The runs get different inputs: the first takes the parent `also/src`, so that the tree
        // layout recreates Album in the output, and the last one takes this folder itself.
        const QString folder = path(QStringLiteral("also/src/Album"));
        makeWav(folder + QStringLiteral("/a.wav"));
        // notes.TXT matches *.txt only when case is ignored, and rip.log matches neither pattern
        // and must stay behind.
        const QMap<QString, QByteArray> files = {{QStringLiteral("booklet.pdf"), "pdf"},
                                                 {QStringLiteral("notes.TXT"), "notes"},
                                                 {QStringLiteral("rip.log"), "log"},
                                                 {QStringLiteral("cover.jpg"), "jpeg"}};
        for (auto it = files.begin(); it != files.end(); ++it) {
            // Declared inside the loop so that each file is flushed and closed at the end of its
            // turn, before the tool runs.
            QFile file(folder + u'/' + it.key());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        const QString out = path(QStringLiteral("also/out"));
        QDir().mkpath(out + QStringLiteral("/Album"));
        // Takes the booklet's place in the output beforehand. Its content, "mine", differs from
        // the source's "pdf", so the bytes show which of the two survived.
        QFile kept(out + QStringLiteral("/Album/booklet.pdf"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("mine");
        kept.close();
        // Both patterns travel in one argument, separated by a comma, and the space after the
        // comma must not become part of the second pattern.
        const CliRun result = run(
            {QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--layout"),
             QStringLiteral("tree"), QStringLiteral("--recursive"), QStringLiteral("--copy-also"),
             QStringLiteral("*.pdf, *.txt"), QStringLiteral("--out"), out, path(QStringLiteral("also/src"))});
        // A file that could not be copied because its name was taken is reported but does not make
        // the run fail.
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(Bytes(out + QStringLiteral("/Album/notes.TXT")), QByteArray("notes"));
        QCOMPARE(Bytes(out + QStringLiteral("/Album/booklet.pdf")), QByteArray("mine"));
        QCOMPARE(Bytes(out + QStringLiteral("/Album/cover.jpg")), QByteArray("jpeg"));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Album/rip.log")));
        QVERIFY(
            result.out.contains(QStringLiteral("Also copied: ") + out + QStringLiteral("/Album/notes.TXT")));
        QVERIFY(result.out.contains(QStringLiteral("Not copied, a file is there: ") + out +
                                    QStringLiteral("/Album/booklet.pdf")));

        // All outputs in one folder: refused rather than ignored.
        const CliRun flat =
            run({QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--copy-also"),
                 QStringLiteral("*.pdf"), QStringLiteral("--out"), out, folder});
        // The same exit code as for the option values refused in refusesValuesOutOfRange.
        QCOMPARE(flat.exitCode, 2);
        QVERIFY(flat.err.contains(QStringLiteral("--copy-also and --playlists need --layout tree or tags")));
    }

    // A folder's playlist is written beside the outputs, pointing at them; an entry without an output is
    // dropped with a line, and a playlist that is there is never overwritten.
    void writesPlaylistsBesideTheOutputs() {
        const QString folder = path(QStringLiteral("lists/src/Album"));
        makeWav(folder + QStringLiteral("/one.wav"));
        // The subfolder has a space in its name and is reached from the playlist with a backslash,
        // so the entry tests both.
        makeWav(folder + QStringLiteral("/disc 2/two.wav"));
        QFile list(folder + QStringLiteral("/album.m3u8"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Three entries with CRLF line ends; the last one names a file that was never made.
        list.write("#EXTM3U\r\n#EXTINF:1,One\r\none.wav\r\n#EXTINF:1,Two\r\ndisc 2\\two.wav\r\n"
                   "#EXTINF:1,Gone\r\ngone.wav\r\n");
        list.close();
        const QString out = path(QStringLiteral("lists/out"));
        const QStringList arguments = {QStringLiteral("--format"),       QStringLiteral("flac"),
                                       QStringLiteral("--layout"),       QStringLiteral("tree"),
                                       QStringLiteral("--recursive"),    QStringLiteral("--playlists"),
                                       QStringLiteral("--out"),          out,
                                       path(QStringLiteral("lists/src"))};
        const CliRun result = run(arguments);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The comparison covers every byte: .wav becomes .flac, the backslash becomes a slash, the
        // CRLF line ends stay, and the dropped entry takes its #EXTINF line with it.
        QCOMPARE(Bytes(out + QStringLiteral("/Album/album.m3u8")),
                 QByteArray("#EXTM3U\r\n#EXTINF:1,One\r\none.flac\r\n#EXTINF:1,Two\r\ndisc 2/two.flac\r\n"));
        QVERIFY(result.out.contains(
            QStringLiteral("Playlist album.m3u8: dropped gone.wav, which has no output.")));
        // The count is of entries written: three in the source list less the one dropped.
        QVERIFY(result.out.contains(QStringLiteral("Playlist written: ") + out +
                                    QStringLiteral("/Album/album.m3u8 (2 entries)")));

        const CliRun again = run(arguments);
        // The message is accepted on either stream, so the test does not depend on where the tool
        // prints it.
        QVERIFY((again.out + again.err)
                    .contains(QStringLiteral("Playlist not written, a file is there: ") + out +
                              QStringLiteral("/Album/album.m3u8")));
        // Unlike a copied audio file, a playlist whose name is taken does not get a numbered name.
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Album/album (2).m3u8")));
    }

    // The values the options take.
    void refusesValuesOutOfRange_data() {
        // `error` holds just the beginning of a message, enough to show which option was refused.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("lossy") << QStringList{QStringLiteral("--lossy"), QStringLiteral("keep")}
                               << QStringLiteral("--lossy must be convert or copy");
        QTest::newRow("rate") << QStringList{QStringLiteral("--max-rate"), QStringLiteral("4000")}
                              << QStringLiteral("--max-rate must be 0");
        // 20 lies between the two depths used as limits in the other tests, so a plain check of
        // lowest and highest value would not refuse it.
        QTest::newRow("bits") << QStringList{QStringLiteral("--max-bits"), QStringLiteral("20")}
                              << QStringLiteral("--max-bits must be 0");
        // Not a number at all, so this row covers text that cannot be parsed, where the rate and
        // bits rows give numbers that are not allowed.
        QTest::newRow("cover") << QStringList{QStringLiteral("--cover-size"), QStringLiteral("big")}
                               << QStringLiteral("--cover-size must be 0");
    }
    void refusesValuesOutOfRange() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QString source = path(QStringLiteral("range/a.wav"));
        makeWav(source);
        // The input is a real WAV file, which leaves the option value as the reason for the
        // refusal.
        const CliRun result = run(arguments + QStringList{source});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
    }
};

// The test class is defined in this source file, so the moc output included below supplies its
// meta-object code, through which Qt Test finds the private slots.
QTEST_MAIN(TestCliDeviceRules)
#include "tst_cli_device_rules.moc"
