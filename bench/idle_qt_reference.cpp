// Reference for bench/cost: a Qt widgets program that shows one window and wakes
// once a second without doing anything else. What it costs per hour is the
// floor for any Qt program on that schedule.
//
//   idle_qt_reference [width height]

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget fenster;
    fenster.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    const QStringList args = app.arguments();
    if (args.size() >= 3)
        fenster.resize(args[1].toInt(), args[2].toInt());
    else
        fenster.resize(200, 100);
    fenster.show();
    QTimer takt;
    takt.start(1000);
    QObject::connect(&takt, &QTimer::timeout, [] {});
    return app.exec();
}
