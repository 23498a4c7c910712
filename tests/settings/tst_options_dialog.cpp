// The Options dialog, driven through its real widgets: what each list position stores, OK's refusal,
// Reset and Cancel, and the folder chooser.
#include "engine/formats/wma/wma_format.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "settings/view/formats/wma_presets.h"
#include "settings/view/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers every message box that comes up while it lives, and keeps what they said.
class BoxAnswerer : public QObject {
public:
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                icons << box->icon();
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Every value the dialog can change, named, so a difference shows which one.
QStringList Snapshot(const ConverterSettings& s) {
    const OutputSettings& o = s.output;
    QStringList values;
    const auto add = [&](const char* name, const QString& value) {
        values << QLatin1String(name) + QLatin1Char('=') + value;
    };
    add("outputFormat", QString::number(o.outputFormat));
    add("wavSubFormat", QString::number(o.wavSubFormat));
    add("wavRateIndex", QString::number(o.wavRateIndex));
    add("wavChannels", QString::number(o.wavChannels));
    add("mp3BitrateIndex", QString::number(o.mp3BitrateIndex));
    add("mp3ChannelMode", QString::number(o.mp3ChannelMode));
    add("mp3RateIndex", QString::number(o.mp3RateIndex));
    add("wmaProfileIndex", QString::number(o.wmaProfileIndex));
    add("oggChannels", QString::number(o.oggChannels));
    add("oggRateIndex", QString::number(o.oggRateIndex));
    add("oggQuality", QString::number(o.oggQuality));
    add("sameAsSource", QString::number(s.sameAsSource));
    add("ExtensionFilter", QString::number(s.ExtensionFilter));
    add("OutputFolder", s.OutputFolder);
    add("LastFolder", s.LastFolder);
    add("jobs", QString::number(s.jobs));
    return values;
}

// Settings far from the defaults in every value.
ConverterSettings Edited() {
    ConverterSettings s = DefaultSettings();
    s.output = {AudioFormat::Wav, 0, 3, 2, 4, 4, 5, 9, 20, 1, 6, 9};
    s.sameAsSource = true;
    s.ExtensionFilter = 5;
    s.OutputFolder = QStringLiteral("/srv/converted/");
    s.LastFolder = QStringLiteral("/srv/music");
    s.jobs = 3;
    return s;
}

struct Dialog {
    COption dialog;
    explicit Dialog(ConverterSettings& settings, SettingDescriber describe = {})
        : dialog(settings, std::move(describe)) {
        dialog.show();
    }
    template <typename T> T* find(const char* name) {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    QComboBox* list(const char* name) { return find<QComboBox>(name); }
    QString labelText(const char* name) { return find<QLabel>(name)->text(); }
    bool shown(const char* name) { return !find<QWidget>(name)->isHidden(); }
    void clickOk() { find<QPushButton>("okButton")->click(); }
};

} // namespace

class TestOptionsDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        // Config.ini and the component registry go to a folder of this test's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(ConfigFilePath().startsWith(m_config.path()));
    }

    void opensWithTheDefaults() {
        ConverterSettings settings = DefaultSettings();
        Dialog d(settings);
        QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(d.list("formatList")->currentText(), QStringLiteral(" MP3  (MPEG-1 Audio Layer 3)"));
        const QString automatic = QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)");
        QCOMPARE(d.list("frequencyList")->currentText(), automatic);
        QCOMPARE(d.list("channelList")->currentText(), automatic);
        QCOMPARE(d.list("thirdList")->currentText(), QStringLiteral(" 128 kbits per second"));
        for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
            QVERIFY(d.find<QCheckBox>(box)->isChecked());
        QVERIFY(d.find<QRadioButton>("saveFilesTo")->isChecked());
        QVERIFY(d.find<QPushButton>("browseButton")->isEnabled());
        QCOMPARE(d.find<QLineEdit>("folderEdit")->text(), QDir::toNativeSeparators(DefaultOutputFolder()));
        QVERIFY(d.find<QLineEdit>("folderEdit")->isReadOnly());
        QCOMPARE(d.labelText("note"), QStringLiteral("NOTE: The Bitrate is Estimated  for Stereo 44100 Hz."));
        QCOMPARE(d.list("jobsList")->currentText(), QStringLiteral("Automatic"));
    }

    void rowsFollowTheFormat_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("frequencyLabel");
        QTest::addColumn<QString>("thirdLabel");
        QTest::addColumn<int>("frequencies");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("thirds");
        QTest::addColumn<bool>("note");
        const QString sampling = QStringLiteral("Sampling Frequency:");
        QTest::newRow("MP3") << 0 << sampling << QStringLiteral("Bits per Second:") << 10 << 5 << 17 << true;
        QTest::newRow("OGG") << 1 << sampling << QStringLiteral("Quality:") << 10 << 3 << 12 << true;
        QTest::newRow("WAV") << 2 << sampling << QStringLiteral("Codec:") << 10 << 3 << 2 << false;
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
        for (int i = 1; i < frequencies->count(); ++i)
            QCOMPARE(frequencies->itemText(i).trimmed(),
                     QStringLiteral("%1 Hertz").arg(SampleRateTable[size_t(i)]));
        QCOMPARE(bitrates->itemText(0), QStringLiteral("   8 kbits per second"));
        QCOMPARE(bitrates->itemText(16), QStringLiteral(" 320 kbits per second"));
        for (int i = 0; i < bitrates->count(); ++i)
            QVERIFY(bitrates->itemText(i).startsWith(
                QStringLiteral(" %1 kbits").arg(BitrateTable[size_t(i)], 3)));
        QCOMPARE(d.list("channelList")->itemText(3), QStringLiteral(" Joint Stereo"));
        QCOMPARE(d.list("channelList")->itemText(4), QStringLiteral(" Dual Channel"));

        d.list("formatList")->setCurrentIndex(1);
        QComboBox* qualities = d.list("thirdList");
        QCOMPARE(qualities->itemText(0), QStringLiteral(" Quality -0.1;  Estimated Bitrate:    48kbps"));
        QCOMPARE(qualities->itemText(2), QStringLiteral(" Quality\t  0.1;  Estimated Bitrate:    80kbps"));
        QCOMPARE(qualities->itemText(11), QStringLiteral(" Quality  1.0;  Estimated Bitrate:   500kbps"));
        for (int tenth = -1; tenth <= 10; ++tenth) {
            const QString text = qualities->itemText(tenth + 1);
            QVERIFY2(text.contains(QString::number(tenth / 10.0, 'f', 1)), qPrintable(text));
            QCOMPARE(text.contains(QLatin1Char('\t')), tenth > 0 && tenth % 2 == 1);
        }
    }

    void okStoresThePositions_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("third");
        QTest::addColumn<QStringList>("changed"); // the values that differ from the settings opened with
        QTest::newRow("MP3") << 0 << 8 << 3 << 16
                             << QStringList{
                                    QStringLiteral("outputFormat=2"), QStringLiteral("mp3BitrateIndex=16"),
                                    QStringLiteral("mp3ChannelMode=3"), QStringLiteral("mp3RateIndex=8")};
        QTest::newRow("OGG quality 0.6")
            << 1 << 9 << 2 << 7
            << QStringList{QStringLiteral("outputFormat=4"), QStringLiteral("oggChannels=2"),
                           QStringLiteral("oggRateIndex=9"), QStringLiteral("oggQuality=6")};
        QTest::newRow("OGG quality -0.1")
            << 1 << 0 << 0 << 0
            << QStringList{QStringLiteral("outputFormat=4"), QStringLiteral("oggChannels=0"),
                           QStringLiteral("oggRateIndex=0"), QStringLiteral("oggQuality=-1")};
        QTest::newRow("WAV") << 2 << 1 << 1 << 1
                             << QStringList{QStringLiteral("wavSubFormat=1"),
                                            QStringLiteral("wavRateIndex=1"),
                                            QStringLiteral("wavChannels=1")};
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
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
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
        QStringList expected = before;
        for (const QString& value : changed) {
            const QString name = value.section(QLatin1Char('='), 0, 0);
            for (QString& entry : expected) {
                if (entry.section(QLatin1Char('='), 0, 0) == name)
                    entry = value;
            }
        }
        QCOMPARE(Snapshot(settings), expected);
    }

    // A format code the list does not know selects nothing, and OK then keeps every encoder setting.
    void unknownFormatKeepsTheEncoderSettings() {
        ConverterSettings settings = Edited();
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
        d.list("thirdList")->setCurrentIndex(2);
        d.list("formatList")->setCurrentIndex(1);
        QCOMPARE(d.list("thirdList")->currentIndex(), settings.output.oggQuality + 1);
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
        QList<int32_t> asked;
        if (describe) {
            describer = [&asked](int32_t profile) {
                asked << profile;
                return profile % 2 ? QStringLiteral("profile %1").arg(profile) : QString();
            };
        }
        Dialog d(settings, describer);
        QComboBox* presets = d.list("frequencyList");
        QCOMPARE(presets->count(), 44);
        QCOMPARE(presets->currentIndex(), 35);
        // The texts are the fixed ones whatever the encoder says, so stored profiles keep their meaning.
        QCOMPARE(presets->itemText(35), QStringLiteral(" WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;"));
        QCOMPARE(presets->itemData(35, Qt::ToolTipRole).toString(),
                 describe ? QStringLiteral("Sonavert encodes this preset as: profile 47") : QString());
        QCOMPARE(presets->itemData(36, Qt::ToolTipRole).toString(), QString());
        QCOMPARE(presets->itemText(0), QStringLiteral(" WMA 9.2    0kbps;  8000 Hz;   Mono; CBR;"));
        QCOMPARE(presets->itemText(8), QStringLiteral(" WMA 9.2   12kbps;  8000 Hz; Stereo; CBR;"));
        QCOMPARE(presets->itemText(42), QStringLiteral(" WMA 9.2  256kbps; 44100 Hz; Stereo; CBR;"));
        QCOMPARE(BuiltInWmaPreset(39), QStringLiteral(" WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;"));
        QCOMPARE(BuiltInWmaPreset(11), QString());
        QCOMPARE(BuiltInWmaPreset(56), QString());
        if (describe) {
            // Described once, however often the list is filled again.
            d.list("formatList")->setCurrentIndex(0);
            d.list("formatList")->setCurrentIndex(3);
            QCOMPARE(asked.size(), 44);
            QCOMPARE(asked.front(), 12);
            QCOMPARE(asked.back(), 55);
        }
    }

    // The writing WMA instance describes the presets from the profile file beside the program.
    void wmaPresetsFromTheComponent() {
        QString error;
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        void* created =
            ComponentRegistry::CreateInstance(QString::fromLatin1(wmafile::kClassId), wmafile::kInterfaceId);
        QVERIFY(created);
        const WmaInstance writer(static_cast<wmafile::IWmaFile2*>(created),
                                 [](wmafile::IWmaFile2* instance) { instance->Release(); });
        const std::u16string profiles = ToComponentText(ProgramFolder() + QStringLiteral("/Sonavert.prx"));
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
            QCOMPARE(presets->itemText(i), BuiltInWmaPreset(12 + i));
            notes += !presets->itemData(i, Qt::ToolTipRole).toString().isEmpty();
        }
        QCOMPARE(texts.size(), 44);
        QCOMPARE(presets->itemText(27),
                 QStringLiteral(" WMA 9.2   63kbps; 48000 Hz; Stereo; Low Delay CBR;"));
        QVERIFY(notes > 0);
    }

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
            Dialog shown(settings);
            for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
                QCOMPARE(shown.find<QCheckBox>(box)->isChecked(), checked.contains(QLatin1String(box)));
        }
        settings.ExtensionFilter = 15 - filter;
        Dialog d(settings);
        for (const char* box : {"mp3Box", "oggBox", "wavBox", "wmaBox"})
            d.find<QCheckBox>(box)->setChecked(checked.contains(QLatin1String(box)));
        d.clickOk();
        QCOMPARE(settings.ExtensionFilter, filter);
    }

    // AAC and ALAC both write ".m4a": one box stands for the extension, with the M4A bit.
    void oneFilterBoxForM4a() {
        ConverterSettings settings = DefaultSettings();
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

    // The AAC page: the bit rate, the mode and the quality, each stored as shown; the ALAC page has one
    // row with nothing to choose.
    void m4aPages() {
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = AudioFormat::Aac;
        {
            Dialog d(settings);
            QCOMPARE(d.list("formatList")->currentText(),
                     QStringLiteral(" AAC    (Advanced Audio Coding, M4A)"));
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
        QCOMPARE(settings.output.aacBitrate, 320);
        QCOMPARE(settings.output.aacVbr, 1);
        QCOMPARE(settings.output.aacQuality, 5);

        settings.output.outputFormat = AudioFormat::Alac;
        Dialog d(settings);
        QCOMPARE(d.list("formatList")->currentText(), QStringLiteral(" ALAC   (Apple Lossless, M4A)"));
        QCOMPARE(d.list("frequencyList")->count(), 1);
        for (const char* row : {"channelLabel", "channelList", "thirdLabel", "thirdList", "note"})
            QVERIFY(!d.shown(row));
        const OutputSettings before = settings.output;
        d.clickOk();
        QCOMPARE(settings.output.aacBitrate, before.aacBitrate);
        QCOMPARE(settings.output.outputFormat, int32_t(AudioFormat::Alac));
    }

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
        d.find<QCheckBox>("mp3Box")->setChecked(true);
        d.list("formatList")->setCurrentIndex(0);
        d.list("jobsList")->setCurrentIndex(7);
        BoxAnswerer answerer;
        d.clickOk();
        if (!accepted) {
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("Invalidate Output Folder!")});
            QCOMPARE(answerer.icons.value(0), QMessageBox::Critical);
            QVERIFY(d.dialog.isVisible());
            QCOMPARE(Snapshot(settings), before);
            return;
        }
        QVERIFY(answerer.texts.isEmpty());
        QVERIFY(!d.dialog.isVisible());
        QCOMPARE(settings.OutputFolder, stored);
        QCOMPARE(settings.sameAsSource, sameAsSource ? 1 : 0);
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
        QCOMPARE(Snapshot(settings), before);

        QString title;
        QTimer::singleShot(0, this, [&] {
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!fileDialog)
                return;
            title = fileDialog->windowTitle();
            QDialog* asDialog = fileDialog; // QFileDialog hides QDialog's accept()
            accept ? asDialog->accept() : asDialog->reject();
        });
        browse->click();
        QCOMPARE(title, QStringLiteral("Specify the Output Folder"));
        QCOMPARE(d.find<QLineEdit>("folderEdit")->text(),
                 QDir::toNativeSeparators(accept ? chosen.path() : settings.OutputFolder));
        QCOMPARE(Snapshot(settings), before);
        d.clickOk();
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
        QVERIFY(QDir().mkpath(SettingsFolder()));
        QFile file(ConfigFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[OUTPUT]\nOutputFormat=4\n");
        file.close();

        ConverterSettings settings = Edited();
        const QStringList before = Snapshot(settings);
        Dialog d(settings);
        QSignalSpy resets(&d.dialog, &COption::settingsReset);
        BoxAnswerer answerer(answer);
        d.find<QPushButton>("resetButton")->click();
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Reset ALL Options, Are You Sure?")});
        QCOMPARE(answerer.icons.value(0), QMessageBox::Warning);
        if (answer == QMessageBox::No) {
            QVERIFY(QFile::exists(ConfigFilePath()));
            QCOMPARE(Snapshot(settings), before);
            QCOMPARE(resets.size(), 0);
            return;
        }
        QVERIFY(!QFile::exists(ConfigFilePath()));
        const QStringList defaults = Snapshot(DefaultSettings());
        QCOMPARE(Snapshot(settings), defaults);
        QCOMPARE(resets.size(), 1);
        // The controls show the defaults.
        QCOMPARE(d.list("formatList")->currentIndex(), 0);
        QCOMPARE(d.list("thirdList")->currentText(), QStringLiteral(" 128 kbits per second"));
        QVERIFY(d.find<QRadioButton>("saveFilesTo")->isChecked());
        QVERIFY(d.find<QCheckBox>("wavBox")->isChecked());
        QCOMPARE(d.list("jobsList")->currentIndex(), 0);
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
        d.list("formatList")->setCurrentIndex(3);
        d.list("frequencyList")->setCurrentIndex(0);
        d.list("jobsList")->setCurrentIndex(16);
        d.find<QPushButton>("cancelButton")->click();
        QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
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
        QCOMPARE(jobs->count(), 17);
        QCOMPARE(jobs->currentText(), shown);
        jobs->setCurrentIndex(16 - stored);
        d.clickOk();
        QCOMPARE(settings.jobs, 16 - stored);
    }

    // The layout, its pattern and portable names are taken over on OK; the preview shows what the
    // pattern makes of the selected file as it is typed, and OK refuses a pattern that cannot be used.
    void layoutChoices() {
        ConverterSettings settings = DefaultSettings();
        settings.OutputFolder = m_config.path() + u'/';
        Dialog d(settings);
        QStringList asked;
        d.dialog.setNamePreviewer([&asked](const ConverterSettings& shown) {
            asked << shown.namePattern;
            if (shown.namePattern.startsWith(u'/'))
                return NamePreview{{},
                                   QStringLiteral("The name pattern must be relative to the output folder.")};
            return NamePreview{shown.namePattern + QStringLiteral(".mp3"), {}};
        });
        QVERIFY(!d.find<QLineEdit>("patternEdit")->isEnabled());
        d.list("layoutList")->setCurrentIndex(ConverterSettings::NameFromTags);
        QVERIFY(d.find<QLineEdit>("patternEdit")->isEnabled());
        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("{artist}/{title}"));
        QCOMPARE(d.labelText("previewLabel"), QStringLiteral("{artist}/{title}.mp3"));

        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("/abs/{title}"));
        QCOMPARE(d.labelText("previewLabel"),
                 QStringLiteral("The name pattern must be relative to the output folder."));
        {
            BoxAnswerer answerer;
            d.clickOk();
            QCOMPARE(answerer.texts,
                     QStringList{QStringLiteral("The name pattern must be relative to the output folder.")});
        }
        QVERIFY(d.dialog.isVisible());
        QCOMPARE(settings.outputLayout, int32_t(ConverterSettings::Flat));

        d.find<QLineEdit>("patternEdit")->setText(QStringLiteral("{album}/{title}"));
        d.find<QCheckBox>("portableBox")->setChecked(true);
        d.list("existingList")->setCurrentIndex(ConverterSettings::SkipUpToDate);
        QVERIFY(!d.find<QCheckBox>("verifyBox")->isChecked());
        d.find<QCheckBox>("verifyBox")->setChecked(true);
        d.list("loudnessList")->setCurrentIndex(ConverterSettings::ReplayGainAlbum);
        QCOMPARE(d.list("onFailureList")->currentText(), QStringLiteral("Stop the Batch"));
        d.list("onFailureList")->setCurrentIndex(ConverterSettings::GoOnWithTheNext);
        d.clickOk();
        QVERIFY(settings.verifyOutputs);
        QCOMPARE(settings.onFailure, int32_t(ConverterSettings::GoOnWithTheNext));
        QCOMPARE(settings.loudness, int32_t(ConverterSettings::ReplayGainAlbum));
        QCOMPARE(settings.existingOutputs, int32_t(ConverterSettings::SkipUpToDate));
        QCOMPARE(settings.outputLayout, int32_t(ConverterSettings::NameFromTags));
        QCOMPARE(settings.namePattern, QStringLiteral("{album}/{title}"));
        QVERIFY(settings.portableNames);
    }
};

QTEST_MAIN(TestOptionsDialog)
#include "tst_options_dialog.moc"
