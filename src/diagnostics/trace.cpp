/*
 * Passes trace lines to one attached sink, gated by a switch per channel. A sender first reads the
 * atomics without a lock, so an unwanted line costs little, and takes the mutex just for the
 * delivery. attach() and detach() change the sink under the same mutex.
 */
#include "diagnostics/trace.h"

#include <atomic>
#include <mutex>

namespace quovex::diagnostics {

int channelIndex(const QString &channel)
{
    const QByteArray utf8 = channel.toUtf8();
    const std::string_view name(utf8.constData(), size_t(utf8.size()));
    for (size_t i = 0; i < kChannels.size(); ++i)
        if (kChannels[i] == name)
            return int(i);
    return -1;
}

QString channelName(Channel channel)
{
    // Must come first: None is -1 and would index far outside kChannels.
    if (channel == Channel::None)
        return {};
    const std::string_view name = kChannels[size_t(channel)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

bool channelOnAtStart(int index)
{
    return index == int(Channel::PublicAddress) || index == int(Channel::PublicAddressDetail);
}

struct TraceRouter::Impl {
    // Guards sink; the atomics below are also read without it.
    mutable std::mutex mutex;
    Sink sink;
    std::atomic<bool> attached{false};
    std::array<std::atomic<bool>, kChannels.size()> switches{};
};

TraceRouter::TraceRouter() : d(new Impl)
{}

TraceRouter &TraceRouter::instance()
{
    // Never destroyed: workers may still trace while the process ends.
    static TraceRouter *router = new TraceRouter;
    return *router;
}

void TraceRouter::attach(Sink sink)
{
    std::lock_guard lock(d->mutex);
    for (size_t i = 0; i < kChannels.size(); ++i)
        d->switches[i] = channelOnAtStart(int(i));
    d->sink = std::move(sink);
    // Set last, so that a sender seeing true finds the switches reset and the sink in place.
    d->attached = true;
}

void TraceRouter::detach()
{
    // Waits for a delivery in progress; once detach() returns, the old sink is not called again.
    std::lock_guard lock(d->mutex);
    d->attached = false;
    d->sink = nullptr;
}

bool TraceRouter::attached() const
{
    return d->attached;
}

void TraceRouter::setSwitch(int index, bool on)
{
    if (index >= 0 && index < int(kChannels.size()))
        d->switches[size_t(index)] = on;
}

bool TraceRouter::switchOn(int index) const
{
    return index >= 0 && index < int(kChannels.size()) && d->switches[size_t(index)];
}

bool TraceRouter::wants(Channel channel) const
{
    if (!d->attached)
        return false;
    return channel == Channel::None || switchOn(int(channel));
}

void TraceRouter::send(const QString &message, Channel channel)
{
    if (!d->attached) // the common case: one test and out
        return;
    try {
        if (!wants(channel))
            return;
        // The sink runs under this non-recursive mutex, so it must not send a line or detach in
        // turn. It is tested again because detach() may have come in between.
        std::lock_guard lock(d->mutex);
        if (d->sink)
            d->sink(message);
    } catch (...) {
        // A line that cannot be delivered is lost; the caller never notices.
    }
}

} // namespace quovex::diagnostics

void trace(const QString &message, quovex::diagnostics::Channel channel)
{
    quovex::diagnostics::TraceRouter::instance().send(message, channel);
}

void traceProcedure(const char *routine)
{
    constexpr auto channel = quovex::diagnostics::Channel::AllCalls;
    auto &router = quovex::diagnostics::TraceRouter::instance();
    if (router.wants(channel))
        router.send(QStringLiteral("procedure TQuovex_main.%1;").arg(QLatin1String(routine)),
                    channel);
}
