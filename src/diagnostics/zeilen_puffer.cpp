#include "diagnostics/zeilen_puffer.h"

namespace quovex::diagnostics {

namespace {
/** Held while a delivery is posted and taken first thing when it runs, so that
 *  a thread checker sees the hand-over: the event queue's own locking lies
 *  inside Qt, where it is not seen. */
std::mutex &uebergabe()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

ZeilenPuffer::ZeilenPuffer(Ausgabe ausgabe, int hoechstzahl, QObject *parent)
    : QObject(parent), ausgabe_(std::move(ausgabe)), hoechstzahl_(size_t(std::max(1, hoechstzahl)))
{
}

void ZeilenPuffer::anhaengen(const QString &zeile)
{
    bool planen = false;
    {
        std::lock_guard lock(mutex_);
        wartend_.push_back(zeile);
        if (wartend_.size() > hoechstzahl_) {
            wartend_.pop_front();
            ++verworfen_;
        }
        planen = !geplant_;
        geplant_ = true;
    }
    // One pending delivery at a time; it takes everything that waits by then.
    if (planen) {
        std::lock_guard lock(uebergabe());
        QMetaObject::invokeMethod(
            this,
            [this] {
                { std::lock_guard gesehen(uebergabe()); }
                abholen();
            },
            Qt::QueuedConnection);
    }
}

void ZeilenPuffer::abholen()
{
    std::deque<QString> zeilen;
    {
        std::lock_guard lock(mutex_);
        zeilen.swap(wartend_);
        geplant_ = false;
    }
    if (zeilen.empty() || !ausgabe_)
        return;
    ausgabe_(QStringList(std::make_move_iterator(zeilen.begin()), std::make_move_iterator(zeilen.end())));
}

qint64 ZeilenPuffer::verworfen() const
{
    std::lock_guard lock(mutex_);
    return verworfen_;
}

} // namespace quovex::diagnostics
