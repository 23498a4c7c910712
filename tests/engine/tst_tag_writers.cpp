// The tag writers on real MP3, Ogg Vorbis and WMA files: the tag kinds of each format keep every
// text, the output format's tags are written, and failures are reported.
#include "tests/engine/tag_writers_fixture.h"

#include <QTest>

using namespace tagwriterstest;

// Each test runs a writer on an output file through a Run, then reopens the file by its path, so
// what is checked is what reached the disk and not the state of the writer. The writers return 1
// on success and 0 on failure, and the observer holds whatever they reported.
class TestTagWriters : public TagWritersFixture {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name and runs it once before the tests; if it fails, they are
    // not run.
    void initTestCase() { setUpCase(); }

    // Which kinds an MP3 output carries, for every kind of source; every other kind is removed. Texts
    // from no tag of the source (a cue sheet's, for a track of an untagged image) get both ID3 kinds.
    void mpegTagKindsFollowTheSource_data() {
        // Both int columns are bit masks: 0x01 is ID3v1, 0x02 ID3v2 and 0x04 APE, as the checks in
        // the test below read them. 0x08 and 0x10 stand for the tags of WMA and Ogg Vorbis
        // sources.
        QTest::addColumn<int>("sourceTagTypes");
        QTest::addColumn<bool>("withTexts");
        QTest::addColumn<int>("expected");
        QTest::newRow("ID3v1 + ID3v2") << 0x03 << true << 0x03;
        QTest::newRow("ID3v1 only") << 0x01 << true << 0x01;
        QTest::newRow("ID3v2 only") << 0x02 << true << 0x02;
        QTest::newRow("APE only") << 0x04 << true << 0x04;
        QTest::newRow("ID3v1 + ID3v2 + APE") << 0x07 << true << 0x07;
        QTest::newRow("WMA source") << 0x08 << true << 0x03;
        QTest::newRow("Ogg Vorbis source") << 0x10 << true << 0x03;
        // 0x04 keeps APE, and the bit outside the three MPEG kinds adds both ID3 kinds: 0x04 |
        // 0x03 = 0x07. With 0x04 alone, as in the APE row above, no ID3 tag is added.
        QTest::newRow("APE and an unassigned kind") << 0x44 << true << 0x07;
        // This row and the next have the same empty mask; the texts alone decide between no tag at
        // all and 0x03.
        QTest::newRow("no tags (WAV source)") << 0x00 << false << 0x00;
        QTest::newRow("texts of no tag (cue sheet)") << 0x00 << true << 0x03;
    }

    // The expected mask is checked three ways: in the task, through TagLib and in the raw bytes. A
    // kind that is not expected must be absent, so a leftover tag fails the row just as a missing
    // one does.
    void mpegTagKindsFollowTheSource() {
        QFETCH(int, sourceTagTypes);
        QFETCH(bool, withTexts);
        QFETCH(int, expected);

        const QString output = outputFrom(QStringLiteral("tagged.mp3"));
        Run r(output, AudioFormat::Mp3, TagType(sourceTagTypes), withTexts ? PlainTexts() : Texts());
        QCOMPARE(WriteMpegTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());
        // WriteMpegTags leaves the mask it decided on in the task, so the decision can be checked
        // apart from the file.
        QCOMPARE(int(r.run.task.tagTypesToWrite), expected);

        // The false skips the audio properties; the tags are all that is read here.
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        // The has...Tag calls tell what the file on disk contains. A non-null tag pointer would
        // not prove that, since TagLib may hand out a tag object for a kind the file lacks.
        QCOMPARE(file.hasID3v1Tag(), bool(expected & 0x01));
        QCOMPARE(file.hasID3v2Tag(), bool(expected & 0x02));
        QCOMPARE(file.hasAPETag(), bool(expected & 0x04));

        // The same, from the bytes: an ID3v2 header at the start, an ID3v1 block at the end, an APE footer.
        const QByteArray bytes = ReadAll(output);
        QCOMPARE(bytes.startsWith("ID3"), bool(expected & 0x02));
        // An ID3v1 tag is a block of exactly 128 bytes that begins with TAG.
        QCOMPARE(bytes.right(128).startsWith("TAG"), bool(expected & 0x01));
        // Searched for in the whole file, because an ID3v1 block can follow the APE tag and shift
        // it away from the end.
        QCOMPARE(bytes.contains("APETAGEX"), bool(expected & 0x04));
        if (expected & 0x01)
            QCOMPARE(FromTag(file.ID3v1Tag()->title()), QStringLiteral("Title"));
        if (expected & 0x02)
            QCOMPARE(FromTag(file.ID3v2Tag()->title()), QStringLiteral("Title"));
        if (expected & 0x04)
            QCOMPARE(FromTag(file.APETag()->title()), QStringLiteral("Title"));
    }

