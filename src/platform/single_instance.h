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
    /** `runtimeDir` empty: $XDG_RUNTIME_DIR, else a per-user folder in /tmp. */
    explicit SingleInstance(const QString &name, QString runtimeDir = QString());
    ~SingleInstance() override;

    /** True when this process is now the running instance. False when another one
     *  runs (it has been asked to come to the front). */
    bool acquire();

signals:
    /** A later start asked this instance to show itself. */
    void raiseRequested();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quovex::platform
