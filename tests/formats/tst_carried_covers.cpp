// The front cover carried to the outputs: its type taken from its bytes, a cover with no tags, and
// a cover too large for FLAC dropped.
#include "tests/formats/carried_tags_fixture.h"

#include <QTest>

using namespace carriedtest;

class TestCarriedCovers : public CarriedTagsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // A picture whose MIME type is missing or generic gets the one its bytes show.
    void coverTypeComesFromTheBytes_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<int>("output");
        QTest::newRow("flac, none -> mp3") << int(AudioFormat::Flac) << QString() << int(AudioFormat::Mp3);
        QTest::newRow("mp3, none -> ogg") << int(AudioFormat::Mp3) << QString() << int(AudioFormat::Ogg);
        QTest::newRow("ogg, octet-stream -> wma")
            << int(AudioFormat::Ogg) << QStringLiteral("application/octet-stream") << int(AudioFormat::Wma);
        QTest::newRow("opus, image/ -> flac")
            << int(AudioFormat::Opus) << QStringLiteral("image/") << int(AudioFormat::Flac);
        QTest::newRow("wma, none -> opus") << int(AudioFormat::Wma) << QString() << int(AudioFormat::Opus);
    }

    void coverTypeComesFromTheBytes() {
        QFETCH(int, source);
        QFETCH(QString, mimeType);
        QFETCH(int, output);
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).remove(u' ').replace(u'>', u'_').replace(u'/', u'_');
        const QString file = path(
            QStringLiteral("sources/%1.%2").arg(name, QLatin1String(FindAudioFormat(source)->extension)));
        QVERIFY(makeSource(source, file, {{m_png, mimeType, 3}}));
        const QString converted = convert(file, output, path(QStringLiteral("out/") + name));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_png);
        QCOMPARE(found.mimeType, QStringLiteral("image/png"));
    }

    // A FLAC source whose only tag is a picture block gives its cover to an MP3 output, which would
    // otherwise get no tags at all.
    void aCoverAloneIsCarried() {
        const QString source = path(QStringLiteral("sources/cover-only.flac"));
        QVERIFY(encodeSource(AudioFormat::Flac, source));
        {
            TagLib::FLAC::File flac(QFile::encodeName(source).constData(), false);
            auto* picture = new TagLib::FLAC::Picture;
            picture->setData(Bytes(m_png));
            picture->setMimeType("image/png");
            picture->setType(TagLib::FLAC::Picture::FrontCover);
            flac.addPicture(picture);
            QVERIFY(flac.save());
        }
        const QString converted = convert(source, AudioFormat::Mp3, path(QStringLiteral("out/cover-only")));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(AudioFormat::Mp3, converted);
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_png);
        QCOMPARE(found.mimeType, QStringLiteral("image/png"));
        QVERIFY(found.artists.isEmpty());
    }

    // A cover too large for a FLAC metadata block (its length has 24 bits) stays out of a FLAC output,
    // which keeps the other tags and decodes; an MP3 output, whose ID3v2 frame can hold it, keeps it.
    void aCoverTooLargeForFlacIsDropped_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("flac") << int(AudioFormat::Flac);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
    }

    void aCoverTooLargeForFlacIsDropped() {
        QFETCH(int, output);
        const QString source = path(QStringLiteral("sources/large-cover-%1.mp3").arg(output));
        QByteArray large = m_jpeg;
        large.append(QByteArray(0x1000000, '\0')); // JPEG readers stop at the end marker
        QVERIFY(makeSource(AudioFormat::Mp3, source, {{large, QStringLiteral("image/jpeg"), 3}}));
        const QString converted =
            convert(source, output, path(QStringLiteral("out/large-cover-%1").arg(output)));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.artists, kArtists);
        QCOMPARE(found.composers, kComposers);
        if (output == AudioFormat::Mp3) {
            QCOMPARE(found.pictures, 1);
            QVERIFY(found.cover == large);
            return;
        }
        QCOMPARE(found.pictures, 0);
        WavContent decoded;
        QVERIFY(ReadWav(converted, decoded)); // libsndfile decodes FLAC independently of our stages
        QCOMPARE(decoded.channels, 2);
        QCOMPARE(decoded.samples.size(), size_t(2 * 44100));
    }
};

QTEST_GUILESS_MAIN(TestCarriedCovers)
#include "tst_carried_covers.moc"
