// A what-is-my-IP page for every page host of the program's list, on
// 127.0.0.1:80 inside a test's network namespace. Appends "127.0.0.1 <host>"
// for each host to HOSTSFILE (the namespace's /etc/hosts), then serves; READYFILE
// is created once it listens. Prints one line per request answered.
//
//   page_server ADDRESS HOSTSFILE READYFILE

#include "probes/public_address.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: page_server ADDRESS HOSTSFILE READYFILE\n");
        return 2;
    }
    QSet<QString> hosts;
    for (const QString &page : quovex::probes::defaultAddressPages())
        hosts.insert(QUrl(page).host());
    QFile hostsFile(a[2]);
    if (!hostsFile.open(QIODevice::Append))
        return 1;
    for (const QString &host : std::as_const(hosts))
        hostsFile.write("127.0.0.1 " + host.toLatin1() + "\n");
    hostsFile.close();

    const QByteArray page
        = "<html><body><p>Your IP address is " + a[1].toLatin1() + "</p></body></html>\n";
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            auto request = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, page, request] {
                request->append(s->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                std::printf("request\n");
                std::fflush(stdout);
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                         + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n"
                         + page);
                s->disconnectFromHost();
            });
        }
    });
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 80)) {
        std::fprintf(stderr, "page_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QFile(a[3]).open(QIODevice::WriteOnly);
    return app.exec();
}
