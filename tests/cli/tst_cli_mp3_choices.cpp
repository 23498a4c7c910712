// sonavert-cli's MP3 choices end to end: LAME's variable bit rate (frames of varying size, a Xing header
// that counts them, gapless decoding by libmpg123 to the source's length) next to the constant bit rate,
// and the ID3v2.3 tag as TagLib and mutagen's mid3v2 read it, with every tag and the cover.
#include "tests/cli/cli_fixture.h"
#include "tests/support/mp3_inspection.h"

#include <QStandardPaths>
#include <random>
#include <set>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

using namespace clitest;
using namespace mp3inspect;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = kRate * 3 + 123; // ends inside an MPEG frame

// A second of quiet tone, a second of loud noise, then both: a variable bit rate must follow it.
bool WriteVaryingSource(const QString& path, int format) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
    std::vector<float> samples(size_t(kFrames) * 2);
    for (int64_t i = 0; i < kFrames; ++i) {
        const float tone = 0.05f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
        const int64_t second = i / kRate;
        for (int c = 0; c < 2; ++c)
            samples[size_t(i) * 2 + size_t(c)] =
                (second != 1 ? tone : 0.0f) + (second != 0 ? noise(random) : 0.0f);
    }
    const bool written = sf_writef_float(file, samples.data(), kFrames) == kFrames;
    return sf_close(file) == 0 && written;
}

QString Mid3v2() {
    return QStandardPaths::findExecutable(QStringLiteral("mid3v2"));
}

const QByteArray kCover = QByteArray("\xFF\xD8\xFF\xE0 a cover's bytes", 19);

} // namespace

class TestCliMp3Choices : public CliFixture {
    Q_OBJECT

