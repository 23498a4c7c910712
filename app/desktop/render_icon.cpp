// sonavert-render-icon: a build tool that draws the program's SVG icon at the bitmap sizes of the
// hicolor icon theme, so that every size of the installed icon comes from the one drawing the program
// itself shows.
//   sonavert-render-icon SVG FOLDER SIZE...   writes FOLDER/<SIZE>x<SIZE>/apps/<name of SVG>.png
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cstdio>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "sonavert-render-icon: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4)
        return Fail(QStringLiteral("usage: sonavert-render-icon SVG FOLDER SIZE..."));
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return Fail(QStringLiteral("cannot read %1").arg(svg));
    const QString name = QFileInfo(svg).completeBaseName() + QStringLiteral(".png");

    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024)
            return Fail(QStringLiteral("not an icon size: %1").arg(QString::fromLocal8Bit(argv[i])));
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(sizeFolder))
            return Fail(QStringLiteral("cannot create %1").arg(sizeFolder));
        const QString path = sizeFolder + u'/' + name;
        if (!image.save(path, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}
