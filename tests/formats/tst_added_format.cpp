// A format brought in one folder of its own (the tests' raw PCM, tests/support/raw_pcm/) and registered
// at start-up: the table, the file list's lookups and filter, sonavert-cli's --format and --help, the
// format menu, the Options dialog and the Add File(s) dialog all take it from its entry, and it converts
// both ways through the pipeline, though no file outside its folder names it.
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "cli/command_line.h"
#include "engine/formats/format_table.h"
#include "filelist/file_entries.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/options_dialog.h"
#include "tests/support/raw_pcm/raw_pcm_format.h"
#include "tests/support/raw_pcm/raw_pcm_view.h"
#include "tests/support/wav_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

class TestAddedFormat : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void theTableAndTheFileListTakeIt() {
        const AudioFormatEntry* format = FindAudioFormat(kRawPcmCode);
        QVERIFY(format);
        QCOMPARE(AudioFormats().back().code, kRawPcmCode);
        QVERIFY(AudioFormat::isKnown(kRawPcmCode));
        QCOMPARE(AudioFormat::OutputExtension(kRawPcmCode), QStringLiteral("s32"));
        QCOMPARE(FormatOfExtension(QStringLiteral("take.S32")), kRawPcmCode);
        QCOMPARE(FilterExtensions(kRawPcmFilterBit), QStringList{QStringLiteral("S32")});
        QVERIFY(FilterExtensions(~0).contains(QStringLiteral("S32")));
    }

    void sonavertCliTakesIt() {
        const CommandLineResult parsed =
            ParseCommandLine({QStringLiteral("--format"), QStringLiteral("s32"), m_dir.path()}, {});
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        QCOMPARE(parsed.commandLine.settings.output.outputFormat, kRawPcmCode);
        // It has no options of its own: another format's are refused for it.
        const CommandLineResult refused =
            ParseCommandLine({QStringLiteral("--format"), QStringLiteral("s32"), QStringLiteral("--bitrate"),
                              QStringLiteral("128"), m_dir.path()},
                             {});
        QCOMPARE(refused.error, QStringLiteral("--bitrate does not apply to S32 output"));
        const QString usage = UsageText();
        QVERIFY2(usage.contains(QStringLiteral("--format wav|mp3|wma|ogg|flac|opus|aac|alac|s32\n")),
                 qPrintable(usage));
        QVERIFY(usage.contains(QStringLiteral("AAC, ALAC, S32)")));
    }

    void theWindowOffersIt() {
        QWidget window;
        MainCommands commands(&window);
        QAction* item = commands.action(CommandId(kRawPcmCommand));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("S32"));
        std::unique_ptr<QMenu> menu(CreateFormatMenu(commands, kRawPcmCode, &window));
        QVERIFY(menu->actions().contains(item));
        QVERIFY(item->isChecked());

        // After the table's output formats, before the formats that only read.
        QVERIFY(FileDialogFilters().contains(QStringLiteral(" *.opus *.s32 *.ape ")));
        QVERIFY(FileDialogFilters().contains(QStringLiteral(";;S32 File ( *.s32);;Other Audio ( *.ape ")));

        // Chosen in the Options dialog, it is the output format OK stores.
        ConverterSettings settings;
        settings.OutputFolder = m_dir.path() + u'/';
        COption dialog(settings, SettingDescriber{});
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("formatList"));
        QVERIFY(list);
        const int position = list->findText(QString::fromLatin1(kRawPcmView.listText));
        QVERIFY(position >= 0);
        list->setCurrentIndex(position);
        dialog.accept();
        QCOMPARE(settings.output.outputFormat, kRawPcmCode);
    }

    // WAV -> S32 -> WAV gives back every sample, and the format's reader tells the middle file's length.
    void convertsBothWays() {
        const QString source = path(QStringLiteral("tone.wav"));
        constexpr int64_t kFrames = 44100;
        QVERIFY(WriteToneWav(source, kRawPcmRate, kRawPcmChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kFrames,
                             440.0, 0.5));
        OutputSettings toRaw;
        toRaw.outputFormat = kRawPcmCode;
        const QString middle = path(QStringLiteral("tone.s32"));
        TaskResult result = RunTask(MakeWavTask(source, middle, toRaw), toRaw);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QCOMPARE(QFileInfo(middle).size(), kFrames * kRawPcmChannels * 4);

        MediaProperties read;
        FindAudioFormat(kRawPcmCode)->readProperties(read, middle, {});
        QVERIFY(!read.unreadable);
        QCOMPARE(read.totalSamples, kFrames * kRawPcmChannels);

        OutputSettings toWav;
        toWav.outputFormat = AudioFormat::Wav;
        const QString back = path(QStringLiteral("back.wav"));
        result = RunTask(MakeTask(middle, back, toWav), toWav);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent before;
        WavContent after;
        QVERIFY(ReadWav(source, before));
        QVERIFY(ReadWav(back, after));
        QVERIFY(after.samples == before.samples);
    }
};

int main(int argc, char** argv) {
    // Before anything reads the tables, as a program that brings a format of its own does at start-up.
    RegisterAudioFormat(kRawPcmFormat);
    RegisterFormatView(kRawPcmView);
    QApplication application(argc, argv);
    TestAddedFormat test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_added_format.moc"
