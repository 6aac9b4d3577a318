#pragma once

#include <QObject>

class QSocketNotifier;

namespace quovex::platform {

/** Turns the end of the desktop session (SIGTERM, as sent at log-out or
 *  shut-down, and SIGINT) into a Qt signal on the interface thread. One object
 *  per process; create it before any worker thread starts. */
class SessionSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionSignals(QObject *parent = nullptr);
    ~SessionSignals() override;

signals:
    void sessionEnding();

private:
    void readPipe();
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace quovex::platform
