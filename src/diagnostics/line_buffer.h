#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>

namespace quovex::diagnostics {

/** Carries lines from any thread to the thread that owns this object (the
 *  interface thread), oldest first. Lines from one thread keep their order;
 *  lines of several threads arrive in the order they were handed in. */
class LineBuffer : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QStringList &lines)>;

    /** `ausgabe` receives the lines on the owning thread. At most `hoechstzahl`
     *  lines wait; beyond that the oldest waiting ones are dropped, as the list
     *  they go to keeps no more than that either. */
    explicit LineBuffer(Receiver receiver, int maxWaiting = 20000, QObject *parent = nullptr);

    /** Any thread; takes one short lock and never waits for the owning thread. */
    void append(const QString &line);
    /** Owning thread: hands every waiting line to `ausgabe` now. */
    void flush();
    /** Lines dropped because too many were waiting. */
    qint64 dropped() const;

private:
    Receiver receiver_;
    size_t maxWaiting_;
    mutable std::mutex mutex_;
    std::deque<QString> waiting_;
    bool scheduled_ = false;
    qint64 dropped_ = 0;
};

} // namespace quovex::diagnostics
