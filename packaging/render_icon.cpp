// Renders the program's icon to a PNG of a given size, for the icon theme.
// Usage: render_icon ICON.svg SIZE OUT.png
//
// The artwork is drawn on a 16-pixel grid: it is drawn at the largest whole
// multiple of 16 that fits and centred, so every edge stays on a pixel (22
// and 24 get the 16-pixel picture with a transparent margin) instead of
// being smeared across two.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int size = args.size() == 4 ? args.at(2).toInt(&ok) : 0;
    if (!ok || size < 16) {
        std::fprintf(stderr, "usage: render_icon ICON.svg SIZE OUT.png (SIZE >= 16)\n");
        return 2;
    }
    const int drawn = size / 16 * 16;
    QImageReader reader(args.at(1));
    reader.setScaledSize(QSize(drawn, drawn));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "render_icon: %s\n", qPrintable(reader.errorString()));
        return 1;
    }
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage((size - drawn) / 2, (size - drawn) / 2, picture);
    }
    if (!canvas.save(args.at(3), "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
