// The About box and the Help menu's links: the box's texts and where its links lead, the user guide
// opened only when it lies in the program folder, the addresses of Download and Support, and the guide
// that the build puts beside the program.
#include "app/about_dialog.h"
#include "app/help_links.h"
#include "controls/hyperlink/hyperlink.h"
#include "tests/support/recording_shell.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Shows real widgets, clicks them and compares the addresses that reach a RecordingShell, so what
// counts is the URL handed over and how often. The link, guide and address tests are table driven:
// a slot ending in _data supplies the rows that the slot of the same name fetches. Dialogs,
// folders and recorders are local to each run, so no row sees what another left behind. LabelTexts
// serves the box test and passes over hyperlinks, so a text found there stands in a plain label.
// The last test reads the guide on disk.
QStringList LabelTexts(const QWidget& parent) {
    QStringList texts;
    for (const QLabel* label : parent.findChildren<QLabel*>())
        if (!qobject_cast<const CHyperLink*>(label))
            texts << label->text();
    return texts;
}

} // namespace

class TestAboutHelp : public QObject {
    Q_OBJECT

private slots:
    void aboutBox() {
        CAboutDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Sonavert"));
        QVERIFY(LabelTexts(dialog).contains(QStringLiteral("Sonavert 7.2.8")));

        const auto pictures = dialog.findChildren<QLabel*>();
        // The icon is recognised by size alone among all labels. The device independent size is
        // the pixel size divided by the pixel ratio, so a 96 by 96 pixmap with ratio 2 also counts
        // as 48 by 48. A label without a picture gives a null pixmap and is passed over.
        const bool hasIcon = std::any_of(pictures.begin(), pictures.end(), [](const QLabel* label) {
            const QPixmap picture = label->pixmap();
            return !picture.isNull() && picture.deviceIndependentSize() == QSizeF(48, 48);
        });
        QVERIFY(hasIcon);

        int etched = 0;
        // QLabel derives from QFrame, so this search returns the labels too; the shape and the
        // shadow together single out the etched lines.
        for (const QFrame* frame : dialog.findChildren<QFrame*>())
            if (frame->frameShape() == QFrame::HLine && frame->frameShadow() == QFrame::Sunken)
                ++etched;
        QCOMPARE(etched, 2);

        // Equal limits mean a fixed size: the user cannot resize the box.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->buttons().size(), 1);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        QVERIFY(ok);
        // The click is delivered before mouseClick returns, so the dialog's state can be checked
        // on the next line without waiting.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aboutLinks_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QUrl>("opens");

        QTest::newRow("home page") << QStringLiteral("Homepage:")
                                   << QStringLiteral("https://sonavert.brisklyn.com")
                                   << QUrl(QStringLiteral("https://sonavert.brisklyn.com"));
        QTest::newRow("support mail")
            << QStringLiteral("Support:") << QStringLiteral("support@sonavert.brisklyn.com")
            << QUrl(QStringLiteral("mailto:support@sonavert.brisklyn.com"));
    }
    // Each link sits beside its label, shows its text, and a click opens its address.
    void aboutLinks() {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(QUrl, opens);

        CAboutDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* form = dialog.findChild<QFormLayout*>();
        QVERIFY(form);

        // Searching by row ties the link to the label beside it. The pointer stays null both when
        // no label has the text and when the field next to it is not a CHyperLink, and the check
        // below then names the label.
        CHyperLink* link = nullptr;
        for (int row = 0; row < form->rowCount(); ++row) {
            auto* rowLabel = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            if (rowLabel && rowLabel->text() == label)
                link = qobject_cast<CHyperLink*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        }
        QVERIFY2(link, qPrintable(label));
        QCOMPARE(link->text(), shown);
        QVERIFY(link->isVisible());

        RecordingShell shell;
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        // Comparing the whole list also fails when the click opens nothing or opens the address
        // twice.
        QCOMPARE(shell.opened, QList<QUrl>{opens});
        QVERIFY(link->isVisited());
    }

    void helpContent_data() {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("guideFile");
        QTest::addColumn<bool>("guideFolder");
        QTest::addColumn<bool>("opened");

        QTest::newRow("guide present") << QStringLiteral("program") << true << false << true;
        QTest::newRow("guide missing") << QStringLiteral("program") << false << false << false;
        // Something exists at the guide's path here, but it is a folder, so a mere test for
        // existence would not be enough.
        QTest::newRow("a folder named like the guide") << QStringLiteral("program") << false << true << false;
        // Characters that a URL built from the text would misread.
        QTest::newRow("folder with a blank, a hash and a percent")
            << QStringLiteral("my #1 100% program") << true << false << true;
    }
    void helpContent() {
        QFETCH(QString, folderName);
        QFETCH(bool, guideFile);
        QFETCH(bool, guideFolder);
        QFETCH(bool, opened);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkdir(folderName));
        const QString folder = root.filePath(folderName);
        const QString guide = folder + QStringLiteral("/Help.html");
        if (guideFile) {
            QFile file(guide);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html></html>");
        }
        if (guideFolder)
            QVERIFY(QDir(folder).mkdir(QStringLiteral("Help.html")));

        RecordingShell opener;
        OpenHelpContent(folder);
        // The count comes before first(), which must not be called on an empty list; a failed
        // QCOMPARE leaves the test here.
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        if (opened) {
            QVERIFY(opener.opened.first().isLocalFile());
            // The path must survive the trip through the URL. Parsed as URL text, "my #1 100%
            // program" would end its path at the hash and lose the rest, guide name included, to
            // the fragment.
            QCOMPARE(opener.opened.first().toLocalFile(), guide);
        }
    }

    void helpAddresses_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QUrl>("opens");

        QTest::newRow("Download") << 0 << QUrl(QStringLiteral("https://sonavert.brisklyn.com/download"));
        QTest::newRow("Email Support") << 1 << QUrl(QStringLiteral("mailto:support@sonavert.brisklyn.com"));
        QTest::newRow("Online Support") << 2 << QUrl(QStringLiteral("https://sonavert.brisklyn.com/support"));
    }
    void helpAddresses() {
        QFETCH(int, command);
        QFETCH(QUrl, opens);

        // The `command` column is an index into this array, so the order must match the rows: 0
        // download, 1 mail, 2 online support.
        void (*const commands[])() = {&OpenDownloadPage, &OpenEmailSupport, &OpenOnlineSupport};
        RecordingShell opener;
        commands[command]();
        QCOMPARE(opener.opened, QList<QUrl>{opens});
    }

    // The tests run from the program folder of the build, where Help Content looks for the guide.
    void guideShipsBesideTheProgram() {
        QFile guide(QCoreApplication::applicationDirPath() + QStringLiteral("/Help.html"));
        QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(guide.fileName()));
        const QString html = QString::fromUtf8(guide.readAll());

        QVERIFY(html.contains(QStringLiteral("<title>")));
        // Self-contained: it opens offline and runs nothing.
        for (const char* outside : {"<script", "src=", "url(", "@import", "<link", "<iframe"})
            QVERIFY2(!html.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
    }
};

// Creates the QApplication that the widgets need, then runs the slots in their order of
// declaration.
QTEST_MAIN(TestAboutHelp)
#include "tst_about_help.moc"