    QString m_flac;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        setUpCase();
        // A FLAC source with every tag a car radio shows, two artists among them, and a front cover.
        m_flac = path(QStringLiteral("tagged.flac"));
        QVERIFY(WriteVaryingSource(m_flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        TagLib::FLAC::File flac(QFile::encodeName(m_flac).constData());
        QVERIFY(flac.isValid());
        TagLib::Ogg::XiphComment* comment = flac.xiphComment(true);
        comment->addField("ARTIST", TagLib::String("Ärtist One", TagLib::String::UTF8));
        comment->addField("ARTIST", "Artist Two", false);
        comment->addField("ALBUMARTIST", "The Band");
        comment->addField("ALBUM", "Album");
        comment->addField("TITLE", TagLib::String("Tïtle", TagLib::String::UTF8));
        comment->addField("DATE", "2021-05-17");
        comment->addField("TRACKNUMBER", "3");
        comment->addField("TRACKTOTAL", "12");
        comment->addField("DISCNUMBER", "1");
        comment->addField("DISCTOTAL", "2");
        comment->addField("COMMENT", "A comment");
        comment->addField("COMPOSER", "Composer");
        comment->addField("GENRE", "Rock");
        auto* picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/jpeg");
        picture->setData(TagLib::ByteVector(kCover.constData(), uint(kCover.size())));
        flac.addPicture(picture);
        QVERIFY(flac.save());
    }

    void variableBitRateFollowsTheMusic_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<int>("quality"); // of a variable bit rate
        QTest::newRow("V0") << QStringList{QStringLiteral("--vbr"), QStringLiteral("on"),
                                           QStringLiteral("--quality"), QStringLiteral("0")}
                            << true << 0;
        QTest::newRow("V2 (default quality)")
            << QStringList{QStringLiteral("--vbr"), QStringLiteral("on")} << true << 2;
        QTest::newRow("V9") << QStringList{QStringLiteral("--vbr"), QStringLiteral("on"),
                                           QStringLiteral("--quality"), QStringLiteral("9")}
                            << true << 9;
        QTest::newRow("CBR 192 as before")
            << QStringList{QStringLiteral("--bitrate"), QStringLiteral("192")} << false << 0;
    }
    // What the frames and the header say, and what libmpg123 decodes: all the source and only it.
    void variableBitRateFollowsTheMusic() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, variable);
        QFETCH(int, quality);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0);
        const QString source = path(name + QStringLiteral(".wav"));
        QVERIFY(WriteVaryingSource(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const QString out = path(QStringLiteral("vbr-") + name);
        const CliRun result =
            run(QStringList{QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--out"), out} +
                arguments + QStringList{source});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QString output = out + u'/' + name + QStringLiteral(".mp3");

        const Mp3Layout layout = ReadLayout(output);
        VerifyHeaderFrame(layout, variable ? QByteArray("Xing") : QByteArray("Info"));
        std::set<int> bitrates;
        for (const FrameHeader& frame : layout.audioFrames)
            bitrates.insert(frame.bitrate);
        if (variable) {
            // Quiet tone and loud noise need frames of very different sizes; V0 spends more than V9.
            QVERIFY2(bitrates.size() >= 3, qPrintable(QString::number(bitrates.size())));
            QVERIFY(*bitrates.rbegin() >= 3 * *bitrates.begin());
        } else {
            QCOMPARE(bitrates, std::set<int>{192});
        }
        const double kbps = double(layout.streamBytes) * 8.0 / (double(kFrames) / kRate) / 1000.0;
        if (variable && quality == 0)
            QVERIFY2(kbps > 200, qPrintable(QString::number(kbps)));
        if (variable && quality == 9)
            QVERIFY2(kbps < 160, qPrintable(QString::number(kbps)));

        // The LAME header's delay and padding give back exactly the source's length. At V7 and beyond
        // LAME lowers the rate, as lame -V does: then the length is the source's at that rate.
        const Decoded decoded = DecodeMp3File(output);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.rate, long(quality >= 9 ? 22050 : kRate));
        QCOMPARE(decoded.channels, 2);
        QCOMPARE(decoded.frames(), size_t((kFrames * decoded.rate + kRate - 1) / kRate));
    }

    void id3VersionCarriesEveryTag_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("version");
        QTest::newRow("default 2.4") << QStringList{} << 4;
        QTest::newRow("2.3") << QStringList{QStringLiteral("--id3"), QStringLiteral("2.3")} << 3;
        QTest::newRow("2.3 with album gain")
            << QStringList{QStringLiteral("--id3"), QStringLiteral("2.3"), QStringLiteral("--replaygain"),
                           QStringLiteral("album")}
            << 3;
    }
    void id3VersionCarriesEveryTag() {
        QFETCH(QStringList, arguments);
        QFETCH(int, version);
        const QString out =
            path(QStringLiteral("id3-%1").arg(QLatin1String(QTest::currentDataTag())).replace(u' ', u'-'));
        const CliRun result =
            run(QStringList{QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--vbr"),
                            QStringLiteral("on"), QStringLiteral("--out"), out} +
                arguments + QStringList{m_flac});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QString output = out + QStringLiteral("/tagged.mp3");
        const bool albumGain = arguments.contains(QStringLiteral("album"));

        // TagLib reads a 2.3 tag into 2.4 frames: TYER and TDAT come back as one date.
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QVERIFY(file.isValid() && file.hasID3v2Tag());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        QCOMPARE(int(tag->header()->majorVersion()), version);
        const auto text = [tag](const char* id) {
            const TagLib::ID3v2::FrameList frames = tag->frameList(id);
            return frames.isEmpty() ? QString()
                                    : QString::fromStdString(frames.front()->toString().to8Bit(true));
        };
        const QString artists =
            version == 3 ? QStringLiteral("Ärtist One/Artist Two") : QStringLiteral("Ärtist One Artist Two");
        QCOMPARE(text("TPE1"), artists); // TagLib shows 2.4's separate values joined by a blank
        QCOMPARE(text("TPE2"), QStringLiteral("The Band"));
        QCOMPARE(text("TALB"), QStringLiteral("Album"));
        QCOMPARE(text("TIT2"), QStringLiteral("Tïtle"));
        QCOMPARE(text("TDRC"), QStringLiteral("2021-05-17"));
        QCOMPARE(text("TRCK"), QStringLiteral("3/12"));
        QCOMPARE(text("TPOS"), QStringLiteral("1/2"));
        QCOMPARE(text("TCOM"), QStringLiteral("Composer"));
        QCOMPARE(text("TCON"), QStringLiteral("Rock"));
        QCOMPARE(QString::fromStdString(tag->comment().to8Bit(true)), QStringLiteral("A comment"));
        const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
        QCOMPARE(pictures.size(), 1u);
        const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
        QVERIFY(picture);
        QCOMPARE(picture->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        QCOMPARE(QByteArray(picture->picture().data(), int(picture->picture().size())), kCover);
        bool hasAlbumGain = false;
        for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX"))
            hasAlbumGain |= frame->toString().find("REPLAYGAIN_ALBUM_GAIN") != -1;
        QCOMPARE(hasAlbumGain, albumGain);

        // mutagen reads the frames as they are in the file, without converting them to 2.4.
        if (Mid3v2().isEmpty())
            QSKIP("mid3v2 (python3-mutagen) is not installed");
        QProcess mid3v2;
        mid3v2.start(Mid3v2(), {QStringLiteral("--list-raw"), output});
        QVERIFY(mid3v2.waitForFinished(60000) && mid3v2.exitCode() == 0);
        const QString raw = QString::fromUtf8(mid3v2.readAllStandardOutput());
        const auto has = [&raw](const QString& part) { return raw.contains(part); };
        QVERIFY2(has(QStringLiteral("text=['Ärtist One/Artist Two']")) == (version == 3), qPrintable(raw));
        QVERIFY2(has(QStringLiteral("TPE1(encoding=<Encoding.UTF16: 1>")), qPrintable(raw));
        if (version == 3) {
            QVERIFY2(has(QStringLiteral("TYER(")) && has(QStringLiteral("text=['2021']")), qPrintable(raw));
            QVERIFY2(has(QStringLiteral("TDAT(")) && has(QStringLiteral("text=['1705']")), qPrintable(raw));
            QVERIFY2(!has(QStringLiteral("TDRC(")), qPrintable(raw));
        } else {
            QVERIFY2(has(QStringLiteral("TDRC(")) && !has(QStringLiteral("TYER(")), qPrintable(raw));
        }
        for (const QString& frame :
             {QStringLiteral("TPE2("), QStringLiteral("TALB("), QStringLiteral("TIT2("),
              QStringLiteral("text=['3/12']"), QStringLiteral("text=['1/2']"), QStringLiteral("TCOM("),
              QStringLiteral("COMM("), QStringLiteral("APIC("),
              QStringLiteral("type=<PictureType.COVER_FRONT: 3>")})
            QVERIFY2(has(frame), qPrintable(frame + u'\n' + raw));
        // The version from the header's own bytes: "ID3", then the major version.
        QCOMPARE(int(FileBytes(output).at(3)), version);
    }
};

QTEST_GUILESS_MAIN(TestCliMp3Choices)
#include "tst_cli_mp3_choices.moc"
