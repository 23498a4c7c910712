// The colours of the file list, the progress window's log and the about box's links on a light and on a
// dark palette: the program's own colours on a light one, and every text readable on a dark one.
#include "batch/view/conversion_log_view.h"
#include "controls/hyperlink/hyperlink.h"
#include "controls/theme/theme_colours.h"
#include "tests/support/report_items.h"

#include <QApplication>
#include <QtTest>

namespace {

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    dark.setColor(QPalette::WindowText, QColor(252, 252, 252));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::AlternateBase, QColor(49, 54, 59));
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    dark.setColor(QPalette::Button, QColor(49, 54, 59));
    dark.setColor(QPalette::ButtonText, QColor(252, 252, 252));
    return dark;
}

// The application's palette for the life of one case.
class PaletteScope {
public:
    explicit PaletteScope(const QPalette& palette) : m_saved(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

constexpr double kReadable = 4.5;

// A list as the file list shows its rows: an unreadable file's row marked and its Type in red, and a
// readable one.
struct FileRows {
    ReportModel model;
    CReportCtrl list;

    FileRows() {
        ShowReportModel(list, model, {{QStringLiteral("Name")}, {QStringLiteral("Type")}});
        list.setMarkerRole(ReportModel::MarkedRole);
        list.setWarningRole(ReportModel::MarkedRole, Qt::red);
        model.setMarker([](const ReportRow& row) { return row.texts[1] == QLatin1String("Unknown"); });
        model.insertRow(0, 0, {QStringLiteral("broken.wav"), QStringLiteral("Unknown")});
        model.insertRow(1, 0, {QStringLiteral("a.wav"), QStringLiteral("WAV")});
    }
};

} // namespace

class TestDarkTheme : public QObject {
    Q_OBJECT

private slots:
    void lightPaletteKeepsTheProgramsOwnColours() {
        PaletteScope light(QApplication::style()->standardPalette());
        QVERIFY(!theme::IsDarkPalette(QApplication::palette()));

        FileRows rows;
        CReportCtrl& list = rows.list;
        QCOMPARE(list.rowBackground(0, 1), QColor(0xFF, 0xE1, 0xF1));
        QCOMPARE(list.cellTextColor(0, 1), QColor(Qt::red));
        QCOMPARE(list.rowBackground(1, 1), QColor(0xF3, 0xF5, 0xFC));
        QCOMPARE(list.cellTextColor(1, 1), QColor(Qt::black));

        ConversionLogView log;
        log.appendLines(
            {{QStringLiteral("001"), QStringLiteral("12:00:00"), QStringLiteral("ok"), LOG_INFO},
             {QStringLiteral("002"), QStringLiteral("12:00:00"), QStringLiteral("bad"), LOG_ERROR}});
        QCOMPARE(log.topLevelItem(0)->foreground(3).color(), QColor(0x00, 0x00, 0xFF));
        QCOMPARE(log.topLevelItem(1)->foreground(3).color(), QColor(0xFF, 0x00, 0x00));
        QCOMPARE(log.topLevelItem(1)->background(3).color(), QColor(0xF3, 0xF5, 0xFC));

        CHyperLink link(QStringLiteral("https://example.org"));
        QCOMPARE(link.palette().color(QPalette::WindowText).rgba(), CHyperLink::LinkColour);
    }

    void everyTextReadsOnADarkPalette() {
        PaletteScope dark(DarkPalette());
        QVERIFY(theme::IsDarkPalette(QApplication::palette()));

        FileRows rows;
        CReportCtrl& list = rows.list;
        rows.model.insertRow(2, 0, {QStringLiteral("b.wav"), QStringLiteral("WAV")});
        SetCellTextColor(list, 2, 0, QColor(0x00, 0x00, 0x80)); // a model's own dark colour
        list.setSortOrder({{1, 1}});
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column) {
                const QColor background = list.rowBackground(row, column);
                QVERIFY2(background.lightness() < 100, qPrintable(background.name()));
                QVERIFY2(theme::ContrastRatio(list.cellTextColor(row, column), background) >= kReadable,
                         qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
            }
        // The unreadable row still stands out, and its warning text is still red.
        QVERIFY(list.rowBackground(0, 0) != list.rowBackground(2, 0));
        const QColor warning = list.cellTextColor(0, 1);
        QVERIFY(warning.red() > warning.green() + 60 && warning.red() > warning.blue() + 60);
        QVERIFY(theme::ContrastRatio(list.hintColor(), list.viewport()->palette().color(QPalette::Base)) >=
                kReadable);

        CHyperLink link(QStringLiteral("https://example.org"));
        QVERIFY(theme::ContrastRatio(link.palette().color(QPalette::WindowText),
                                     link.palette().color(QPalette::Window)) >= kReadable);
    }

    // Lines shown before the desktop turned dark are recoloured with it, not left blue on dark grey.
    void theLogFollowsAPaletteChange() {
        PaletteScope light(QApplication::style()->standardPalette());
        ConversionLogView log;
        log.appendLines(
            {{QStringLiteral("001"), QStringLiteral("12:00:00"), QStringLiteral("ok"), LOG_INFO},
             {QStringLiteral("002"), QStringLiteral("12:00:00"), QStringLiteral("bad"), LOG_ERROR}});

        QApplication::setPalette(DarkPalette());
        QCoreApplication::processEvents();
        log.appendLines(
            {{QStringLiteral("003"), QStringLiteral("12:00:01"), QStringLiteral("later"), LOG_INFO}});
        for (int row = 0; row < log.topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = log.topLevelItem(row);
            QVERIFY(item->background(3).color().lightness() < 100);
            QVERIFY2(theme::ContrastRatio(item->foreground(3).color(), item->background(3).color()) >=
                         kReadable,
                     qPrintable(item->text(3)));
        }
        QCOMPARE(log.topLevelItem(0)->foreground(3).color(), log.topLevelItem(2)->foreground(3).color());
    }
};

QTEST_MAIN(TestDarkTheme)
#include "tst_dark_theme.moc"
