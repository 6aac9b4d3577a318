// A public-address page for benchmarks and soak runs inside a private network
// namespace. Serves HTTP on 127.0.0.1:PORT and answers every request as the
// mode says; the mode is read from MODE_FILE at each request (missing file:
// "valid"), so a script can change it while the program runs.
//
//   page_modes_server PORT ADDRESS [MODE_FILE]
//
// Modes: valid (a page naming ADDRESS), garbage (random bytes), empty (header
// only), endless (a 1 MiB body, then nothing more while the connection stays
// open), silent (accepts and never answers).

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: page_modes_server PORT ADDRESS [MODE_FILE]\n");
        return 2;
    }
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const QByteArray address = argv[2];
    const QString modeFile = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "page_modes_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QByteArray mode = "valid";
            if (QFile f(modeFile); !modeFile.isEmpty() && f.open(QIODevice::ReadOnly))
                mode = f.readAll().trimmed();
            if (mode == "silent")
                continue;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, mode, address] {
                if (!s->readAll().contains("\r\n\r\n") || s->property("answered").toBool())
                    return;
                s->setProperty("answered", true);
                QByteArray body;
                if (mode == "garbage") {
                    body.resize(4096);
                    for (char &c : body)
                        c = char(QRandomGenerator::global()->bounded(256));
                } else if (mode == "endless") {
                    body = QByteArray(1 << 20, '7');
                } else if (mode != "empty") {
                    body = "<html><body>Your IP address is " + address + "</body></html>\n";
                }
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
                if (mode == "endless")
                    head += "Content-Length: 1073741824\r\n\r\n"; // promised, never sent in full
                else
                    head += "Content-Length: " + QByteArray::number(body.size())
                            + "\r\nConnection: close\r\n\r\n";
                s->write(head + body);
                if (mode != "endless")
                    s->disconnectFromHost();
            });
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
