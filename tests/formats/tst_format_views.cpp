// The window's side of every format in the table: its item in the format menu, its toolbar image and
// its page in the Options dialog, which shows a format's stored settings and hands them back unchanged.
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "engine/formats/format_table.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>

class TestFormatViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void everyFormat_data() {
        QTest::addColumn<int>("code");
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.writes())
                QTest::newRow(format.menuText) << int(format.code);
        }
    }

    static qsizetype OutputFormatCount() {
        return std::count_if(AudioFormats().begin(), AudioFormats().end(),
                             [](const AudioFormatEntry& format) { return format.writes(); });
    }
    void everyFormat() {
        QFETCH(int, code);
        const AudioFormatEntry* format = FindAudioFormat(code);
        const FormatView* view = FindFormatView(code);
        QVERIFY(format && view);

        // The format menu holds the format's command, named by the table and checked for the format
        // that is set.
        QWidget window;
        MainCommands commands(&window);
        QAction* item = commands.action(CommandId(view->commandId));
        QVERIFY(item);
        QCOMPARE(item->text(), QString::fromLatin1(format->menuText));
        std::unique_ptr<QMenu> menu(CreateFormatMenu(commands, code, &window));
        QVERIFY(menu->actions().contains(item));
        QVERIFY(item->isChecked());
        QCOMPARE(menu->actions().size(), OutputFormatCount());

        // The toolbar's image is one of the program's icons.
        const QString icon = FormatIconPath(*view);
        QVERIFY2(QFile::exists(icon), qPrintable(icon));
        QVERIFY(!QIcon(icon).pixmap(48, 48).isNull());

        // The Options dialog opens on the format's page and OK stores exactly what it showed: settings
        // away from their defaults survive the trip through the page's lists.
        ConverterSettings settings;
        settings.OutputFolder = m_dir.path() + u'/';
        // Opus and AAC: bit rates between two steps.
        settings.output = {code, 0, 8, 1, 15, 3, 7, 9, 30, 2, 5, 7, 8, 100, 0, 100, 1, 4};
        const ConverterSettings before = settings;
        COption dialog(settings, SettingDescriber{});
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("formatList"));
        QVERIFY(list);
        QCOMPARE(list->currentText(), QString::fromLatin1(view->listText));
        dialog.accept();
        QCOMPARE(settings.output.outputFormat, code);
        for (const FormatSettingKey& key : format->settingKeys)
            QCOMPARE(settings.output.*key.field, before.output.*key.field);
    }

    // The view side lists exactly the output formats of the table, each once; a format that only
    // reads has no view (no menu command, no page).
    void viewsMatchTheTable() {
        QCOMPARE(qsizetype(FormatViews().size()), OutputFormatCount());
        for (const FormatView& view : FormatViews())
            QVERIFY(IsOutputFormat(view.code));
        for (const AudioFormatEntry& format : AudioFormats())
            QCOMPARE(FindFormatView(format.code) != nullptr, format.writes());
    }

    // The Add File(s) dialog offers every format that claims files, in the format menu's order, with
    // the first four formats' filters as they have always read, then the other audio's extensions.
    void fileDialogFilters() {
        const QString others =
            QStringLiteral("*.ape *.wv *.aif *.aiff *.aifc *.dsf *.dff *.tak *.mpc *.tta *.ac3 "
                           "*.dts *.mka *.webm *.mp4 *.m4v *.mkv *.mov *.avi *.caf *.au *.w64 *.rf64");
        QCOMPARE(
            FileDialogFilters(),
            QStringLiteral(
                "Audio Files (*.mp3 *.ogg *.wav *.wma *.m4a *.flac *.opus %1 *.cue);;Mp3 File ( "
                "*.mp3);;Ogg File ( *.ogg);;Wav File ( *.wav);;Wma File (*.wma);;M4a File ( "
                "*.m4a);;Flac File ( *.flac);;Opus File ( *.opus);;Other Audio ( %1);;Cue Sheet ( *.cue)")
                .arg(others));
    }
};

QTEST_MAIN(TestFormatViews)
#include "tst_format_views.moc"
