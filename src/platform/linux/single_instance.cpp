#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quovex::platform {

struct SingleInstance::Impl {
    QString dir;
    QString name;
    int lockFd = -1;
    QLocalServer server;

    QString lockPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".lock"); }
    QString socketPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".sock"); }
};

SingleInstance::SingleInstance(const QString &name, QString runtimeDir) : d(std::make_unique<Impl>())
{
    if (runtimeDir.isEmpty())
        runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        runtimeDir = QDir::tempPath() + QStringLiteral("/quovex-") + QString::number(getuid());
    QDir().mkpath(runtimeDir);
    d->dir = runtimeDir;
    d->name = name;
}

SingleInstance::~SingleInstance()
{
    if (d->lockFd >= 0) {
        d->server.close();
        QFile::remove(d->socketPath());
        ::close(d->lockFd);
    }
}

bool SingleInstance::acquire()
{
    const QByteArray lockPath = QFile::encodeName(d->lockPath());
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        d->lockFd = fd;
        // Holding the lock, any socket file left behind is stale.
        QLocalServer::removeServer(d->socketPath());
        d->server.setSocketOptions(QLocalServer::UserAccessOption);
        if (d->server.listen(d->socketPath())) {
            connect(&d->server, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *peer = d->server.nextPendingConnection()) {
                    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                    emit raiseRequested();
                }
            });
        }
        return true;
    }
    if (fd >= 0)
        ::close(fd);
    QLocalSocket peer;
    peer.connectToServer(d->socketPath());
    if (peer.waitForConnected(1000))
        peer.disconnectFromServer();
    return false;
}

} // namespace quovex::platform
