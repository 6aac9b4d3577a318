// Expert refresh and paint with a full history at the largest window (2000 × 500) against
// clearing an image of the same size, both measured in this run. Prints the ratio;
// the goal is below 5.

#include "core/monitor.h"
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

class KeineWorker : public quovex::platform::Workers {
public:
    void start(Work) override {}
    void shutdown() override {}
    int outstanding() const override { return 0; }
};

template <typename F>
double nsProLauf(int laeufe, F &&f)
{
    QElapsedTimer uhr;
    uhr.start();
    for (int i = 0; i < laeufe; ++i)
        f(i);
    return double(uhr.nsecsElapsed()) / laeufe;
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
    KeineWorker workers;
    core::Monitor m(core::Services{clock, echo, resolver, workers});
    auto *zufall = QRandomGenerator::global();
    for (int i = 0; i < core::kHistorySize; ++i) {
        m.pingwertea[size_t(i)].nr = i + 1;
        m.pingwertea[size_t(i)].rtt = i % 97 == 0 ? -1 : 5 + int(zufall->bounded(200));
    }
    m.routerwanip = QStringLiteral("203.0.113.77");
    m.ipadressev4 = QStringLiteral("192.168.178.20");

    const QSize groesse(2000, 500);
    presentation::ExpertAnsicht ansicht;
    const presentation::AnzeigeTexte texte = presentation::englischeTexte();
    // A refresh works out bars and labels; the window then paints them into
    // its own picture, here one of the same size.
    QImage fenster(groesse, QImage::Format_RGB32);
    auto refreshUndMalen = [&] {
        presentation::expertAktualisieren(ansicht, m, texte, groesse);
        QPainter p(&fenster);
        presentation::expertMalen(p, QRegion(fenster.rect()), ansicht);
    };
    refreshUndMalen(); // warm-up: fonts
    QImage referenz(groesse, QImage::Format_RGB32);

    // What the window does for a new ping: the refresh, the comparison with
    // the picture it holds, and painting what differs after the shift (the
    // shift itself is the window system's copy).
    auto neuerPing = [&](int i) {
        auto &v = m.pingwertea;
        const int nr = v.back().nr + 1;
        std::rotate(v.begin(), v.begin() + 1, v.end());
        v.back().nr = nr;
        v.back().rtt = 5 + (i % 200);
        const presentation::ExpertAnsicht vorher = ansicht;
        presentation::expertAktualisieren(ansicht, m, texte, groesse);
        const auto u = presentation::expertUebergang(vorher, ansicht);
        QPainter p(&fenster);
        presentation::expertMalen(p, u.neu, ansicht);
    };

    const int laeufe = 300;
    double fuellen = 0, refresh = 0, ping = 0;
    for (int runde = 0; runde < 3; ++runde) {
        fuellen += nsProLauf(laeufe, [&](int i) { referenz.fill(QColor(i & 0xFF, 0, 0)); });
        refresh += nsProLauf(laeufe, [&](int i) {
            m.pingwertea[2000].rtt = 5 + (i % 200);
            refreshUndMalen();
        });
        ping += nsProLauf(laeufe, neuerPing);
    }
    std::printf("expert refresh and paint 2000x500: %.1f us per refresh, plain fill %.1f us, ratio %.2f (goal < 5)\n",
                refresh / 3 / 1000.0, fuellen / 3 / 1000.0, refresh / fuellen);
    std::printf("a new ping, only what differs painted: %.1f us, ratio to the plain fill %.2f\n",
                ping / 3 / 1000.0, ping / fuellen);
    return 0;
}
