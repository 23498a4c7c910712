// The MP4 item list's share of the carried tags, on files made by ffmpeg: its items receive the
// source's values, and an MP4 source is read.
#include "tests/formats/carried_tags_fixture.h"

#include <QTest>

using namespace carriedtest;

// Checks the MP4 tag code in both directions on M4A files that ffmpeg encodes from the fixture's
// tone. One slot reads a tagged Ogg source into a task and adds its carried tags to an item list
// that already holds single texts; the other fills an item list through TagLib and has
// ReadSourceTags read it. Each saves and closes the file before it is read again, so the checks
// see what reached the disk. The fixture's setUpCase has to run first.
class TestCarriedMp4Items : public CarriedTagsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // What an MP4 item list receives from a tagged source, over the eight texts an MP4 writer put there
    // with TagLib's own setters and a track number without its total.
    void mp4ItemsReceiveTheSourcesValues() {
        const QString m4a = path(QStringLiteral("written.m4a"));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), m_tone,
                         QStringLiteral("-c:a"), QStringLiteral("aac"), m4a}));
        MediaRow row;
        const QString source = path(QStringLiteral("sources/tagged.ogg"));
        // Set first, because ReadMediaInfo gets no format argument besides the entry.
        row.entry.format = uint8_t(FormatOfExtension(source));
        ReadMediaInfo(row.entry, row, source, m_contexts);
        CConversionTask task;
        task.sourcePath = source;
        task.sourceFormat = row.entry.format;
        // The texts are those just read from the source, so they count as unedited; a text that
        // differed would win over the source's separate values.
        task.artist = row.entry.artist;
        task.albumArtist = row.entry.albumArtist;
        task.genre = row.entry.genre;
        task.track = row.entry.track;
        const CarriedTags carried = ReadCarriedTags(task);

        {
            // The block's end closes this file before it is opened again for checking. The false
            // skips the audio properties, which the tags don't need.
            TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
            QVERIFY(file.isValid() && file.tag());
            TagLib::MP4::Tag& tag = *file.tag();
            // Single texts for now: the lists expected below can only come from AddCarriedToMp4.
            tag.setArtist(Tag(task.artist));
            tag.setGenre(Tag(task.genre));
            tag.setItem("aART", TagLib::MP4::Item(Tags({task.albumArtist})));
            // Takes what stands before the slash, so "7/12" gives the pair 7 and 0, and the total
            // of 12 has to be added by the next call.
            tag.setItem("trkn", TagLib::MP4::Item(task.track.section(u'/', 0, 0).toInt(), 0));
            // Comes after the setters, which would otherwise put their single texts over the
            // lists.
            AddCarriedToMp4(tag, carried);
            QVERIFY(file.save());
        }

        TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        const TagLib::MP4::Tag& tag = *file.tag();
        // \251 is the octal escape of the byte 0xA9 that begins these item names. Octal escapes
        // end after three digits, whereas "\xA9ART" would take the A as another hex digit.
        QCOMPARE(Texts(tag.item("\251ART").toStringList()), kArtists);
        QCOMPARE(Texts(tag.item("aART").toStringList()), kAlbumArtists);
        QCOMPARE(Texts(tag.item("\251gen").toStringList()), kGenres);
        QCOMPARE(Texts(tag.item("\251wrt").toStringList()), kComposers);
        QCOMPARE(tag.item("disk").toIntPair().first, 2);
        QCOMPARE(tag.item("disk").toIntPair().second, 3);
        // The number written above must survive while the total is filled in.
        QCOMPARE(tag.item("trkn").toIntPair().first, 7);
        QCOMPARE(tag.item("trkn").toIntPair().second, 12);
        const TagLib::MP4::CoverArtList covers = tag.item("covr").toCoverArtList();
        QCOMPARE(covers.size(), 1u);
        QCOMPARE(int(covers.front().format()), int(TagLib::MP4::CoverArt::JPEG));
        QVERIFY(FromBytes(covers.front().data()) == m_jpeg);
    }

    // An M4A source gives its item list's values and its cover, whose type the bytes tell when the
    // item does not.
    void mp4SourceIsRead() {
        const QString m4a = path(QStringLiteral("source.m4a"));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), m_tone,
                         QStringLiteral("-c:a"), QStringLiteral("aac"), m4a}));
        {
            TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
            QVERIFY(file.isValid() && file.tag());
            TagLib::MP4::Tag& tag = *file.tag();
            // One item holding several values, not one item per value.
            tag.setItem("\251ART", TagLib::MP4::Item(Tags(kArtists)));
            tag.setItem("aART", TagLib::MP4::Item(Tags(kAlbumArtists)));
            tag.setItem("\251gen", TagLib::MP4::Item(Tags(kGenres)));
            tag.setItem("\251wrt", TagLib::MP4::Item(Tags(kComposers)));
            tag.setItem("disk", TagLib::MP4::Item(2, 3));
            tag.setItem("trkn", TagLib::MP4::Item(7, 12));
            TagLib::MP4::CoverArtList covers;
            // The format is left unknown on purpose, so the image/png expected below can only come
            // from the picture's bytes.
            covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::Unknown, Bytes(m_png)));
            tag.setItem("covr", TagLib::MP4::Item(covers));
            QVERIFY(file.save());
        }
        // Only the path and the format are set: the values expected below come from the file, not
        // from the task's texts.
        CConversionTask task;
        task.sourcePath = m4a;
        task.sourceFormat = AudioFormat::Aac;
        const SourceTags read = ReadSourceTags(task);
        QCOMPARE(read.artists, kArtists);
        QCOMPARE(read.albumArtists, kAlbumArtists);
        QCOMPARE(read.genres, kGenres);
        QCOMPARE(read.composers, kComposers);
        // The pair 2 and 3 comes back as two separate texts.
        QCOMPARE(read.discNumber, QStringLiteral("2"));
        QCOMPARE(read.discTotal, QStringLiteral("3"));
        QCOMPARE(read.trackTotal, QStringLiteral("12"));
        QVERIFY(read.cover);
        QVERIFY(read.cover->data == m_png);
        QCOMPARE(read.cover->mimeType, QStringLiteral("image/png"));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCarriedMp4Items)
#include "tst_carried_mp4_items.moc"
