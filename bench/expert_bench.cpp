// Expert refresh and paint with a full history at the largest window (2000 × 500) against
// clearing an image of the same size, both measured in this run. Prints the ratio;
// the goal is below 5.

#include "core/monitor.h"
#include "state_builder.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"
#include "presentation/expert_display.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

class NoWorkers : public quovex::platform::Workers {
public:
    void start(Work) override {}
    void shutdown() override {}
    int outstanding() const override { return 0; }
};

template <typename F>
double nsPerRun(int runs, F &&f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        f(i);
    return double(timer.nsecsElapsed()) / runs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    using namespace quovex;

    // No probe is started: the services are only there to build the monitor.
    platform::LinuxClock clock;
    platform::LinuxEchoService echo;
    platform::LinuxResolver resolver;
    NoWorkers workers;
    core::Monitor m(core::Services{clock, echo, resolver, workers});
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < core::kHistorySize; ++i) {
        testing::StateBuilder::history(m)[size_t(i)].number = i + 1;
        testing::StateBuilder::history(m)[size_t(i)].rtt
            = i % 97 == 0 ? -1 : 5 + int(random->bounded(200));
    }
    testing::StateBuilder::setPublicAddress(m, QStringLiteral("203.0.113.77"));
    testing::StateBuilder::setLocalAddress(m, QStringLiteral("192.168.178.20"));

    const QSize size(2000, 500);
    presentation::ExpertDisplay view;
    const presentation::DisplayTexts texts = presentation::englishTexts();
    // A refresh works out bars and labels; the window then paints them into
    // its own picture, here one of the same size.
    QImage window(size, QImage::Format_RGB32);
    auto refreshAndPaint = [&] {
        presentation::updateExpertDisplay(view, m, texts, size);
        QPainter p(&window);
        presentation::paintExpertDisplay(p, QRegion(window.rect()), view);
    };
    refreshAndPaint(); // warm-up: fonts
    QImage reference(size, QImage::Format_RGB32);

    // What the window does for a new ping: the refresh, the comparison with
    // the picture it holds, and painting what differs after the shift (the
    // shift itself is the window system's copy).
    auto newPing = [&](int i) {
        auto &v = testing::StateBuilder::history(m);
        const int number = v.back().number + 1;
        std::rotate(v.begin(), v.begin() + 1, v.end());
        v.back().number = number;
        v.back().rtt = 5 + (i % 200);
        const presentation::ExpertDisplay before = view;
        presentation::updateExpertDisplay(view, m, texts, size);
        const auto u = presentation::expertTransition(before, view);
        QPainter p(&window);
        presentation::paintExpertDisplay(p, u.dirty, view);
    };

    const int runs = 300;
    double fill = 0, refresh = 0, ping = 0;
    for (int round = 0; round < 3; ++round) {
        fill += nsPerRun(runs, [&](int i) { reference.fill(QColor(i & 0xFF, 0, 0)); });
        refresh += nsPerRun(runs, [&](int i) {
            testing::StateBuilder::history(m)[2000].rtt = 5 + (i % 200);
            refreshAndPaint();
        });
        ping += nsPerRun(runs, newPing);
    }
    std::printf(
        "expert refresh and paint 2000x500: %.1f us per refresh, plain fill %.1f us, ratio %.2f (goal < 5)\n",
        refresh / 3 / 1000.0, fill / 3 / 1000.0, refresh / fill);
    std::printf("a new ping, only what differs painted: %.1f us, ratio to the plain fill %.2f\n",
                ping / 3 / 1000.0, ping / fill);
    return 0;
}
