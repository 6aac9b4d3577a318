#pragma once

// Collects the trace lines sent while it lives, with every channel switched on.

#include "diagnostics/trace.h"

#include <QStringList>
#include <mutex>

namespace quovex::testing {

class TraceCapture {
public:
    TraceCapture()
    {
        auto &router = diagnostics::TraceRouter::instance();
        router.attach([this](const QString &line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        });
        for (int i = 0; i < int(diagnostics::kChannels.size()); ++i)
            router.setSwitch(i, true);
    }
    ~TraceCapture() { diagnostics::TraceRouter::instance().detach(); }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    /** Lines that begin with `prefix`. */
    QStringList starting(const QString &prefix) const
    {
        QStringList matches;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                matches << line;
        return matches;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace quovex::testing