    // The three tests that keep every text share these rows. A new row needs a track of number 7
    // and total 12, because those two values are fixed in the checks and not taken from the row.
    void id3v2AndApeKeepEveryText_data() { addTextRows(); }

    void id3v2AndApeKeepEveryText() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.mp3"));
        // 0x07 asks for all three kinds at once, so one written file serves the ID3v2, APE and
        // ID3v1 checks.
        Run r(output, AudioFormat::Mp3, 0x07, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        TagLib::ID3v2::Tag* id3v2 = file.ID3v2Tag();
        QVERIFY(id3v2);
        // TRCK is expected to hold the track text whole, number and total together, unlike the
        // ID3v1 track further down.
        const std::pair<const char*, QString> frames[] = {
            {"TPE1", texts.artist}, {"TPE2", texts.albumArtist}, {"TALB", texts.album},
            {"TRCK", texts.track},  {"TIT2", texts.title},       {"TCON", texts.genre},
            {"TDRC", texts.year},   {"TENC", kEncoderText},
        };
        for (const auto& [id, expected] : frames) {
            const TagLib::ID3v2::FrameList list = id3v2->frameList(id);
            // Exactly one frame for each id: a writer that added its frame beside an old one would
            // leave two. The check also guards the front() calls that follow.
            QVERIFY2(list.size() == 1, id);
            QCOMPARE(FromTag(list.front()->toString()), expected);
            // toString() gives decoded text and hides how it was stored, so the encoding is
            // checked on the frame itself. Latin-1 would lose characters outside its range.
            auto* frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(list.front());
            QVERIFY2(frame && frame->textEncoding() == TagLib::String::UTF16, id);
        }
        // The comment stays out of the loop above because COMM is a CommentsFrame, and the cast to
        // TextIdentificationFrame would give null.
        QCOMPARE(FromTag(id3v2->comment()), texts.comment);
        const TagLib::ID3v2::FrameList comments = id3v2->frameList("COMM");
        QCOMPARE(comments.size(), 1u);
        QCOMPARE(dynamic_cast<TagLib::ID3v2::CommentsFrame*>(comments.front())->textEncoding(),
                 TagLib::String::UTF16);

        TagLib::APE::Tag* ape = file.APETag();
        QVERIFY(ape);
        // TagLib files APE items under upper-case keys, whatever the spelling in the file, so
        // these are lookup keys. The stored spelling is checked separately below, through key().
        const std::pair<const char*, QString> items[] = {
            {"ARTIST", texts.artist},     {"ALBUM ARTIST", texts.albumArtist},
            {"ALBUM", texts.album},       {"TRACK", texts.track},
            {"TITLE", texts.title},       {"GENRE", texts.genre},
            {"DATE", texts.year},         {"COMMENT", texts.comment},
            {"ENCODED BY", kEncoderText},
        };
        const TagLib::APE::ItemListMap& map = ape->itemListMap();
        for (const auto& [key, expected] : items) {
            QVERIFY2(map.contains(key), key);
            QCOMPARE(FromTag(map[key].toString()), expected);
        }
        QCOMPARE(FromTag(map["ENCODED BY"].key()), QStringLiteral("Encoded By"));

        // ID3v1 takes the number before the slash.
        QCOMPARE(file.ID3v1Tag()->track(), 7u);

        QCOMPARE(probeTitle(output), texts.title);
    }

    void vorbisCommentKeepsEveryText_data() { addTextRows(); }

