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
class ZeilenPuffer : public QObject {
    Q_OBJECT
public:
    using Ausgabe = std::function<void(const QStringList &zeilen)>;

    /** `ausgabe` receives the lines on the owning thread. At most `hoechstzahl`
     *  lines wait; beyond that the oldest waiting ones are dropped, as the list
     *  they go to keeps no more than that either. */
    explicit ZeilenPuffer(Ausgabe ausgabe, int hoechstzahl = 20000, QObject *parent = nullptr);

    /** Any thread; takes one short lock and never waits for the owning thread. */
    void anhaengen(const QString &zeile);
    /** Owning thread: hands every waiting line to `ausgabe` now. */
    void abholen();
    /** Lines dropped because too many were waiting. */
    qint64 verworfen() const;

private:
    Ausgabe ausgabe_;
    size_t hoechstzahl_;
    mutable std::mutex mutex_;
    std::deque<QString> wartend_;
    bool geplant_ = false;
    qint64 verworfen_ = 0;
};

} // namespace quovex::diagnostics
