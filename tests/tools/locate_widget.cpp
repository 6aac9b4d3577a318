// Asks the end-to-end build of the program where a control is:
//   locate_widget <socket> <object name | tab:page name>
// prints "x y width height" (screen coordinates) or "none"; exit 1 when the
// program cannot be reached.
#include <QCoreApplication>
#include <QLocalSocket>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: locate_widget <socket> <name>\n");
        return 2;
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[1]));
    if (!socket.waitForConnected(3000))
        return 1;
    socket.write(QByteArray(argv[2]) + '\n');
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(3000))
            return 1;
    std::fputs(socket.readLine().constData(), stdout);
    return 0;
}
