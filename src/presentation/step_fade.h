#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

namespace quovex::presentation {

/** The transparency levels a fade-in to `targetLevel` passes, each after one
 *  pause; the target itself follows at once after the last. */
std::vector<int> fadeInLevels(int targetLevel);
/** The levels a fade-out from `startLevel` passes, each after one pause. */
std::vector<int> fadeOutLevels(int startLevel);

/** Applies a list of levels one per timer tick, then runs `done`. The event
 *  loop keeps running between the steps. */
class StepFade : public QObject {
    Q_OBJECT
public:
    explicit StepFade(QObject *parent = nullptr);

    void run(std::vector<int> levels, int pauseMs, std::function<void(int)> apply,
             std::function<void()> done);
    bool isRunning() const { return timer_.isActive(); }

private:
    void step();
    void finish();

    QTimer timer_;
    std::vector<int> levels_;
    std::size_t next_ = 0;
    std::function<void(int)> apply_;
    std::function<void()> done_;
};

} // namespace quovex::presentation
