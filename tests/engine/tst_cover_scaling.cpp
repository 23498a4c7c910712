// Covers scaled down for devices: images of each kind a tag holds, made by ffmpeg, fitted within a limit
// with their aspect kept and measured again by ffprobe; covers within the limit, and bytes that are no
// image, come back byte for byte; the same bytes in one batch are scaled once and alike.
#include "engine/tags/cover_scaling.h"
#include "tests/support/tool_runner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCoverScaling : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // An image of `size` ("WxH") in the kind the extension names, as ffmpeg writes it.
    QByteArray image(const QString& size, const QString& extension) {
        const QString file = m_dir.filePath(size + u'.' + extension);
        if (!QFile::exists(file) &&
            !RunTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=") + size,
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), file}))
            return {};
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // "codec,width,height" as ffprobe decodes the bytes.
    QString probe(const QByteArray& bytes) {
        const QString file = m_dir.filePath(QStringLiteral("probe.img"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return {};
        out.close();
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                       QStringLiteral("csv=p=0"), file});
        ffprobe.waitForFinished();
        return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    }

private slots:
    void fitsWithinTheLimit_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected"); // empty: unchanged
        QTest::newRow("jpeg wide") << QStringLiteral("3000x2000") << QStringLiteral("jpg") << 600
                                   << QStringLiteral("mjpeg,600,400");
        QTest::newRow("png tall") << QStringLiteral("900x1800") << QStringLiteral("png") << 600
                                  << QStringLiteral("mjpeg,300,600");
        QTest::newRow("bmp square") << QStringLiteral("1000x1000") << QStringLiteral("bmp") << 500
                                    << QStringLiteral("mjpeg,500,500");
        QTest::newRow("gif thin") << QStringLiteral("2000x40") << QStringLiteral("gif") << 500
                                  << QStringLiteral("mjpeg,500,10");
        QTest::newRow("webp") << QStringLiteral("1200x800") << QStringLiteral("webp") << 600
                              << QStringLiteral("mjpeg,600,400");
        QTest::newRow("one side over")
            << QStringLiteral("601x100") << QStringLiteral("png") << 600 << QStringLiteral("mjpeg,600,100");
        QTest::newRow("at the limit")
            << QStringLiteral("600x400") << QStringLiteral("jpg") << 600 << QString();
        QTest::newRow("within") << QStringLiteral("500x400") << QStringLiteral("png") << 600 << QString();
        QTest::newRow("no limit") << QStringLiteral("3000x2000") << QStringLiteral("jpg") << 0 << QString();
    }
    void fitsWithinTheLimit() {
        QFETCH(QString, size);
        QFETCH(QString, extension);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        CoverPicture cover;
        cover.data = image(size, extension);
        QVERIFY(!cover.data.isEmpty());
        cover.mimeType = ResolvedMimeType(QString(), cover.data);
        cover.description = QStringLiteral("front");
        cover.width = 1;
        const CoverPicture fitted = FittedCover(cover, limit);
        if (expected.isEmpty()) {
            QCOMPARE(fitted.data, cover.data);
            QCOMPARE(fitted.mimeType, cover.mimeType);
            QCOMPARE(fitted.width, 1);
            return;
        }
        QCOMPARE(probe(fitted.data), expected);
        QCOMPARE(fitted.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(QString::number(fitted.width) + u',' + QString::number(fitted.height),
                 expected.section(u',', 1));
        QCOMPARE(fitted.description, QStringLiteral("front"));
        // Scaled again, the same bytes give the same picture, and a smaller limit its own.
        QCOMPARE(FittedCover(cover, limit).data, fitted.data);
        QVERIFY(FittedCover(cover, limit / 2).data != fitted.data);
    }

    // Bytes that decode to no image are carried as they are.
    void keepsWhatIsNoImage() {
        CoverPicture cover;
        cover.data = QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG");
        cover.mimeType = QStringLiteral("image/jpeg");
        QCOMPARE(FittedCover(cover, 16).data, cover.data);
        cover.data = QByteArray(5000, 'x');
        QCOMPARE(FittedCover(cover, 16).data, cover.data);
        QVERIFY(!DecodedCoverSize(cover.data));
        const std::optional<CoverSize> size =
            DecodedCoverSize(image(QStringLiteral("320x200"), QStringLiteral("png")));
        QVERIFY(size && size->width == 320 && size->height == 200);
    }
};

QTEST_GUILESS_MAIN(TestCoverScaling)
#include "tst_cover_scaling.moc"
