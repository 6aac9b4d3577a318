#pragma once

#include <functional>

namespace quovex::platform {

/** Runs blocking work off the interface thread. */
class Workers {
public:
    using HandBack = std::function<void()>;
    using Work = std::function<HandBack()>;
    virtual ~Workers() = default;
    /** Runs `work` on a worker thread. The hand-back it returns (may be empty)
     *  then runs on the interface thread, unless shutdown() has come first, in
     *  which case it is dropped. */
    virtual void start(Work work) = 0;
    /** Like start(), but the hand-back waits for the next abholen() instead of
     *  waking the interface thread on its own: for results that only the next
     *  cycle reads anyway. */
    virtual void startForTick(Work work) { start(std::move(work)); }
    /** Runs, on the interface thread, the hand-backs that startForTick() work
     *  has left since the last call. */
    virtual void collectHandBacks() {}
    /** From now on hand-backs are dropped; work still running finishes unseen. */
    virtual void shutdown() = 0;
    /** Work started and not yet finished. */
    virtual int outstanding() const = 0;
};

} // namespace quovex::platform
