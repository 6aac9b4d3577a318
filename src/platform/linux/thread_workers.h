#pragma once

#include "platform/workers.h"

#include <QObject>
#include <memory>

namespace quovex::platform {

/** Work runs on detached threads that are kept for the next piece of work: a
 *  piece starts at once on an idle thread or on a new one, up to `maxThreads`
 *  at a time (beyond that it waits for the first to come free); a thread idle
 *  for `idleMs` ends. The hand-back is queued to the thread that created this
 *  object, or kept there for abholen() (startForTick). Threads never touch
 *  this object: they share a small state block with it, so destroying it
 *  while work is still out is safe, and late hand-backs are dropped. */
class ThreadWorkers : public Workers {
public:
    explicit ThreadWorkers(int maxThreads = 12, int idleMs = 60000);
    ~ThreadWorkers() override;
    void start(Work work) override;
    void startForTick(Work work) override;
    void collectHandBacks() override;
    void shutdown() override;
    int outstanding() const override;

    /** The state block the threads share; defined in the implementation. */
    struct Shared;

private:
    void enqueue(Work work, bool forTick);
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> receiver_;
};

} // namespace quovex::platform
