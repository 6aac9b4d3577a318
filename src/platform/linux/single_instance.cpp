#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quovex::platform {

struct SingleInstance::Impl {
    QString dir;
    QString name;
    int lockFd = -1;
    QString fehler; ///< set when the folder is refused already
    QLocalServer server;

    QString lockPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".lock"); }
    QString socketPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".sock"); }
};

namespace {
QString fehlerText(int fehler) { return QString::fromLocal8Bit(std::strerror(fehler)); }
} // namespace

bool privaterOrdner(const QString &pfad, QString *grund)
{
    const QByteArray name = QFile::encodeName(pfad);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *grund = QStringLiteral("cannot create %1: %2").arg(pfad, fehlerText(errno));
        return false;
    }
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0) {
        *grund = QStringLiteral("cannot examine %1: %2").arg(pfad, fehlerText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *grund = QStringLiteral("%1 is not a folder").arg(pfad);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *grund = QStringLiteral("%1 belongs to another user").arg(pfad);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        *grund = QStringLiteral("%1 is open to other users (mode %2)")
                     .arg(pfad, QString::number(st.st_mode & 0777, 8));
        return false;
    }
    return true;
}

SingleInstance::SingleInstance(const QString &name, QString runtimeDir, QString tempDir)
    : d(std::make_unique<Impl>())
{
    if (runtimeDir.isEmpty())
        runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty()) {
        // A shared folder: another user could have made it first to keep us out.
        if (tempDir.isEmpty())
            tempDir = QDir::tempPath();
        runtimeDir = tempDir + QStringLiteral("/quovex-") + QString::number(getuid());
        QString grund;
        if (!privaterOrdner(runtimeDir, &grund))
            d->fehler = grund;
    } else {
        QDir().mkpath(runtimeDir);
    }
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

QString SingleInstance::fehler() const { return d->fehler; }

bool SingleInstance::acquire()
{
    if (!d->fehler.isEmpty())
        return false;
    const QByteArray lockPath = QFile::encodeName(d->lockPath());
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        d->fehler = QStringLiteral("cannot open the lock file %1: %2").arg(d->lockPath(), fehlerText(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int fehler = errno;
        ::close(fd);
        if (fehler != EWOULDBLOCK) {
            d->fehler = QStringLiteral("cannot lock %1: %2").arg(d->lockPath(), fehlerText(fehler));
            return false;
        }
        // Another instance runs. Reaching it is this start's whole job; one that
        // cannot be reached (its listen failed, or its socket is gone) stays
        // out of sight, which the caller must say.
        QLocalSocket peer;
        peer.connectToServer(d->socketPath());
        if (!peer.waitForConnected(1000)) {
            d->fehler = QStringLiteral("another instance holds %1 but cannot be reached at %2 (%3), "
                                       "so it could not be brought to the front")
                            .arg(d->lockPath(), d->socketPath(), peer.errorString());
            return false;
        }
        peer.disconnectFromServer();
        return false;
    }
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

} // namespace quovex::platform
