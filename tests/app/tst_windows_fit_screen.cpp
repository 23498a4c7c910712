// The windows at twice the size, and at the usual size, on a 1600x1000 screen (the scale factor and
// the screen are set by the test's environment): the main window, Options with every format and the progress
// window stay inside the screen's available area with their buttons, and the status bar's first two panes
// show their texts whole.
#include "batch/view/conversion_progress_window.h"
#include "controls/window_layout/window_placement.h"
#include "platform/window_state/window_state_store.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/options_dialog.h"
#include "tests/app/main_window_fixture.h"

#include <QComboBox>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace mainwindowtest;

namespace {

QRect Available(const QWidget& window) {
    return window.screen()->availableGeometry();
}

QString Describe(const QRect& rect) {
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The widget's rectangle on the screen.
QRect OnScreen(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class TestWindowsFitScreen : public MainWindowFixture {
    Q_OBJECT
    int m_scale = 0;

private slots:
    void initTestCase() {
        setUpCase();
        // Without the environment the checks below would pass at any size.
        m_scale = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
        QVERIFY(m_scale == 1 || m_scale == 2);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(),
                 QRect(0, 0, 1600 / m_scale, 1000 / m_scale));
    }
    void cleanup() { tearDown(); }

    void optionsFitWithEveryFormat_data() {
        QTest::addColumn<int>("format");
        for (const FormatView& view : FormatViews())
            QTest::newRow(view.listText) << int(view.code);
    }
    void optionsFitWithEveryFormat() {
        QFETCH(int, format);
        ConverterSettings settings = DefaultSettings();
        settings.output.outputFormat = format;
        COption dialog(settings);
        dialog.setNamePreviewer([](const ConverterSettings&) {
            return NamePreview{QStringLiteral("Artist/Album/01 - Title.opus"), {}};
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = Available(dialog);
        QVERIFY2(available.contains(dialog.frameGeometry()), qPrintable(Describe(dialog.frameGeometry())));
        for (const char* name : {"resetButton", "okButton", "cancelButton"}) {
            auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY(button && button->isVisible());
            QVERIFY(available.contains(OnScreen(button)));
        }
        // The groups that do not fit scroll, and every row can be scrolled to.
        auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("groupArea"));
        QVERIFY(area);
        auto* verify = dialog.findChild<QWidget*>(QStringLiteral("verifyBox"));
        area->ensureWidgetVisible(verify);
        QVERIFY(area->viewport()->rect().contains(
            QRect(verify->mapTo(area->viewport(), QPoint(0, 0)), verify->size())));
        QVERIFY(available.contains(OnScreen(verify)));
    }

    // At twice the size the groups scroll up and down only, and take all the height the buttons leave;
    // at the usual size nothing scrolls.
    void optionsScrollUpAndDownOnly() {
        ConverterSettings settings = DefaultSettings();
        COption dialog(settings);
        auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("groupArea"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        if (m_scale == 1) {
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
            return;
        }
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QVERIFY(dialog.frameGeometry().height() > Available(dialog).height() * 3 / 4);
    }

    // A format with fewer rows closes them up, so the rows under them follow its own, and the dialog
    // keeps the size it opened with, whichever format it opened on.
    void optionsCloseUpUnusedRowsAndKeepTheirSize() {
        for (const FormatView& opened : FormatViews()) {
            ConverterSettings settings = DefaultSettings();
            settings.output.outputFormat = opened.code;
            COption dialog(settings);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QSize size = dialog.size();
            auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("formatList"));
            auto* jobs = dialog.findChild<QWidget*>(QStringLiteral("jobsList"));
            QMap<int32_t, int> jobsTop;
            for (int i = 0; i < formats->count(); ++i) {
                formats->setCurrentIndex(i);
                QApplication::processEvents();
                QCOMPARE(dialog.size(), size);
                jobsTop[FormatViews()[size_t(i)].code] = jobs->y();
            }
            // MP3 uses every row; Opus two of them, ALAC one.
            QVERIFY(jobsTop[AudioFormat::Opus] < jobsTop[AudioFormat::Mp3]);
            QVERIFY(jobsTop[AudioFormat::Alac] < jobsTop[AudioFormat::Opus]);
        }
    }

    void progressWindowFits_data() {
        QTest::addColumn<QSize>("stored"); // the placement a session left, empty for none
        QTest::newRow("first time") << QSize();
        QTest::newRow("left at the usual scale") << QSize(1200, 900);
    }
    void progressWindowFits() {
        QFETCH(QSize, stored);
        if (stored.isValid()) {
            QWidget earlier;
            earlier.setGeometry(QRect(QPoint(10, 10), stored));
            WindowStateStore store;
            QVERIFY(SavePlacement(&earlier, ProgressWindowPlacementKey, store));
        }
        auto batch = std::make_shared<ConversionBatch>();
        CConvProg window(std::make_shared<BatchSession>(batch), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = Available(window);
        QVERIFY2(available.contains(window.frameGeometry()), qPrintable(Describe(window.frameGeometry())));
        for (QPushButton* button : window.findChildren<QPushButton*>())
            QVERIFY(available.contains(OnScreen(button)));
    }

    void mainWindowAndItsStatusPanesFit() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(Available(window).contains(window.frameGeometry()),
                 qPrintable(Describe(window.frameGeometry())));
        MainStatusBar& bar = window.statusPanes();
        const QString selection = QStringLiteral("1234 file(s) selected, 123456.78 MB   123:45:67");
        bar.setPane(0, QStringLiteral("1234 file(s)   123456.78 MB   123:45:67"), false);
        bar.setPane(1, selection, false);
        for (int pane : {0, 1}) {
            const QLabel* label = bar.pane(pane);
            QCOMPARE(label->text(), bar.paneText(pane));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) < label->width());
            QVERIFY(label->geometry().right() < bar.width());
        }
        QCOMPARE(bar.paneText(1), selection);
        QVERIFY(bar.pane(1)->geometry().left() >= bar.pane(0)->geometry().right());
        // Where the window is narrow the format summary gives up the room, ends in an ellipsis and keeps
        // its whole text as a tooltip; where it is wide it shows its whole text.
        const QLabel* summary = bar.pane(2);
        QCOMPARE(bar.paneTooltip(2), bar.paneText(2));
        if (m_scale == 1) {
            QCOMPARE(summary->text(), bar.paneText(2));
            return;
        }
        QVERIFY(summary->text() != bar.paneText(2));
        QVERIFY(summary->text().endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(TestWindowsFitScreen)
#include "tst_windows_fit_screen.moc"
