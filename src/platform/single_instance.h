#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace quovex::platform {

/** One running instance per user session. The first instance holds a lock in
 *  the session's runtime folder and listens there; a later start tells it to
 *  come to the front and then gives up. A lock left by a killed run is free
 *  again, because the kernel drops it with the process. */
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /** `runtimeDir` empty: $XDG_RUNTIME_DIR, else a per-user folder in /tmp
     *  (`tempDir` in tests) that must be the user's own and closed to others. */
    explicit SingleInstance(const QString &name, QString runtimeDir = QString(),
                            QString tempDir = QString());
    ~SingleInstance() override;

    /** True when this process is now the running instance. False when another one
     *  runs (it has been asked to come to the front), or when that one could not
     *  be reached or the lock could not be taken at all: then fehler() tells why. */
    bool acquire();
    /** Why the lock could not be taken or its holder not reached; empty when
     *  another instance holds it and has been asked to come to the front. */
    QString error() const;

signals:
    /** A later start asked this instance to show itself. */
    void raiseRequested();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/** Creates `pfad` with mode 0700 when missing; an existing one must be a real
 *  folder (no link) owned by this user and closed to group and others. False
 *  with the reason in `grund` otherwise. */
bool ensurePrivateFolder(const QString &path, QString *reason);

} // namespace quovex::platform
