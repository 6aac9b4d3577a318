// Writes journal batches into a file as fast as it can, one transaction a
// minute's worth, for the test that kills a writer at random moments.
//
//     journal_writer_child FILE FIRST
//
// Writes minute FIRST, FIRST+1, … (minute n starts n minutes after a fixed
// time) and prints n on a line of its own once minute n is in the file. Every
// tenth minute begins an outage that the third minute after it ends.

#include "journal/journal_store.h"

#include <QCoreApplication>
#include <cstdio>

using namespace quovex::journal;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: journal_writer_child FILE FIRST\n");
        return 2;
    }
    constexpr qint64 kBase = 1'780'000'000'000 - 1'780'000'000'000 % kMinuteMs;
    JournalStore store(QString::fromLocal8Bit(argv[1]));
    store.onProblem = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    for (qint64 n = std::atoll(argv[2]);; ++n) {
        JournalBatch batch;
        MinuteRow m;
        m.minuteMs = kBase + n * kMinuteMs;
        m.target = n % 50 < 25 ? QStringLiteral("8.8.8.8") : QStringLiteral("example.org");
        m.sent = 30;
        m.answered = 29;
        m.minRttUs = 9000 + n % 7;
        m.avgRttUs = 12000 + n % 11;
        m.maxRttUs = 30000 + n % 13;
        m.jitterUs = 800 + n % 5;
        m.gatewaySent = 30;
        m.gatewayAnswered = 30;
        batch.minutes.push_back(m);
        if (n % 10 == 0 || n % 10 == 3) {
            Outage o;
            o.startMs = kBase + (n - n % 10) * kMinuteMs + 1234;
            if (n % 10 == 3)
                o.endMs = m.minuteMs + 5678;
            o.target = m.target;
            o.scope = OutageScope::Internet;
            batch.outages.push_back(o);
        }
        if (n % 25 == 0)
            batch.changes.push_back({m.minuteMs, ChangeKind::Target, QString(), m.target});
        batch.heartbeatMs = m.minuteMs + kMinuteMs;
        if (!store.write(batch))
            return 1;
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}
