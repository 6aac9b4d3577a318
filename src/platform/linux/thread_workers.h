#pragma once

#include "platform/workers.h"

#include <QObject>
#include <memory>

namespace quovex::platform {

/** Each piece of work gets a detached thread of its own; its hand-back is queued
 *  to the thread that created this object. Threads never touch this object:
 *  they share a small state block with it, so destroying it while work is still
 *  out is safe, and late hand-backs are dropped. */
class ThreadWorkers : public Workers {
public:
    ThreadWorkers();
    ~ThreadWorkers() override;
    void start(Work work) override;
    void shutdown() override;
    int outstanding() const override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> receiver_;
};

} // namespace quovex::platform
