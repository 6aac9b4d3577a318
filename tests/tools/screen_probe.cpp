// Reads a screenshot and prints how many pixels of a rectangle have one exact
// colour, as "count total". For the end-to-end tests, which look at the real
// window on a virtual display.
//
//   screen_probe FILE X Y W H RRGGBB

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 7) {
        std::fprintf(stderr, "usage: screen_probe FILE X Y W H RRGGBB\n");
        return 2;
    }
    const QImage image = QImage(a[1]).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "screen_probe: cannot read %s\n", qPrintable(a[1]));
        return 2;
    }
    const QRect area = QRect(a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt()) & image.rect();
    const QRgb wanted = QColor(QLatin1Char('#') + a[6]).rgb();
    long n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == wanted)
                ++n;
    std::printf("%ld %ld\n", n, long(area.width()) * area.height());
    return 0;
}
