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
    QWidget window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    const QStringList args = app.arguments();
    if (args.size() >= 3)
        window.resize(args[1].toInt(), args[2].toInt());
    else
        window.resize(200, 100);
    window.show();
    QTimer clockTick;
    clockTick.start(1000);
    QObject::connect(&clockTick, &QTimer::timeout, [] {});
    return app.exec();
}