    // The track is split here: "7/12" must come back as TRACKNUMBER 7 and TRACKTOTAL 12, where
    // ID3v2 and APE keep it in one text.
    void vorbisCommentKeepsEveryText() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.ogg"));
        Run r(output, AudioFormat::Ogg, 0x10, texts);
        QCOMPARE(WriteVorbisTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::Ogg::Vorbis::File file(QFile::encodeName(output).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        const TagLib::Ogg::FieldListMap fields = file.tag()->fieldListMap();
        // The album artist under both names an Ogg Vorbis file has had it under; the track's number and
        // total ("7/12") in fields of their own.
        const std::pair<const char*, QString> expectedFields[] = {
            {"ARTIST", texts.artist},
            {"ALBUM ARTIST", texts.albumArtist},
            {"ALBUMARTIST", texts.albumArtist},
            {"ALBUM", texts.album},
            {"TRACKNUMBER", QStringLiteral("7")},
            {"TRACKTOTAL", QStringLiteral("12")},
            {"TITLE", texts.title},
            {"GENRE", texts.genre},
            {"DATE", texts.year},
            {"COMMENT", texts.comment},
            {"ENCODED BY", kEncoderText},
        };
        // Exactly one value each: the fixture's ARTIST, TITLE, GENRE and TRACKNUMBER were replaced.
        for (const auto& [name, expected] : expectedFields) {
            QVERIFY2(fields.contains(name), name);
            // A Vorbis comment may hold several values under one name, so reading the first alone
            // would miss an old value left beside the new one.
            QCOMPARE(fields[name].size(), 1u);
            QCOMPARE(FromTag(fields[name].front()), expected);
        }

        QCOMPARE(probeTitle(output), texts.title);
    }

    void asfAttributesKeepEveryTextAndAppend_data() { addTextRows(); }

    // Artist and title are read through the tag's own accessors, as ASF keeps them in its content
    // description; the other texts are looked up as named attributes. That includes the comment,
    // which is expected under "Description".
    void asfAttributesKeepEveryTextAndAppend() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.wma"));
        Run r(output, AudioFormat::Wma, 0x08, texts);
        QCOMPARE(WriteAsfTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::ASF::File file(QFile::encodeName(output).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        TagLib::ASF::Tag* tag = file.tag();
        QCOMPARE(FromTag(tag->artist()), texts.artist);
        QCOMPARE(FromTag(tag->title()), texts.title);

        // Gathers every value stored under a name. A missing attribute gives an empty list and a
        // repeated one a longer list, so comparing whole lists catches both.
        const auto values = [tag](const char* name) {
            QStringList list;
            for (const TagLib::ASF::Attribute& attribute : tag->attribute(name))
                list << FromTag(attribute.toString());
            return list;
        };
        // The fixture already had an album and a genre: ours are stored beside them. (Which comes first
        // when read back depends on where in the header TagLib finds each.)
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        // Both sides are sorted, because a row's album may sort before or after "Old Album".
        QCOMPARE(sorted(values("WM/AlbumTitle")), sorted({QStringLiteral("Old Album"), texts.album}));
        QCOMPARE(sorted(values("WM/Genre")), sorted({QStringLiteral("Rock"), texts.genre}));
        // From here on one value is expected for each name, so a second one would fail the
        // comparison.
        QCOMPARE(values("WM/AlbumArtist"), QStringList{texts.albumArtist});
        QCOMPARE(values("WM/TrackNumber"), QStringList{texts.track});
        QCOMPARE(values("WM/Year"), QStringList{texts.year});
        QCOMPARE(values("Description"), QStringList{texts.comment});
        QCOMPARE(values("WM/EncodedBy"), QStringList{kEncoderText});

        QCOMPARE(probeTitle(output), texts.title);
    }

    // The entry point of the encoder thread picks the writer by output format.
    void writesTheTagsOfTheOutputFormat_data() {
        // The last column says whether the file's bytes must change. The return value cannot show
        // that: it is 1 in every row, also where there is nothing to write.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("WAV") << QStringLiteral("plain.wav") << int(AudioFormat::Wav) << false;
        QTest::newRow("MP3") << QStringLiteral("fresh.mp3") << int(AudioFormat::Mp3) << true;
        QTest::newRow("WMA") << QStringLiteral("tagged.wma") << int(AudioFormat::Wma) << true;
        QTest::newRow("Ogg Vorbis") << QStringLiteral("tagged.ogg") << int(AudioFormat::Ogg) << true;
        // 9 has no writer. The MP3 fixture could take tags, so falling back to the MPEG writer
        // would change its bytes and fail the row.
        QTest::newRow("unknown format") << QStringLiteral("fresh.mp3") << 9 << false;
    }

    void writesTheTagsOfTheOutputFormat() {
        QFETCH(QString, fixture);
        QFETCH(int, outputFormat);
        QFETCH(bool, tagged);

        const QString output = outputFrom(fixture);
        const QByteArray before = ReadAll(output);
        // The source kind is 0x10 in every row, so the writer must follow the output format; by
        // the table above, the MP3 row gets both ID3 kinds.
        Run r(output, outputFormat, 0x10, PlainTexts());
        QCOMPARE(WriteOutputTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());
        QCOMPARE(ReadAll(output) != before, tagged);
        if (tagged)
            QCOMPARE(probeTitle(output), QStringLiteral("Title"));
    }

    // A cancelled or failed encoder may leave an empty MP3: it still gets its tags.
    void emptyMpegOutputGetsTags() {
        const QString output = path(QStringLiteral("empty.mp3"));
        // The temporary QFile creates the file and closes it at the end of the statement, leaving
        // zero bytes on disk.
        QVERIFY(QFile(output).open(QIODevice::WriteOnly));
        // The final 0 starts the run as already stopped. The writer must still write the tags and
        // must not set the flag again.
        Run r(output, AudioFormat::Mp3, 0x03, PlainTexts(), 0);
        QCOMPARE(WriteMpegTags(r.run), 1);
        QVERIFY(!r.run.control->running.load());
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(FromTag(file.ID3v2Tag()->title()), QStringLiteral("Title"));
        QCOMPARE(FromTag(file.ID3v1Tag()->title()), QStringLiteral("Title"));
    }

    // Outputs that cannot take tags: the failure line names the file, the task's status is left alone and
    // an existing file is not changed.
    void failureIsReportedAndStatusKept_data() {
        // The obstacle column names what is done to the output before the writer runs. The running
        // column is the status before the call, and the same value is expected afterwards.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("running");
        const std::pair<QString, int> formats[] = {{QStringLiteral("tagged.mp3"), AudioFormat::Mp3},
                                                   {QStringLiteral("tagged.ogg"), AudioFormat::Ogg},
                                                   {QStringLiteral("tagged.wma"), AudioFormat::Wma}};
        for (const auto& [fixture, format] : formats) {
            // Kept in a variable because addRow's %s needs a char pointer, and all four rows use
            // it.
            const QByteArray name = fixture.toLatin1();
            QTest::addRow("%s, writes denied by the kernel", name.constData())
                << fixture << format << QStringLiteral("landlock") << 1;
            QTest::addRow("%s, no write permission", name.constData())
                << fixture << format << QStringLiteral("permission") << 1;
            QTest::addRow("%s, output vanished", name.constData())
                << fixture << format << QStringLiteral("missing") << 1;
            // The rows with status 0 show that a failure is reported after a cancel too, and that
            // reporting it does not set the status back to 1.
            QTest::addRow("%s, output is a folder, batch cancelled", name.constData())
                << fixture << format << QStringLiteral("folder") << 0;
        }
        // Without its headers an Ogg Vorbis or WMA file has no tag to fill; an empty MP3 does (see above).
        QTest::newRow("empty Ogg Vorbis output")
            << QStringLiteral("tagged.ogg") << int(AudioFormat::Ogg) << QStringLiteral("empty") << 1;
        QTest::newRow("empty WMA output")
            << QStringLiteral("tagged.wma") << int(AudioFormat::Wma) << QStringLiteral("empty") << 1;
    }

    // First the obstacle is put in place, then the file's bytes are recorded, then the writer
    // runs, in this process or in a child. Both ways fill the same three variables, so the checks
    // at the end are shared by all rows.
    void failureIsReportedAndStatusKept() {
        QFETCH(QString, fixture);
        QFETCH(int, outputFormat);
        QFETCH(QString, obstacle);
        QFETCH(int, running);

        QString output = outputFrom(fixture);
        QVERIFY(!output.isEmpty());
        if (obstacle == QLatin1String("missing")) {
            QVERIFY(QFile::remove(output));
        } else if (obstacle == QLatin1String("folder")) {
            // The file has to go first: mkdir fails while the name is taken.
            QVERIFY(QFile::remove(output));
            QVERIFY(QDir().mkdir(output));
        } else if (obstacle == QLatin1String("empty")) {
            QVERIFY(QFile(output).resize(0));
        } else if (obstacle == QLatin1String("permission")) {
            QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            // Root ignores permission bits, so opening the file is the real test of whether the
            // obstacle works. ReadWrite does not truncate, and the temporary closes the file at
            // once.
            if (QFile(output).open(QIODevice::ReadWrite))
                QSKIP("this process may write to read-only files (root); the kernel-denied rows cover it");
        } else if (obstacle == QLatin1String("landlock") && !LandlockAvailable()) {
            QSKIP("the kernel offers no Landlock to deny writes; the permission rows cover this case");
        }
        // Taken after the obstacle is in place, so the "empty" rows compare with an empty file and
        // not with the fixture's bytes.
        const QByteArray before = ReadAll(output);

        Run r(output, outputFormat, 0x03, PlainTexts(), running);
        // -1 is neither a result nor a status that the rows expect, so a value that was never
        // filled in fails the checks.
        int result = -1;
        int runningAfter = -1;
        QStringList errors;
        // A Landlock restriction cannot be lifted once applied, so it goes to a child, and this
        // process can still write for the rows that follow. The outcome is taken from the
        // ChildResult instead of from r.
        if (obstacle == QLatin1String("landlock")) {
            const ChildResult child = RunWithWritesDenied(r);
            QVERIFY2(child.ran, "the child with writes denied did not report");
            result = child.result;
            runningAfter = child.running;
            errors = child.errors;
        } else {
            result = WriteOutputTags(r.run);
            runningAfter = r.run.control->running.load();
            errors = r.observer->errors();
        }

        QCOMPARE(result, 0);
        // The list must hold this one line and nothing else, so a failure reported twice fails as
        // well.
        QCOMPARE(errors, QStringList{kFailure + QDir::toNativeSeparators(output)});
        QCOMPARE(runningAfter, running);
        QCOMPARE(ReadAll(output), before);
        // Comparing bytes does not show whether the name exists, so this row also checks that the
        // writer did not create the file it could not find.
        if (obstacle == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(output));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTagWriters)
#include "tst_tag_writers.moc"
