#include "presentation/step_fade.h"

#include <algorithm>
#include <utility>

namespace quovex::presentation {

std::vector<int> fadeInLevels(int targetLevel)
{
    std::vector<int> levels;
    if (targetLevel > 250)
        return levels;
    const int step = targetLevel / 14;
    for (int level = 250; level >= targetLevel; level -= step) {
        levels.push_back(level);
        if (step <= 0)
            break;
    }
    return levels;
}

std::vector<int> fadeOutLevels(int startLevel)
{
    std::vector<int> levels;
    const int step = startLevel / 10;
    for (int level = startLevel; level < 250; level += step) {
        levels.push_back(level);
        if (step <= 0)
            break;
    }
    return levels;
}

StepFade::StepFade(QObject *parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &StepFade::step);
}

void StepFade::run(std::vector<int> levels, int pauseMs, std::function<void(int)> apply,
                   std::function<void()> done)
{
    timer_.stop();
    levels_ = std::move(levels);
    next_ = 0;
    apply_ = std::move(apply);
    done_ = std::move(done);
    if (levels_.empty())
        finish();
    else
        timer_.start(std::max(pauseMs, 0));
}

void StepFade::step()
{
    if (next_ < levels_.size())
        apply_(levels_[next_++]);
    if (next_ >= levels_.size())
        finish();
}

void StepFade::finish()
{
    timer_.stop();
    // The callback may start the next fade on this object.
    if (auto done = std::exchange(done_, {}))
        done();
}

} // namespace quovex::presentation
