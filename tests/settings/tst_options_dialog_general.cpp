// The Options dialog's general settings, driven through its real widgets: the filter boxes, the
// output folder and its chooser, Reset and Cancel, the jobs and the layouts.
#include "tests/settings/options_dialog_fixture.h"

#include <QTest>

using namespace optionsdialogtest;

// The tests change settings through the widgets and check two moments: nothing is stored while the
// dialog is being edited, and OK stores what it shows. Reset is the exception, as it takes effect
// at once. Message boxes and the folder chooser are modal and block the call that opens them, so
// whatever answers them is set up before the click.
class TestOptionsDialogGeneral : public OptionsDialogFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // The filter is a sum of bits: WAV is 1, MP3 2, WMA 4 and OGG 8. MP3 with OGG is therefore 2 +
    // 8 = 10, and all four give 15.
    void filterBoxes_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<int>("filter");
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("wav") << QStringList{QStringLiteral("wavBox")} << 1;
        QTest::newRow("mp3 and ogg") << QStringList{QStringLiteral("mp3Box"), QStringLiteral("oggBox")} << 10;
        QTest::newRow("wma") << QStringList{QStringLiteral("wmaBox")} << 4;
        QTest::newRow("all") << QStringList{QStringLiteral("mp3Box"), QStringLiteral("oggBox"),
                                            QStringLiteral("wavBox"), QStringLiteral("wmaBox")}
                             << 15;
    }

    // The boxes show the filter's bits and OK stores the boxes' bits.
    void filterBoxes() {
        QFETCH(QStringList, checked);
        QFETCH(int, filter);
        ConverterSettings settings = DefaultSettings();
        settings.ExtensionFilter = filter;
        {
            // The first dialog is only read and never confirmed; it closes with the block, before
            // the filter is changed for the second.
            Dialog shown(settings);
            for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
                QCOMPARE(shown.find<QCheckBox>(box)->isChecked(), checked.contains(QLatin1String(box)));
        }
        // 15 - filter flips the four bits, so 10 becomes 5. Each of the four boxes then opens in
        // the opposite state and has to be changed, and a box that is not stored shows up in the
        // result.
        settings.ExtensionFilter = 15 - filter;
        Dialog d(settings);
        for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
            d.find<QCheckBox>(box)->setChecked(checked.contains(QLatin1String(box)));
        d.clickOk();
        QCOMPARE(settings.ExtensionFilter, filter);
    }

    // Every type read through FFmpeg has one box, "Other audio", on by default, with its bit of
    // FilterOff; its tooltip lists the extensions.
    void oneFilterBoxForTheOtherAudio() {
        ConverterSettings settings = DefaultSettings();
        {
            Dialog d(settings);
            // Asking for all children of that name proves that there is a single box; a lookup of
            // one child would not notice a second.
            const QList<QCheckBox*> boxes = d.dialog.findChildren<QCheckBox*>(QStringLiteral("apeBox"));
            QCOMPARE(boxes.size(), qsizetype(1));
            QCOMPARE(boxes.front()->text(), QStringLiteral("Other audio"));
            QVERIFY(boxes.front()->toolTip().startsWith(QLatin1String("*.ape *.wv *.aif ")));
            QVERIFY(boxes.front()->toolTip().contains(QLatin1String(" *.mkv ")));
            QVERIFY(boxes.front()->isChecked());
            boxes.front()->setChecked(false);
            d.clickOk();
        }
        // Clearing the box must take away its own bit, 128, and leave the lower seven bits (mask
        // 127) at their defaults.
        QCOMPARE(settings.ExtensionFilter & 128, 0);
        QCOMPARE(settings.ExtensionFilter & 127, DefaultSettings().ExtensionFilter & 127);
    }

    // AAC and ALAC both write ".m4a": one box stands for the extension, with the M4A bit.
    void oneFilterBoxForM4a() {
        ConverterSettings settings = DefaultSettings();
        // The filter opens with just the WAV bit, so the M4A box starts unchecked and ticking it
        // has to add 64 without losing the 1.
        settings.ExtensionFilter = 1;
        Dialog d(settings);
        const QList<QCheckBox*> boxes = d.dialog.findChildren<QCheckBox*>(QStringLiteral("m4aBox"));
        QCOMPARE(boxes.size(), qsizetype(1));
        QCOMPARE(boxes.front()->text(), QStringLiteral("*.m4a"));
        QVERIFY(!boxes.front()->isChecked());
        boxes.front()->setChecked(true);
        d.clickOk();
        QCOMPARE(settings.ExtensionFilter, 1 | 64);
    }

    // The folder column is what the settings hold when the dialog opens, and stored is what they
    // hold after an accepted OK. An empty folder is refused only when files are to be saved to it;
    // next to the sources it stays empty and gets no separator.
    void outputFolderOnOk_data() {
        QTest::addColumn<bool>("sameAsSource");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("separator added")
            << false << QStringLiteral("/srv/out") << true << QStringLiteral("/srv/out/");
        QTest::newRow("separator kept")
            << false << QStringLiteral("/srv/out/") << true << QStringLiteral("/srv/out/");
        QTest::newRow("empty with Same As Source") << true << QString() << true << QString();
        QTest::newRow("empty with Save Files to") << false << QString() << false << QString();
    }

    // An empty folder is refused before anything is taken over: the dialog stays open with every
    // setting as it was.
    void outputFolderOnOk() {
        QFETCH(bool, sameAsSource);
        QFETCH(QString, folder);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        ConverterSettings settings = Edited();
        settings.OutputFolder = folder;
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        d.find<QRadioButton>(sameAsSource ? "sameAsSource" : "saveFilesTo")->click();
        // The filter, the format and the number of jobs are changed as well, so a refused OK that
        // had already stored part of them would differ from the snapshot.
        d.find<QCheckBox>("mp3Box")->setChecked(true);
        d.list("formatList")->setCurrentIndex(0);
        d.list("jobsList")->setCurrentIndex(7);
        // The answerer has to exist before OK is clicked, because the message box holds up that
        // call until it is answered.
        BoxAnswerer answerer;
        d.clickOk();
        if (!accepted) {
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("Invalidate Output Folder!")});
            // value(0) returns a default when no box appeared, where indexing an empty list would
            // be out of range.
            QCOMPARE(answerer.icons.value(0), QMessageBox::Critical);
            QVERIFY(d.dialog.isVisible());
            QCOMPARE(Snapshot(settings), before);
            return;
        }
        QVERIFY(answerer.texts.isEmpty());
        QVERIFY(!d.dialog.isVisible());
        QCOMPARE(settings.OutputFolder, stored);
        QCOMPARE(settings.sameAsSource, sameAsSource ? 1 : 0);
        // The filter of Edited() is 5, the WAV and WMA bits; ticking MP3 adds 2, which makes 7.
        QCOMPARE(settings.ExtensionFilter, 5 | 2);
        QCOMPARE(settings.output.outputFormat, int(AudioFormat::Mp3));
        QCOMPARE(settings.jobs, 7);
    }

    // The radio buttons switch the browse button and change no setting; the chooser fills the edit.
    void chooseTheFolder_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void chooseTheFolder() {
        QFETCH(bool, accept);
        // The folder really exists, so the file dialog can accept it, and it is removed when the
        // test ends.
        QTemporaryDir chosen;
        ConverterSettings settings = DefaultSettings();
        settings.OutputFolder = chosen.path() + QLatin1Char('/');
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        auto* browse = d.find<QPushButton>("browseButton");
        d.find<QRadioButton>("sameAsSource")->click();
        QVERIFY(!browse->isEnabled());
        d.find<QRadioButton>("saveFilesTo")->click();
        QVERIFY(browse->isEnabled());
        // Clicking the radio buttons has changed the browse button by now, but the settings must
        // still equal the snapshot.
        QCOMPARE(Snapshot(settings), before);

        QString title;
        // The timer is started before the click because the chooser runs its own event loop inside
        // browse->click(). The shot fires in that loop, when the file dialog is the active modal
        // widget. The captured locals are still alive then, as the click has not returned.
        QTimer::singleShot(0, this, [&] {
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Without a file dialog the title stays empty, and the comparison after the click
            // fails.
            if (!fileDialog)
                return;
            title = fileDialog->windowTitle();
            // Calling through the base class still reaches the file dialog's own accept(), as the
            // function is virtual.
            QDialog* asDialog = fileDialog; // QFileDialog hides QDialog's accept()
            accept ? asDialog->accept() : asDialog->reject();
        });
        browse->click();
        QCOMPARE(title, QStringLiteral("Specify the Output Folder"));
        // A chosen folder comes back without a trailing separator, while after a cancel the edit
        // keeps the stored text, which has one.
        QCOMPARE(d.find<QLineEdit>("folderEdit")->text(),
                 QDir::toNativeSeparators(accept ? chosen.path() : settings.OutputFolder));
        QCOMPARE(Snapshot(settings), before);
        d.clickOk();
        // Both rows end with the same folder: OK appends the separator to the chosen path, and the
        // cancelled row already had it.
        QCOMPARE(settings.OutputFolder, chosen.path() + QLatin1Char('/'));
    }

    void reset_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes") << QMessageBox::Yes;
        QTest::newRow("No") << QMessageBox::No;
    }

    // Yes deletes the file the store reads and restores every default at once, also when the dialog is
    // then cancelled; No changes nothing.
    void reset() {
        QFETCH(QMessageBox::StandardButton, answer);
        // A real file is written first, so that its removal can be seen. It is closed before the
        // dialog opens, since some platforms refuse to delete an open file.
        QVERIFY(QDir().mkpath(SettingsFolder()));
        QFile file(ConfigFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[OUTPUT]\nOutputFormat=4\n");
        file.close();

        ConverterSettings settings = Edited();
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        // The spy must be connected before the click, or the signal would be missed.
        QSignalSpy resets(&d.dialog, &COption::settingsReset);
        BoxAnswerer answerer(answer);
        d.find<QPushButton>("resetButton")->click();
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Reset ALL Options, Are You Sure?")});
        QCOMPARE(answerer.icons.value(0), QMessageBox::Warning);
        // With No the file, the settings and the signal count all have to be untouched, and the
        // checks for Yes below do not apply.
        if (answer == QMessageBox::No) {
            QVERIFY(QFile::exists(ConfigFilePath()));
            QCOMPARE(Snapshot(settings), before);
            QCOMPARE(resets.size(), 0);
            return;
        }
        QVERIFY(!QFile::exists(ConfigFilePath()));
        const QStringList defaults = Snapshot(DefaultSettings());
        QCOMPARE(Snapshot(settings), defaults);
        // The signal is sent once for the whole reset, not once for each setting.
        QCOMPARE(resets.size(), 1);
        // The controls show the defaults.
        QCOMPARE(d.list("formatList")->currentIndex(), 0);
        QCOMPARE(d.list("thirdList")->currentText(), QStringLiteral(" 128 kbits per second"));
        QVERIFY(d.find<QRadioButton>("saveFilesTo")->isChecked());
        QVERIFY(d.find<QCheckBox>("wavBox")->isChecked());
        QCOMPARE(d.list("jobsList")->currentIndex(), 0);
        // Rejecting the dialog must not bring back the values it was opened with: the settings
        // still equal the defaults afterwards.
        d.dialog.reject();
        QCOMPARE(Snapshot(settings), defaults);
    }

    // Cancel takes over nothing, whatever was changed.
    void cancelKeepsTheSettings() {
        ConverterSettings settings = Edited();
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        d.find<QCheckBox>("wavBox")->setChecked(false);
        d.find<QRadioButton>("saveFilesTo")->click();
        // The format is switched before the preset is picked, because the switch refills the
        // frequency list.
        d.list("formatList")->setCurrentIndex(3);
        d.list("frequencyList")->setCurrentIndex(0);
        d.list("jobsList")->setCurrentIndex(16);
        d.find<QPushButton>("cancelButton")->click();
        QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
        // The checkbox, the radio button and all three lists were changed above, so a control that
        // wrote straight into the settings would show here.
        QCOMPARE(Snapshot(settings), before);
    }

    void jobs_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("automatic") << 0 << QStringLiteral("Automatic");
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("sixteen") << 16 << QStringLiteral("16");
    }

    // "Files converted at once" shows the stored count and stores the one chosen.
    void jobs() {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        ConverterSettings settings = DefaultSettings();
        settings.jobs = stored;
        Dialog d(settings);
        QComboBox* jobs = d.list("jobsList");
        QCOMPARE(d.labelText("jobsLabel"), QStringLiteral("Files converted at once:"));
        // Seventeen entries are Automatic and the counts 1 to 16, so a position equals the stored
        // number and 0 means Automatic.
        QCOMPARE(jobs->count(), 17);
        QCOMPARE(jobs->currentText(), shown);
        // 16 - stored gives 16, 15 and 0 for the three rows, always another entry than the one
        // shown, so OK has a change to store.
        jobs->setCurrentIndex(16 - stored);
        d.clickOk();
        QCOMPARE(settings.jobs, 16 - stored);
    }

    // The layout, its pattern and portable names are taken over on OK; the preview shows what the
    // pattern makes of the selected file as it is typed, and OK refuses a pattern that cannot be used.
    void layoutChoices() {
        ConverterSettings settings = DefaultSettings();
        // The output folder must not be empty, or OK would be refused for that reason instead of
        // for the pattern.
        settings.OutputFolder = m_config.path() + u'/';
        Dialog d(settings);
        QStringList asked;
        // The previewer receives the settings as the dialog currently shows them, not the stored
        // ones. It returns a pair: the path to show, or an error text with an empty path. This one
        // refuses patterns that start with a slash.
        d.dialog.setNamePreviewer([&asked](const ConverterSettings& shown) {
            asked << shown.namePattern;
            if (shown.namePattern.startsWith(u'/'))
                return NamePreview{{},
                                   QStringLiteral("The name pattern must be relative to the output folder.")};
            return NamePreview{shown.namePattern + QStringLiteral(".mp3"), {}};
        });
        // The pattern can be edited only with the NameFromTags layout, so the edit is disabled
        // until that layout is chosen.
        QVERIFY(!d.find<QLineEdit>("patternEdit")->isEnabled());
        d.list("layoutList")->setCurrentIndex(ConverterSettings::NameFromTags);
        QVERIFY(d.find<QLineEdit>("patternEdit")->isEnabled());
        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("{artist}/{title}"));
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("{artist}/{title}.mp3"));

        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("/abs/{title}"));
        // The error text takes the place of the path in the preview, and OK shows the same text in
        // its message box.
        QCOMPARE(d.labelText("previewLabel"),
                 QStringLiteral("The name pattern must be relative to the output folder."));
        {
            BoxAnswerer answerer;
            d.clickOk();
            QCOMPARE(answerer.texts,
                     QStringList{QStringLiteral("The name pattern must be relative to the output folder.")});
        }
        QVERIFY(d.dialog.isVisible());
        // The layout was changed in the dialog, but the refused OK must not have stored even that.
        QCOMPARE(settings.outputLayout, int32_t(ConverterSettings::Flat));

        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("{album}/{title}"));
        d.find<QCheckBox>("portableBox")->setChecked(true);
        // The enum value is used as the list position, so the entries of these lists must keep the
        // order of their enums.
        d.list("existingList")->setCurrentIndex(ConverterSettings::SkipUpToDate);
        QVERIFY(!d.find<QCheckBox>("verifyBox")->isChecked());
        d.find<QCheckBox>("verifyBox")->setChecked(true);
        QVERIFY(d.find<QCheckBox>("chunkedBox")->isChecked()); // on by default
        d.find<QCheckBox>("chunkedBox")->setChecked(false);
        d.list("loudnessList")->setCurrentIndex(ConverterSettings::ReplayGainAlbum);
        // The text is checked before the change, which shows that the dialog opened on stopping
        // and that the other choice is then really stored.
        QCOMPARE(d.list("onFailureList")->currentText(), QStringLiteral("Stop the Batch"));
        d.list("onFailureList")->setCurrentIndex(ConverterSettings::GoOnWithTheNext);
        d.clickOk();
        QVERIFY(settings.verifyOutputs);
        QVERIFY(!settings.chunked);
        QCOMPARE(settings.onFailure, int32_t(ConverterSettings::GoOnWithTheNext));
        QCOMPARE(settings.loudness, int32_t(ConverterSettings::ReplayGainAlbum));
        QCOMPARE(settings.existingOutputs, int32_t(ConverterSettings::SkipUpToDate));
        QCOMPARE(settings.outputLayout, int32_t(ConverterSettings::NameFromTags));
        QCOMPARE(settings.namePattern, QStringLiteral("{album}/{title}"));
        QVERIFY(settings.portableNames);
    }
    // The preview is what OK would make of the selected file: each choice that names the output shows
    // in it at once, the format's extension among them, before anything is taken over.
    void previewFollowsEveryChoice() {
        ConverterSettings settings = DefaultSettings();
        settings.OutputFolder = m_config.path() + u'/';
        settings.outputLayout = ConverterSettings::NameFromTags;
        settings.namePattern = QStringLiteral("{title}");
        Dialog d(settings);
        // The name is put together from the layout, the pattern, the portable flag and the
        // format's extension, so a control that fails to refresh the preview leaves an outdated
        // part in the text.
        d.dialog.setNamePreviewer([](const ConverterSettings& shown) {
            QString path = shown.outputLayout == ConverterSettings::NameFromTags ? shown.namePattern
                                                                                 : QStringLiteral("name");
            if (shown.portableNames)
                path += QStringLiteral(" (portable)");
            return NamePreview{path + u'.' + AudioFormat::OutputExtension(shown.output.outputFormat), {}};
        });
        // Setting the previewer already fills the label, before any control has been touched.
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("{title}.mp3"));
        // MP3 is the stored format, so the list starts with another one and comes back to MP3
        // last; each step is a real change. AAC shows m4a, the extension of its container and not
        // the format's name.
        const std::pair<int32_t, const char*> formats[] = {{AudioFormat::Flac, "{title}.flac"},
                                                           {AudioFormat::Aac, "{title}.m4a"},
                                                           {AudioFormat::Opus, "{title}.opus"},
                                                           {AudioFormat::Wav, "{title}.wav"},
                                                           {AudioFormat::Mp3, "{title}.mp3"}};
        for (const auto& [code, shown] : formats) {
            d.choose(code);
            QCOMPARE(d.labelText("previewLabel"), QLatin1String(shown));
        }
        // With FLAC left chosen, the changes of pattern, portable names and layout must keep its
        // extension in the preview.
        d.choose(AudioFormat::Flac);
        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("{album}/{title}"));
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("{album}/{title}.flac"));
        d.find<QCheckBox>("portableBox")->setChecked(true);
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("{album}/{title} (portable).flac"));
        d.list("layoutList")->setCurrentIndex(ConverterSettings::Flat);
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("name (portable).flac"));
        d.find<QPushButton>("cancelButton")->click();
        // The preview worked on the dialog's own values: after Cancel the stored format is still
        // MP3.
        QCOMPARE(settings.output.outputFormat, int32_t(AudioFormat::Mp3));

        // A dialog opened on a stored format previews it from the start.
        settings.output.outputFormat = AudioFormat::Opus;
        Dialog again(settings);
        again.dialog.setNamePreviewer([](const ConverterSettings& shown) {
            return NamePreview{AudioFormat::OutputExtension(shown.output.outputFormat), {}};
        });
        QCOMPARE(again.labelText("previewLabel"), QStringLiteral("opus"));
    }

    // The For Devices group shows the settings and OK takes what it shows; a value only an edited
    // Config.ini holds is shown and kept.
    void deviceRules() {
        ConverterSettings settings = Edited();
        // The rate is set by hand to a value outside the usual choices, so the dialog has to offer
        // an extra entry for it instead of falling back to another one.
        settings.output.maxSampleRate = 32000;
        Dialog d(settings);
        QCOMPARE(d.list("lossyList")->currentText(), QStringLiteral("Copy Lossy Files As They Are"));
        QCOMPARE(d.list("maxRateList")->currentText(), QStringLiteral("32000 Hz"));
        QCOMPARE(d.list("maxBitsList")->currentText(), QStringLiteral("16 bits"));
        QCOMPARE(d.list("coverSizeList")->currentText(), QStringLiteral("600 px"));
        QCOMPARE(d.find<QLineEdit>("copyAlsoEdit")->text(), QStringLiteral("*.pdf"));
        QVERIFY(d.find<QCheckBox>("playlistsBox")->isChecked());
        // Edited() writes next to the sources: nothing goes beside them.
        QVERIFY(!d.find<QLineEdit>("copyAlsoEdit")->isEnabled());
        // Two conditions must hold for extra files and playlists: the output goes to a folder of
        // its own, and the layout is not Flat. With Flat the playlist box is still disabled; with
        // KeepFolderTree both controls become usable.
        d.find<QRadioButton>("saveFilesTo")->click();
        d.list("layoutList")->setCurrentIndex(ConverterSettings::Flat);
        QVERIFY(!d.find<QCheckBox>("playlistsBox")->isEnabled());
        d.list("layoutList")->setCurrentIndex(ConverterSettings::KeepFolderTree);
        QVERIFY(d.find<QLineEdit>("copyAlsoEdit")->isEnabled());
        QVERIFY(d.find<QCheckBox>("playlistsBox")->isEnabled());
        d.clickOk();
        // OK without touching the rate list must store 32000 again, not the nearest usual rate.
        QCOMPARE(settings.output.maxSampleRate, 32000);

        Dialog again(settings);
        again.list("lossyList")->setCurrentIndex(0);
        // These entries are looked up by the number they carry, not by position, so their order
        // may change. findData() gives -1 for a missing value, which would clear the selection.
        again.list("maxRateList")->setCurrentIndex(again.list("maxRateList")->findData(96000));
        again.list("maxBitsList")->setCurrentIndex(0);
        again.list("coverSizeList")->setCurrentIndex(again.list("coverSizeList")->findData(1000));
        // Spaces around the whole text are trimmed when it is stored, while the one after the
        // comma stays.
        again.find<QLineEdit>("copyAlsoEdit")->setText(QStringLiteral("  *.txt, *.log "));
        again.find<QCheckBox>("playlistsBox")->setChecked(false);
        again.clickOk();
        QCOMPARE(settings.lossySources, int(ConverterSettings::ConvertLossy));
        // Position 0 of the bits list stores 0, while the rate and cover lists store the numbers
        // their entries carry. The parentheses keep the macro from splitting the braces at their
        // commas.
        QCOMPARE((QList<int32_t>{settings.output.maxSampleRate, settings.output.maxBits,
                                 settings.output.maxCoverSize}),
                 (QList<int32_t>{96000, 0, 1000}));
        QCOMPARE(settings.copyAlso, QStringLiteral("*.txt, *.log"));
        QVERIFY(!settings.writePlaylists);
    }
};

QTEST_MAIN(TestOptionsDialogGeneral)
#include "tst_options_dialog_general.moc"
