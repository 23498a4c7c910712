// The Options dialog's format pages, driven through its real widgets: the defaults, what each list
// position stores, the tables the lists index, the WMA presets and the M4A pages.
#include "tests/settings/options_dialog_fixture.h"

#include <QTest>

using namespace optionsdialogtest;

// Qt Test runs each private slot as a test, once per row where a slot of the same name plus _data
// exists. Tests build their own ConverterSettings and open a dialog on them; the dialog writes
// into those settings on OK, so results are read back from the same object. Widgets are found by
// object name, and renaming one in the dialog breaks the lookups here. Positions 0 to 3 of
// formatList are MP3, OGG, WAV and WMA, which is not the order of the stored format codes.
class TestOptionsDialog : public OptionsDialogFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void opensWithTheDefaults() {
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(d.list("formatList")->currentText(), QStringLiteral(" MP3  (MPEG-1 Audio Layer 3)"));
        const QString automatic = QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)");
        QCOMPARE(d.list("frequencyList")->currentText(), automatic);
        QCOMPARE(d.list("channelList")->currentText(), automatic);
        // The third list is the bit rate on the MP3 page. Its text is compared with the leading
        // space, because the entries are padded to line up.
        QCOMPARE(d.list("thirdList")->currentText(), QStringLiteral(" 128 kbits per second"));
        for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
            QVERIFY(d.find<QCheckBox>(box)->isChecked());
        QVERIFY(d.find<QRadioButton>("saveFilesTo")->isChecked());
        QVERIFY(d.find<QPushButton>("browseButton")->isEnabled());
        // The edit shows the folder with the platform's separators, so the expected path is
        // converted the same way before comparing.
        QCOMPARE(d.find<QLineEdit>("folderEdit")->text(), QDir::toNativeSeparators(DefaultOutputFolder()));
        QVERIFY(d.find<QLineEdit>("folderEdit")->isReadOnly());
        QCOMPARE(d.labelText("note"), QStringLiteral("NOTE: The Bitrate is Estimated  for Stereo 44100 Hz."));
        QCOMPARE(d.list("jobsList")->currentText(), QStringLiteral("Automatic"));
    }

    // The position is a row of formatList, the three counts are the lengths of the lists behind
    // the labels, and note tells whether the bitrate note is shown.
    void rowsFollowTheFormat_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("frequencyLabel");
        QTest::addColumn<QString>("thirdLabel");
        QTest::addColumn<int>("frequencies");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("thirds");
        QTest::addColumn<bool>("note");
        const QString sampling = QStringLiteral("Sampling Frequency:");
        // Ten frequencies are Automatic plus nine rates, and 17 bit rates fill positions 0 to 16.
        QTest::newRow("MP3") << 0 << sampling << QStringLiteral("Bits per Second:") << 10 << 5 << 17 << true;
        // Twelve qualities run from -0.1 to 1.0 in steps of a tenth, so the list starts one step
        // below zero.
        QTest::newRow("OGG") << 1 << sampling << QStringLiteral("Quality:") << 10 << 3 << 12 << true;
        QTest::newRow("WAV") << 2 << sampling << QStringLiteral("Codec:") << 10 << 3 << 4 << false;
        // WMA puts its 44 presets in the frequency list and leaves the other two empty. The third
        // label stays blank here because the test does not compare the labels of hidden rows.
        QTest::newRow("WMA") << 3 << QStringLiteral("Preset:") << QString() << 44 << 0 << 0 << false;
    }

    // The labels, the rows shown and the lengths of the lists, also after passing through WMA.
    void rowsFollowTheFormat() {
        QFETCH(int, position);
        QFETCH(QString, frequencyLabel);
        QFETCH(QString, thirdLabel);
        QFETCH(int, frequencies);
        QFETCH(int, channels);
        QFETCH(int, thirds);
        QFETCH(bool, note);
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        // Passing through WMA first empties the channel and third lists and hides their rows, so
        // the other formats have to bring them back. For the WMA row the second call sets the
        // position already current, which emits no change signal, and the checks then see what the
        // first call left.
        d.list("formatList")->setCurrentIndex(3);
        d.list("formatList")->setCurrentIndex(position);
        QCOMPARE(d.labelText("frequencyLabel"), frequencyLabel);
        QCOMPARE(d.list("frequencyList")->count(), frequencies);
        const bool wma = position == 3;
        for (const char* row : {"channelLabel", "channelList", "thirdLabel", "thirdList"})
            QCOMPARE(d.shown(row), !wma);
        QCOMPARE(d.shown("note"), note);
        QCOMPARE(d.list("channelList")->count(), channels);
        QCOMPARE(d.list("thirdList")->count(), thirds);
        if (!wma) {
            QCOMPARE(d.labelText("channelLabel"), QStringLiteral("Channel Mode:"));
            QCOMPARE(d.labelText("thirdLabel"), thirdLabel);
        }
        // The jobs row belongs to no format, so it has to stay visible on all four pages.
        QVERIFY(d.shown("jobsList"));
    }

    // Positions of the frequency and bit-rate lists index the tables the encoders use.
    void listsIndexTheTables() {
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        QComboBox* frequencies = d.list("frequencyList");
        QComboBox* bitrates = d.list("thirdList");
        QCOMPARE(frequencies->itemText(1), QStringLiteral("   8000 Hertz"));
        QCOMPARE(frequencies->itemText(9), QStringLiteral(" 48000 Hertz"));
        // The loop starts at 1 because entry 0 is Automatic, not a rate. From there a list
        // position is the table index with no offset, so inserting or reordering entries on one
        // side alone would make the encoders use another rate than the one shown.
        for (int i = 1; i < frequencies->count(); ++i)
            QCOMPARE(frequencies->itemText(i).trimmed(),
                     QStringLiteral("%1 Hertz").arg(SampleRateTable[size_t(i)]));
        QCOMPARE(bitrates->itemText(0), QStringLiteral("   8 kbits per second"));
        QCOMPARE(bitrates->itemText(16), QStringLiteral(" 320 kbits per second"));
        // The field width 3 right-aligns the number: 8 becomes two spaces and 8, 320 fills the
        // field. Bit rates have no Automatic entry, so this loop covers the list from position 0.
        for (int i = 0; i < bitrates->count(); ++i)
            QVERIFY(bitrates->itemText(i).startsWith(
                QStringLiteral(" %1 kbits").arg(BitrateTable[size_t(i)], 3)));
        QCOMPARE(d.list("channelList")->itemText(3), QStringLiteral(" Joint Stereo"));
        QCOMPARE(d.list("channelList")->itemText(4), QStringLiteral(" Dual Channel"));

        d.list("formatList")->setCurrentIndex(1);
        QComboBox* qualities = d.list("thirdList");
        // The spacing is part of the text: some entries pad with spaces and others, such as
        // position 2, with a tab. The comparisons are exact, so tidying the padding in the dialog
        // fails here.
        QCOMPARE(qualities->itemText(0), QStringLiteral(" Quality -0.1;  Estimated Bitrate:    48kbps"));
        QCOMPARE(qualities->itemText(2), QStringLiteral(" Quality\t  0.1;  Estimated Bitrate:    80kbps"));
        QCOMPARE(qualities->itemText(11), QStringLiteral(" Quality  1.0;  Estimated Bitrate:   500kbps"));
        // A quality in tenths sits at its value plus one: -1 is position 0, 5 is position 6 and 10
        // is position 11. The same offset turns a position into the stored oggQuality.
        for (int tenth = -1; tenth <= 10; ++tenth) {
            const QString text = qualities->itemText(tenth + 1);
            QVERIFY2(text.contains(QString::number(tenth / 10.0, 'f', 1)), qPrintable(text));
            // The tab appears in 0.1, 0.3, 0.5, 0.7 and 0.9, which are positions 2, 4, 6, 8 and
            // 10, and in none of the others.
            QCOMPARE(text.contains(QLatin1Char('\t')), tenth > 0 && tenth % 2 == 1);
        }
    }

    // The first four columns are list positions, with -1 for a list the page leaves empty. The
    // last holds name=value entries, which must be spelled as Snapshot() spells them.
    void okStoresThePositions_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("third");
        QTest::addColumn<QStringList>("changed"); // the values that differ from the settings opened with
        // Position 0 stores format code 2, so the dialog has to translate between positions and
        // codes. The frequency, channel and bit rate positions are stored unchanged.
        QTest::newRow("MP3") << 0 << 8 << 3 << 16
                             << QStringList{
                                    QStringLiteral("outputFormat=2"), QStringLiteral("mp3BitrateIndex=16"),
                                    QStringLiteral("mp3ChannelMode=3"), QStringLiteral("mp3RateIndex=8")};
        // Position 7 is quality 0.6 and is stored as 6, in tenths, one less than the position.
        QTest::newRow("OGG quality 0.6")
            << 1 << 9 << 2 << 7
            << QStringList{QStringLiteral("outputFormat=4"), QStringLiteral("oggChannels=2"),
                           QStringLiteral("oggRateIndex=9"), QStringLiteral("oggQuality=6")};
        // The lowest position checks the negative end: position 0 must store -1, not 0.
        QTest::newRow("OGG quality -0.1")
            << 1 << 0 << 0 << 0
            << QStringList{QStringLiteral("outputFormat=4"), QStringLiteral("oggChannels=0"),
                           QStringLiteral("oggRateIndex=0"), QStringLiteral("oggQuality=-1")};
        // The WAV rows name no outputFormat because Edited() already holds the WAV code; if that
        // changed, these three rows would need the entry too.
        QTest::newRow("WAV") << 2 << 1 << 1 << 1
                             << QStringList{QStringLiteral("wavSubFormat=1"),
                                            QStringLiteral("wavRateIndex=1"),
                                            QStringLiteral("wavChannels=1")};
        QTest::newRow("WAV signed 24 bit")
            << 2 << 9 << 2 << 2
            << QStringList{QStringLiteral("wavSubFormat=2"), QStringLiteral("wavRateIndex=9"),
                           QStringLiteral("wavChannels=2")};
        QTest::newRow("WAV 32 bit float")
            << 2 << 0 << 0 << 3
            << QStringList{QStringLiteral("wavSubFormat=3"), QStringLiteral("wavRateIndex=0"),
                           QStringLiteral("wavChannels=0")};
        // A preset is stored as its profile number, which is the position plus 12: position 0
        // gives 12 and position 43 gives 55.
        QTest::newRow("WMA first preset")
            << 3 << 0 << -1 << -1
            << QStringList{QStringLiteral("outputFormat=3"), QStringLiteral("wmaProfileIndex=12")};
        QTest::newRow("WMA last preset")
            << 3 << 43 << -1 << -1
            << QStringList{QStringLiteral("outputFormat=3"), QStringLiteral("wmaProfileIndex=55")};
    }

    // OK stores the chosen format's positions and nothing of the other formats.
    void okStoresThePositions() {
        QFETCH(int, format);
        QFETCH(int, frequency);
        QFETCH(int, channel);
        QFETCH(int, third);
        QFETCH(QStringList, changed);
        ConverterSettings settings = Edited();
        // The snapshot is taken before the dialog opens, since OK writes into the same settings
        // object and the old values would be gone afterwards.
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        // The format has to be chosen first: choosing it refills the other lists from the stored
        // settings, and positions picked earlier would be lost.
        d.list("formatList")->setCurrentIndex(format);
        d.list("frequencyList")->setCurrentIndex(frequency);
        if (channel >= 0) {
            d.list("channelList")->setCurrentIndex(channel);
            d.list("thirdList")->setCurrentIndex(third);
        }
        if (format == 1 && third == 7)
            QCOMPARE(d.list("thirdList")->currentText(),
                     QStringLiteral(" Quality  0.6;  Estimated Bitrate:   192kbps"));
        d.clickOk();
        QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
        // The expected result is the old snapshot with the listed entries replaced. Names are
        // compared whole, up to the equals sign, so a name that is the beginning of another cannot
        // replace it. A name the snapshot lacks replaces nothing.
        QStringList expected = before;
        for (const QString& value : changed) {
            const QString name = value.section(QLatin1Char('='), 0, 0);
            for (QString& entry : expected) {
                if (entry.section(QLatin1Char('='), 0, 0) == name)
                    entry = value;
            }
        }
        // Comparing the whole snapshot catches a page that writes a setting of another format, not
        // just a wrong value in the chosen one.
        QCOMPARE(Snapshot(settings), expected);
    }

    // A format code the list does not know selects nothing, and OK then keeps every encoder setting.
    void unknownFormatKeepsTheEncoderSettings() {
        ConverterSettings settings = Edited();
        // The test needs a code that no entry of formatList stands for. A new format that took
        // code 9 would select an entry and break the check for -1 below.
        settings.output.outputFormat = 9;
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        QCOMPARE(d.list("formatList")->currentIndex(), -1);
        d.clickOk();
        QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Snapshot(settings), before);
    }

    // Switching formats shows the stored settings of the format chosen, not what was picked before.
    void switchingFormatsShowsTheStoredSettings() {
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        // The third list is the bit rate for MP3 and the quality for OGG. If position 2 survived
        // the switch, OGG would show quality 0.1 instead of its stored value.
        d.list("thirdList")->setCurrentIndex(2);
        d.list("formatList")->setCurrentIndex(1);
        QCOMPARE(d.list("thirdList")->currentIndex(), settings.output.oggQuality + 1);
        // Coming back to MP3 shows 128 again: the earlier pick was not stored, because the
        // settings change on OK and not on a switch of format.
        d.list("formatList")->setCurrentIndex(0);
        QCOMPARE(d.list("thirdList")->currentText(), QStringLiteral(" 128 kbits per second"));
    }

    void wmaPresets_data() {
        QTest::addColumn<bool>("describe");
        QTest::newRow("built-in texts") << false;
        QTest::newRow("described by the caller, as tooltips where it differs") << true;
    }

    void wmaPresets() {
        QFETCH(bool, describe);
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = AudioFormat::Wma;
        SettingDescriber describer;
        // The describer records its calls here by reference, so the list is declared before the
        // dialog and outlives it.
        QList<int32_t> asked;
        if (describe) {
            describer = [&asked](int32_t profile) {
                asked << profile;
                // Odd profiles get a text and even ones an empty string, so one run covers both a
                // preset with a tooltip and one without.
                return profile % 2 ? QStringLiteral("profile %1").arg(profile) : QString();
            };
        }
        Dialog d(settings, describer);
        QComboBox* presets = d.list("frequencyList");
        QCOMPARE(presets->count(), 44);
        // Position 35 is profile 47, an odd number, so with the describer it carries a tooltip;
        // position 36 is profile 48 and must have none.
        QCOMPARE(presets->currentIndex(), 35);
        // The texts are the fixed ones whatever the encoder says, so stored profiles keep their meaning.
        QCOMPARE(presets->itemText(35), QStringLiteral(" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"));
        QCOMPARE(presets->itemData(35, Qt::ToolTipRole).toString(),
                 describe ? QStringLiteral("Sonavert encodes this preset as: profile 47") : QString());
        QCOMPARE(presets->itemData(36, Qt::ToolTipRole).toString(), QString());
        QCOMPARE(presets->itemText(0), QStringLiteral(" WMA 9.2    0kbps;  8000 Hz;   Mono; CBR;"));
        QCOMPARE(presets->itemText(8), QStringLiteral(" WMA 9.2   12kbps;  8000 Hz; Stereo; CBR;"));
        QCOMPARE(presets->itemText(42), QStringLiteral(" WMA 9.2  256kbps; 44100 Hz; Stereo; CBR;"));
        // BuiltInWmaPreset() takes the profile number, not the list position: profile 39 is
        // position 27. The numbers 11 and 56 lie just outside the range 12 to 55 and give an empty
        // text.
        QCOMPARE(BuiltInWmaPreset(39), QStringLiteral(" WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;"));
        QCOMPARE(BuiltInWmaPreset(11), QString());
        QCOMPARE(BuiltInWmaPreset(56), QString());
        if (describe) {
            // Described once, however often the list is filled again.
            d.list("formatList")->setCurrentIndex(0);
            d.list("formatList")->setCurrentIndex(3);
            // Profiles 12 to 55 make 44 calls. Returning to WMA fills the list a second time, so
            // asking again for each entry would give 88.
            QCOMPARE(asked.size(), 44);
            QCOMPARE(asked.front(), 12);
            QCOMPARE(asked.back(), 55);
        }
    }

    // The writing WMA instance describes the presets from the profile file beside the program.
    void wmaPresetsFromTheComponent() {
        QString error;
        // The library has to lie beside the test program, and registering it must come before
        // CreateInstance(), which looks the class up. On failure the test stops with the
        // component's error text.
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        void* created =
            ComponentRegistry::CreateInstance(QString::fromLatin1(wmafile::kClassId), wmafile::kInterfaceId);
        QVERIFY(created);
        // The instance is released through the given deleter and not deleted. The describer below
        // captures the holder by value, so the component stays alive as long as the dialog may
        // still ask it.
        const WmaInstance writer(static_cast<wmafile::IWmaFile2*>(created),
                                 [](wmafile::IWmaFile2* instance) { instance->Release(); });
        const std::u16string profiles = ToComponentText(ProgramFolder() + QStringLiteral("/Sonavert.prx"));
        // The profile file is set before the dialog is built, because the descriptions come from
        // it.
        QCOMPARE(writer->SetProfileFile(profiles.c_str()), wmafile::kOk);
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = AudioFormat::Wma;
        COption dialog(settings,
                       [writer](int32_t profile) { return WmaProfileDescription(writer, profile); });
        auto* presets = dialog.findChild<QComboBox*>(QStringLiteral("frequencyList"));
        QCOMPARE(presets->count(), 44);
        QCOMPARE(presets->currentText(), QStringLiteral(" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"));
        QCOMPARE(presets->itemText(43), QStringLiteral(" WMA 9.2  320kbps; 44100 Hz; Stereo; CBR;"));
        // Every entry is distinct and reads as the fixed list does; where the component's rate differs,
        // the tooltip says what it makes.
        QSet<QString> texts;
        int notes = 0;
        for (int i = 0; i < presets->count(); ++i) {
            texts.insert(presets->itemText(i));
            // The fixed list is indexed by profile, hence 12 + i for the entry at position i.
            QCOMPARE(presets->itemText(i), BuiltInWmaPreset(12 + i));
            // The comparison adds 0 or 1, so notes ends as the number of presets with a tooltip.
            // Only its being above zero is checked, since the exact number depends on what the
            // component describes.
            notes += !presets->itemData(i, Qt::ToolTipRole).toString().isEmpty();
        }
        // A set drops duplicates, so 44 texts for 44 entries means that no two presets read the
        // same.
        QCOMPARE(texts.size(), 44);
        QCOMPARE(presets->itemText(27),
                 QStringLiteral(" WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;"));
        QVERIFY(notes > 0);
    }

    // The AAC page: the bit rate, the mode and the quality, each stored as shown; the ALAC page has one
    // row with nothing to choose.
    void m4aPages() {
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = AudioFormat::Aac;
        {
            // The inner block closes the first dialog before the same settings are opened again as
            // ALAC.
            Dialog d(settings);
            QCOMPARE(d.list("formatList")->currentText(),
                     QStringLiteral(" AAC    (Advanced Audio Coding, M4A)"));
            // The AAC page gives the three lists new roles: the frequency list holds the bit rate,
            // the channel list the mode and the third list the quality.
            QCOMPARE(d.labelText("frequencyLabel"), QStringLiteral("Bits per Second:"));
            QCOMPARE(d.labelText("channelLabel"), QStringLiteral("Bitrate Mode:"));
            QCOMPARE(d.labelText("thirdLabel"), QStringLiteral("Quality:"));
            QVERIFY(d.shown("channelList") && d.shown("thirdList") && !d.shown("note"));
            QCOMPARE(d.list("frequencyList")->currentText(), QStringLiteral(" 192 kbits per second"));
            QCOMPARE(d.list("frequencyList")->itemText(0), QStringLiteral("  32 kbits per second"));
            QCOMPARE(d.list("channelList")->currentText(), QStringLiteral(" Constant Bitrate (CBR)"));
            QCOMPARE(d.list("thirdList")->count(), 5);
            QCOMPARE(d.list("thirdList")->currentIndex(), 2);
            d.list("frequencyList")->setCurrentIndex(d.list("frequencyList")->count() - 1);
            d.list("channelList")->setCurrentIndex(1);
            d.list("thirdList")->setCurrentIndex(4);
            d.clickOk();
        }
        // AAC stores the bit rate itself, 320, where MP3 stores a position in its table. The
        // quality is one more than its position: position 4 is stored as 5.
        QCOMPARE(settings.output.aacBitrate, 320);
        QCOMPARE(settings.output.aacVbr, 1);
        QCOMPARE(settings.output.aacQuality, 5);

        settings.output.outputFormat = AudioFormat::Alac;
        Dialog d(settings);
        QCOMPARE(d.list("formatList")->currentText(), QStringLiteral(" ALAC   (Apple Lossless, M4A)"));
        // The AAC values chosen above are still in the settings, so OK on the ALAC page must leave
        // the 320 alone although the frequency list now has a single entry.
        QCOMPARE(d.list("frequencyList")->count(), 1);
        for (const char* row : {"channelLabel", "channelList", "thirdLabel", "thirdList", "note"})
            QVERIFY(!d.shown(row));
        const OutputSettings before = settings.output;
        d.clickOk();
        QCOMPARE(settings.output.aacBitrate, before.aacBitrate);
        QCOMPARE(settings.output.outputFormat, int32_t(AudioFormat::Alac));
    }

    void mp3ModeAndTagRows_data() {
        QTest::addColumn<int>("mode");              // position in the Bitrate Mode list
        QTest::addColumn<int>("quality");           // position in the VBR Quality list
        QTest::addColumn<int>("tag");               // position in the ID3 Tag list
        QTest::addColumn<QList<int32_t>>("stored"); // mp3Vbr, mp3VbrQuality, mp3Id3Version
        // The tag list runs from the newer version to the older: position 0 stores 4 and position
        // 1 stores 3. The mode and the VBR quality are stored as their positions.
        QTest::newRow("CBR and ID3v2.4 as before") << 0 << 2 << 0 << QList<int32_t>{0, 2, 4};
        QTest::newRow("VBR V0, ID3v2.3") << 1 << 0 << 1 << QList<int32_t>{1, 0, 3};
        QTest::newRow("VBR V9") << 1 << 9 << 0 << QList<int32_t>{1, 9, 4};
    }
    // The MP3 page's later rows: the mode first (CBR, then VBR), the quality usable only with VBR and
    // the bit rate only with CBR, and the tag version (ID3v2.4 first); other formats hide them.
    void mp3ModeAndTagRows() {
        QFETCH(int, mode);
        QFETCH(int, quality);
        QFETCH(int, tag);
        QFETCH(QList<int32_t>, stored);
        ConverterSettings settings = DefaultSettings();
        {
            Dialog d(settings);
            QCOMPARE(d.labelText("fourthLabel"), QStringLiteral("Bitrate Mode:"));
            QCOMPARE(d.labelText("fourthSideLabel"), QStringLiteral("VBR Quality:"));
            QCOMPARE(d.labelText("fifthLabel"), QStringLiteral("ID3 Tag:"));
            QComboBox* modes = d.list("fourthList");
            QComboBox* qualities = d.list("fourthSideList");
            QComboBox* tags = d.list("fifthList");
            QCOMPARE(modes->itemText(0), QStringLiteral(" CBR"));
            QCOMPARE(modes->itemText(1), QStringLiteral(" VBR"));
            QCOMPARE(qualities->count(), 10);
            QCOMPARE(qualities->itemText(0), QStringLiteral(" V0 (Best)"));
            QCOMPARE(qualities->currentText(), QStringLiteral(" V2 (Default)"));
            QCOMPARE(tags->itemText(0), QStringLiteral(" ID3v2.4"));
            QCOMPARE(tags->itemText(1), QStringLiteral(" ID3v2.3"));
            QCOMPARE(modes->currentIndex(), 0);
            QCOMPARE(tags->currentIndex(), 0);
            modes->setCurrentIndex(mode);
            // The lists react as the mode changes, before OK. On the MP3 page the third list is
            // the bit rate.
            QCOMPARE(d.list("thirdList")->isEnabled(), mode == 0);
            QCOMPARE(qualities->isEnabled(), mode == 1);
            // Setting a position from code works on a disabled list too, so the CBR row can still
            // set the quality, and it is stored although CBR does not use it.
            qualities->setCurrentIndex(quality);
            tags->setCurrentIndex(tag);
            for (const char* row : {"fourthList", "fourthSideList", "fifthList"})
                QVERIFY(d.shown(row));
            d.list("formatList")->setCurrentIndex(1); // OGG
            for (const char* row : {"fourthLabel", "fourthList", "fourthSideList", "fifthLabel", "fifthList"})
                QVERIFY(!d.shown(row));
            // OGG keeps its quality in the third list. A list greyed out by MP3's VBR mode must
            // come back here, or the OGG quality could not be changed.
            QVERIFY(d.list("thirdList")->isEnabled());
            d.list("formatList")->setCurrentIndex(0);
            QCOMPARE(modes->currentIndex(), 0); // the page shows the stored settings again
            // The switch to OGG and back dropped the earlier picks, so they are made again before
            // OK.
            modes->setCurrentIndex(mode);
            qualities->setCurrentIndex(quality);
            tags->setCurrentIndex(tag);
            d.clickOk();
        }
        const OutputSettings& o = settings.output;
        // The outer parentheses keep the commas inside the braces from being read as separate
        // arguments of the macro.
        QCOMPARE((QList<int32_t>{o.mp3Vbr, o.mp3VbrQuality, o.mp3Id3Version}), stored);
        // A second dialog on the stored values checks the way back, from value to position: tag
        // version 3 must select position 1.
        Dialog again(settings);
        QCOMPARE(again.list("fourthList")->currentIndex(), mode);
        QCOMPARE(again.list("fourthSideList")->currentIndex(), quality);
        QCOMPARE(again.list("fifthList")->currentIndex(), tag);
    }
    void modeGreysOutWhatDoesNotApply_data() {
        QTest::addColumn<int>("format"); // AudioFormat code
        QTest::addColumn<int>("mode");   // position in the Bitrate Mode list
        QTest::addColumn<bool>("bitrate");
        QTest::addColumn<bool>("quality");
        QTest::newRow("AAC CBR uses the bit rate") << int(AudioFormat::Aac) << 0 << true << false;
        QTest::newRow("AAC VBR uses the quality") << int(AudioFormat::Aac) << 1 << false << true;
        // Opus aims at the bit rate in both modes; its page has no quality row.
        QTest::newRow("Opus CBR") << int(AudioFormat::Opus) << 0 << true << false;
        QTest::newRow("Opus VBR") << int(AudioFormat::Opus) << 1 << true << false;
    }
    // The AAC page greys out the bit rate or the quality, whichever its mode does not use, as the
    // stored mode opens and as the mode changes; another format gets every list back.
    void modeGreysOutWhatDoesNotApply() {
        QFETCH(int, format);
        QFETCH(int, mode);
        QFETCH(bool, bitrate);
        QFETCH(bool, quality);
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = format;
        // Both modes are set, so the row's mode is the stored one whichever of the two formats is
        // opened.
        settings.output.aacVbr = mode;
        settings.output.opusVbr = mode;
        Dialog d(settings);
        QComboBox* rates = d.list("frequencyList");
        QComboBox* modes = d.list("channelList");
        QComboBox* qualities = d.list("thirdList");
        QCOMPARE(modes->currentIndex(), mode);
        QCOMPARE(rates->isEnabled(), bitrate);
        // Opus shows no third row, so the quality counts as usable only when its list is both
        // enabled and shown.
        QCOMPARE(qualities->isEnabled() && d.shown("thirdList"), quality);
        // 1 - mode picks the other of the two modes. The mode list must stay enabled in either, or
        // there would be no way back.
        modes->setCurrentIndex(1 - mode);
        QVERIFY(modes->isEnabled());
        if (format == AudioFormat::Aac) {
            QCOMPARE(rates->isEnabled(), !bitrate);
            QCOMPARE(qualities->isEnabled(), !quality);
        } else {
            QVERIFY(rates->isEnabled());
        }
        // Going back to the row's mode leaves the AAC VBR row with a disabled bit rate, which the
        // next formats have to enable again.
        modes->setCurrentIndex(mode);
        QCOMPARE(rates->isEnabled(), bitrate);
        for (const int other : {int(AudioFormat::Mp3), int(AudioFormat::Flac)}) {
            // choose() takes a format code, unlike setCurrentIndex() on formatList, which takes a
            // position.
            d.choose(other);
            QVERIFY(rates->isEnabled());
            QVERIFY(modes->isEnabled());
        }
        d.choose(AudioFormat::Mp3);
        QVERIFY(qualities->isEnabled()); // MP3's bit rate, in its stored CBR mode
        d.clickOk();
        // OK was pressed on the MP3 page, so the mode toggled on the AAC page must not have
        // reached the settings.
        QCOMPARE(settings.output.aacVbr, mode);
    }
};

// The macro supplies main(). The .moc file is included below because a class with Q_OBJECT defined
// in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestOptionsDialog)
#include "tst_options_dialog.moc"
