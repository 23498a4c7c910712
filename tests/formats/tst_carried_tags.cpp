// Tags beyond the eight texts carried from every source format to every output format along the
// program's own path, an edited text winning over the source's, APE tags, and the numbers that
// name outputs from the tags of each source kind.
#include "tests/formats/carried_tags_fixture.h"

#include <QTest>

using namespace carriedtest;

class TestCarriedTags : public CarriedTagsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Every value of a field that holds several arrives as a value of its own where the output's tag
    // holds several, joined with "; " where it holds one; the disc, the composers, the track total and
    // the front cover arrive wherever the output's tag has room for them. A WAV output keeps no tags.
    void everyTagAndTheCoverArrive_data() { addSourceOutputRows(); }

    void everyTagAndTheCoverArrive() {
        QFETCH(int, source);
        QFETCH(int, output);
        const AudioFormatEntry* from = FindAudioFormat(source);
        const QString folder = path(QStringLiteral("out/%1-%2").arg(source).arg(output));
        const QString converted =
            convert(path(QStringLiteral("sources/tagged.") + QLatin1String(from->extension)), output, folder);
        QVERIFY(!converted.isEmpty());

        if (output == AudioFormat::Wav) {
            TagLib::RIFF::WAV::File wav(QFile::encodeName(converted).constData(), false);
            QVERIFY(wav.isValid());
            QVERIFY(!wav.hasID3v2Tag());
            QVERIFY(!wav.hasInfoTag());
            return;
        }

        const Found found = ReadOutput(output, converted);
        // ASF keeps one artist: a WMA source's is already joined, and a WMA output joins them.
        const QString joined = kArtists.join(QStringLiteral("; "));
        const bool oneArtist = source == AudioFormat::Wma || output == AudioFormat::Wma;
        QCOMPARE(found.artists, oneArtist ? QStringList{joined} : kArtists);
        const bool ordered = source != AudioFormat::Wma && output != AudioFormat::Wma;
        QCOMPARE(InOrder(found.albumArtists, ordered), InOrder(kAlbumArtists, ordered));
        // Ogg Vorbis keeps the album artist under the name it always had too; FLAC and Opus have
        // ALBUMARTIST alone.
        QCOMPARE(found.spacedAlbumArtists, output == AudioFormat::Ogg ? kAlbumArtists : QStringList());
        QCOMPARE(InOrder(found.genres, ordered), InOrder(kGenres, ordered));
        QCOMPARE(InOrder(found.composers, ordered), InOrder(kComposers, ordered));
        QCOMPARE(found.disc, QStringLiteral("2"));
        QCOMPARE(found.discTotal, QStringLiteral("3"));
        // ASF has no track total of its own: a WMA source gives none, and a WMA output keeps one inside
        // the track text the list shows ("7/12", also from a Vorbis comment's TRACKTOTAL).
        const bool total = source != AudioFormat::Wma;
        QCOMPARE(found.trackNumber, QStringLiteral("7"));
        QCOMPARE(found.trackTotal, total ? QStringLiteral("12") : QString());
        // An MP3 source's output has the source's kinds (ID3v2 alone); the others' get ID3v1 too, which
        // has one artist field, of Windows-1252 characters, and a genre number, which names one genre.
        if (output == AudioFormat::Mp3 && source != AudioFormat::Mp3) {
            QVERIFY2(found.id3v1Artist.startsWith(QStringLiteral("Ann Arbor; ")),
                     qPrintable(found.id3v1Artist));
            QVERIFY2(kGenres.contains(found.id3v1Genre), qPrintable(found.id3v1Genre));
        }
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_jpeg);
        QCOMPARE(found.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(found.coverType, 3);

        // The output is still one the program reads, the cover and the tags notwithstanding.
        MediaRow row;
        row.entry.format = uint8_t(output);
        ReadMediaInfo(row.entry, row, converted, m_contexts);
        QVERIFY(!row.entry.unreadable);
        QVERIFY2(std::abs(row.entry.duration - 1.0) < 0.3, qPrintable(QString::number(row.entry.duration)));
        // The list finds the album artist under either name, its values joined as in any Vorbis comment.
        if (output == AudioFormat::Flac || output == AudioFormat::Ogg || output == AudioFormat::Opus)
            QCOMPARE(row.entry.albumArtist, kAlbumArtists.join(u' '));
    }

    // An output named from its source's tags takes the disc and track numbers alone and their totals
    // from wherever the source kind keeps them: "7/12" in an ID3v2 frame or an MP4 pair, fields of their
    // own in a Vorbis comment. ASF keeps no track total.
    void numbersNameTheOutput_data() {
        QTest::addColumn<int>("source");
        for (const AudioFormatEntry& source : AudioFormats()) {
            if (source.code != AudioFormat::Wav && source.code != AudioFormat::Alac && source.writes())
                QTest::newRow(source.extension) << int(source.code);
        }
    }

    void numbersNameTheOutput() {
        QFETCH(int, source);
        const QFileInfo info(
            path(QStringLiteral("sources/tagged.") + QLatin1String(FindAudioFormat(source)->extension)));
        MediaRow row;
        row.entry.format = uint8_t(source);
        ReadMediaInfo(row.entry, row, info.filePath(), m_contexts);
        QVERIFY(!row.entry.unreadable);
        ConverterSettings settings = DefaultSettings();
        settings.output = SettingsFor(AudioFormat::Flac);
        settings.OutputFolder = path(QStringLiteral("named")) + u'/';
        settings.outputLayout = ConverterSettings::NameFromTags;
        settings.namePattern = QStringLiteral("{disc} of {disctotal}/{track} {track:02} of {tracktotal}");
        const ConversionRequest request = BuildConversionRequest(
            {{info.fileName(), info.absolutePath() + u'/', &row.entry}}, settings, false);
        QCOMPARE(request.tasks.size(), size_t(1));
        const QString expected = source == AudioFormat::Wma ? QStringLiteral("2 of 3/7 07 of.flac")
                                                            : QStringLiteral("2 of 3/7 07 of 12.flac");
        QCOMPARE(request.tasks[0].destinationPath, settings.OutputFolder + expected);
    }

    // A task whose artist is not the source's (the user changed it) writes its own text alone; what
    // the user left alone still arrives value by value, and the cover too.
    void anEditedTextWins_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("ogg") << int(AudioFormat::Ogg);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
        QTest::newRow("wma") << int(AudioFormat::Wma);
    }

    void anEditedTextWins() {
        QFETCH(int, output);
        const QString edited = QStringLiteral("Someone Else");
        const QString converted = convert(path(QStringLiteral("sources/tagged.flac")), output,
                                          path(QStringLiteral("out/edited-%1").arg(output)),
                                          [&edited](CConversionTask& task) { task.artist = edited; });
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.artists, QStringList{edited});
        const bool ordered = output != AudioFormat::Wma;
        QCOMPARE(InOrder(found.genres, ordered), InOrder(kGenres, ordered));
        QVERIFY(found.cover == m_jpeg);
    }

    // An MP3 source tagged with APE alone: its lists and its cover (an APE binary item, typed by its
    // bytes) reach a Vorbis comment, and an MP3 output, which gets an APE tag again, holds them as lists
    // and as the same binary item.
    void apeTagsTravel_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("ogg") << int(AudioFormat::Ogg);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
    }

    void apeTagsTravel() {
        QFETCH(int, output);
        const QString source = path(QStringLiteral("sources/ape-%1.mp3").arg(output));
        QVERIFY(encodeSource(AudioFormat::Mp3, source));
        {
            TagLib::MPEG::File mpeg(QFile::encodeName(source).constData(), false);
            TagLib::APE::Tag& tag = *mpeg.APETag(true);
            const auto add = [&tag](const char* key, const QStringList& values) {
                tag.setItem(key, TagLib::APE::Item(key, Tags(values)));
            };
            add("ARTIST", kArtists);
            add("ALBUM ARTIST", kAlbumArtists);
            add("GENRE", kGenres);
            add("COMPOSER", kComposers);
            add("TITLE", {QStringLiteral("Title")});
            add("TRACK", {QStringLiteral("7/12")});
            add("DISC", {QStringLiteral("2/3")});
            TagLib::ByteVector cover("front", 5);
            cover.append('\0');
            cover.append(Bytes(m_jpeg));
            tag.setItem("Cover Art (Front)", TagLib::APE::Item("Cover Art (Front)", cover, true));
            QVERIFY(mpeg.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers));
        }
        const QString converted = convert(source, output, path(QStringLiteral("out/ape-%1").arg(output)));
        QVERIFY(!converted.isEmpty());

        if (output == AudioFormat::Ogg) {
            const Found found = ReadOutput(output, converted);
            QCOMPARE(found.artists, kArtists);
            QCOMPARE(found.albumArtists, kAlbumArtists);
            QCOMPARE(found.genres, kGenres);
            QCOMPARE(found.composers, kComposers);
            QCOMPARE(found.disc, QStringLiteral("2"));
            QCOMPARE(found.discTotal, QStringLiteral("3"));
            QCOMPARE(found.trackTotal, QStringLiteral("12"));
            QCOMPARE(found.pictures, 1);
            QVERIFY(found.cover == m_jpeg);
            QCOMPARE(found.mimeType, QStringLiteral("image/jpeg"));
            return;
        }
        TagLib::MPEG::File mpeg(QFile::encodeName(converted).constData(), false);
        QVERIFY(mpeg.hasAPETag());
        QVERIFY(!mpeg.hasID3v2Tag());
        const TagLib::APE::ItemListMap& items = mpeg.APETag()->itemListMap();
        const auto values = [&items](const char* key) {
            const auto found = items.find(key);
            return found == items.end() ? QStringList() : Texts(found->second.values());
        };
        QCOMPARE(values("ARTIST"), kArtists);
        QCOMPARE(values("ALBUM ARTIST"), kAlbumArtists);
        QCOMPARE(values("GENRE"), kGenres);
        QCOMPARE(values("COMPOSER"), kComposers);
        QCOMPARE(values("DISC"), QStringList{QStringLiteral("2/3")});
        QCOMPARE(values("TRACK"), QStringList{QStringLiteral("7/12")});
        const auto cover = items.find("COVER ART (FRONT)");
        QVERIFY(cover != items.end());
        QCOMPARE(int(cover->second.type()), int(TagLib::APE::Item::Binary));
        const TagLib::ByteVector data = cover->second.binaryData();
        const int end = data.find(TagLib::ByteVector(1, '\0'));
        QCOMPARE(end, 5);
        QVERIFY(FromBytes(data.mid(6)) == m_jpeg);
    }
};

// The guiless main creates no GUI application, so the test also runs where there is no display.
// The .moc file has to be included because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestCarriedTags)
#include "tst_carried_tags.moc"
