// The ping log: line format, batches through the monitor cycle, the flushes at
// switch-off and at save, and a failed write that keeps its pings.

#include "core/ping_log.h"
#include "display_fixture.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "private_home.h"
#include "sanitizer_skip.h"
#include "settings/settings_store.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <QtTest>

using namespace quovex;
using quovex::testing::ip4;

namespace {

core::TPingwa ping(int nr, int rtt, const QString &status)
{
    core::TPingwa p;
    p.nr = nr;
    p.rtt = rtt;
    p.ip = QStringLiteral("default");
    p.ws = QStringLiteral("dns.google");
    p.zeit = QStringLiteral("2026-01-05 12:00:%1").arg(nr % 60, 2, 10, QLatin1Char('0'));
    p.status = status;
    p.wanip = QStringLiteral("203.0.113.7");
    return p;
}

QByteArray zeile(int nr, int rtt, const char *status)
{
    return core::logZeile(ping(nr, rtt, QString::fromLatin1(status))).toUtf8();
}

QByteArray lesen(const QString &pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** A monitor whose log goes to a fresh folder. */
struct LogFixture : testing::MonitorFixture {
    QTemporaryDir ordner;
    core::PingLog log{m};
    QStringList meldungen;

    LogFixture()
    {
        m.cfg.logdir_s = ordner.path() + QLatin1Char('/');
        m.cfg.logfile_s = QStringLiteral("quovex.log");
        log.fehlerMeldung = [this](const QString &t) { meldungen << t; };
        m.hooks.logdateiSpeichern = [this] { log.Logdatei_speichern(); };
    }
    QString pfad() const { return m.cfg.logdir_s + m.cfg.logfile_s; }
    /** Pushes results 1..n into the history as the cycle would. */
    void pings(int von, int bis)
    {
        for (int nr = von; nr <= bis; ++nr) {
            core::PingBuffer b{};
            b[core::kEingangSize - 1] = ping(nr, nr % 7 == 0 ? -1 : 20, nr % 7 == 0 ? "11010" : "0");
            core::Einordnung(b, m.pingwertea);
        }
    }
    QByteArray erwartet(int von, int bis) const
    {
        QByteArray t;
        for (int nr = von; nr <= bis; ++nr)
            t += zeile(nr, nr % 7 == 0 ? -1 : 20, nr % 7 == 0 ? "11010" : "0");
        return t;
    }
};

} // namespace

class PingLogTest : public QObject {
    Q_OBJECT
private slots:
    void zeilenformat_data();
    void zeilenformat();
    void stapelDurchDenZyklus();
    void fehlgeschlagenesSchreibenBehaeltDiePings();
    void vollePlatteHinterlaesstKeineReste();
    void ausschaltenUndSpeichernSchreibenSofort();
    void vorhandeneDateiWirdFortgesetzt_data();
    void vorhandeneDateiWirdFortgesetzt();
    void dialogZeigtDateienOhnePunkt();
};

void PingLogTest::zeilenformat_data()
{
    QTest::addColumn<int>("rtt");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("bemerkung");
    QTest::addColumn<QByteArray>("erwartet");
    QTest::newRow("answered") << 23 << "0" << ""
        << QByteArray("5\t2026-01-05 12:00:05\t23\t[203.0.113.7]\tdefault\t(dns.google)\t0\t\r\n");
    QTest::newRow("failed: -1 and its status") << -1 << "11010" << ""
        << QByteArray("5\t2026-01-05 12:00:05\t-1\t[203.0.113.7]\tdefault\t(dns.google)\t11010\t\r\n");
    QTest::newRow("under one millisecond, with a note") << 0 << "0" << "online Test"
        << QByteArray("5\t2026-01-05 12:00:05\t0\t[203.0.113.7]\tdefault\t(dns.google)\t0\tonline Test\r\n");
}

void PingLogTest::zeilenformat()
{
    QFETCH(int, rtt);
    QFETCH(QString, status);
    QFETCH(QString, bemerkung);
    QFETCH(QByteArray, erwartet);
    core::TPingwa p = ping(5, rtt, status);
    p.bemerkung = bemerkung;
    QCOMPARE(core::logZeile(p).toUtf8(), erwartet);
}

void PingLogTest::stapelDurchDenZyklus()
{
    // The real cycle with answered pings: the file grows by 39 lines at a time.
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    QTemporaryDir ordner;
    core::PingLog log{m};
    m.hooks.logdateiSpeichern = [&] { log.Logdatei_speichern(); };
    echo.fallback = {true, ip4(8, 8, 8, 8), 0, 20};
    m.FormCreate_init();
    m.pingZielNachLaden();
    m.FormCreate_start();
    m.cfg.loggen_b = true;
    m.cfg.logdir_s = ordner.path() + QLatin1Char('/');
    m.cfg.logfile_s = QStringLiteral("q.log");
    QSet<int> zeilenzahlen;
    for (int i = 0; i < 100; ++i) {
        clock.advance(2100);
        m.Timer1Timer();
        workers.runAll();
        zeilenzahlen << int(lesen(m.cfg.logdir_s + m.cfg.logfile_s).count("\r\n"));
    }
    QCOMPARE(zeilenzahlen, (QSet<int>{0, 39, 78}));
    const QList<QByteArray> zeilen = lesen(m.cfg.logdir_s + m.cfg.logfile_s).split('\n');
    for (int i = 0; i < 78; ++i)
        QVERIFY2(zeilen[i].startsWith(QByteArray::number(i + 1) + '\t'), zeilen[i].constData());
    QCOMPARE(m.letzte_geloggte_nr, 78);
}

void PingLogTest::fehlgeschlagenesSchreibenBehaeltDiePings()
{
    LogFixture f;
    const QString gut = f.m.cfg.logdir_s;
    f.m.cfg.logdir_s = gut + QStringLiteral("noch-nicht-da/");
    f.pings(1, 39);
    QVERIFY(!f.log.Logdatei_speichern());
    f.pings(40, 78);
    QVERIFY(!f.log.Logdatei_speichern());
    QCOMPARE(f.m.letzte_geloggte_nr, 0);
    QCOMPARE(f.meldungen.size(), 1); // once per streak, with the system's text
    QVERIFY2(f.meldungen[0].contains(QStringLiteral("No such file")), qPrintable(f.meldungen[0]));

    QVERIFY(QDir().mkpath(f.m.cfg.logdir_s));
    QVERIFY(f.log.Logdatei_speichern());
    QCOMPARE(lesen(f.pfad()), f.erwartet(1, 78));
    QCOMPARE(f.m.letzte_geloggte_nr, 78);

    // A new streak of failures is reported again.
    f.m.cfg.logdir_s = gut + QStringLiteral("weg/");
    f.pings(79, 80);
    QVERIFY(!f.log.Logdatei_speichern());
    QCOMPARE(f.meldungen.size(), 2);
}

void PingLogTest::vollePlatteHinterlaesstKeineReste()
{
    // The file size limit stands in for a full disk: a batch that does not fit
    // leaves the file as it was and is written whole once there is room.
    LogFixture f;
    f.pings(1, 10);
    QVERIFY(f.log.Logdatei_speichern());
    const qint64 groesse = QFileInfo(f.pfad()).size();

    struct sigaction alt {};
    struct sigaction ignorieren {};
    ignorieren.sa_handler = SIG_IGN;
    QCOMPARE(sigaction(SIGXFSZ, &ignorieren, &alt), 0);
    rlimit vorher {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &vorher), 0);
    rlimit eng = vorher;
    eng.rlim_cur = rlim_t(groesse + 100); // room for part of the next batch only
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &eng), 0);

    f.pings(11, 40);
    const bool geschrieben = f.log.Logdatei_speichern();
    const QByteArray nachFehler = lesen(f.pfad());
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &vorher), 0);
    sigaction(SIGXFSZ, &alt, nullptr);

    QVERIFY(!geschrieben);
    QCOMPARE(nachFehler, f.erwartet(1, 10));
    QCOMPARE(f.m.letzte_geloggte_nr, 10);
    QCOMPARE(f.meldungen.size(), 1);
    QVERIFY2(f.meldungen[0].contains(QStringLiteral("too large")), qPrintable(f.meldungen[0]));

    f.pings(41, 45);
    QVERIFY(f.log.Logdatei_speichern());
    QCOMPARE(lesen(f.pfad()), f.erwartet(1, 45));
}

void PingLogTest::ausschaltenUndSpeichernSchreibenSofort()
{
    LogFixture f;
    presentation::TQuovex_main w{f.m, QSize(1920, 1080)};
    f.m.cfg.loggen_b = true;
    f.pings(1, 5);
    w.MloggenClick(); // off: the five pending pings are written, no dialog
    QVERIFY(!f.m.cfg.loggen_b);
    QVERIFY(!w.PopupMenu().Mloggen->isChecked());
    QCOMPARE(lesen(f.pfad()), f.erwartet(1, 5));

    // The settings save writes what is pending while logging is on.
    presentation::Language sprache{QStringLiteral("English")};
    settings::SettingsStore store{f.m, sprache, QSize(1920, 1080)};
    store.effects.Logdatei_speichern = [&w] { w.Logdatei_speichern(); };
    f.pings(6, 8);
    f.m.cfg.loggen_b = true;
    store.inispeichern();
    QCOMPARE(lesen(f.pfad()), f.erwartet(1, 8));
}

void PingLogTest::vorhandeneDateiWirdFortgesetzt_data()
{
    QTest::addColumn<bool>("abbrechen");
    QTest::newRow("existing file chosen") << false;
    QTest::newRow("dialog cancelled") << true;
}

void PingLogTest::vorhandeneDateiWirdFortgesetzt()
{
    QFETCH(bool, abbrechen);
    LogFixture f;
    presentation::TQuovex_main w{f.m, QSize(1920, 1080)};
    const QString datei = f.ordner.path() + QStringLiteral("/alt.log");
    {
        QFile alt(datei);
        QVERIFY(alt.open(QIODevice::WriteOnly));
        alt.write("old line\r\n");
    }
    QString titel, vorschlag;
    w.logDateiWaehlen = [&](const QString &ordner, const QString &name, const QString &t) {
        titel = t;
        vorschlag = ordner + name;
        return abbrechen ? QString() : datei;
    };
    QStringList meldungen;
    w.meldung = [&](const QString &t) { meldungen << t; };
    const QString bisher = f.pfad();
    w.MloggenClick();
    QCOMPARE(titel, QStringLiteral(" Choose a new or an existing file..."));
    QCOMPARE(vorschlag, bisher);
    QCOMPARE(f.m.cfg.loggen_b, !abbrechen);
    QCOMPARE(w.PopupMenu().Mloggen->isChecked(), !abbrechen);
    if (abbrechen) {
        QVERIFY(meldungen.isEmpty());
        QCOMPARE(f.pfad(), bisher);
        return;
    }
    QCOMPARE(meldungen, QStringList{QStringLiteral("alt.log will continue to be used.")});
    QCOMPARE(f.pfad(), datei);
    f.pings(1, 2);
    QVERIFY(f.log.Logdatei_speichern());
    QCOMPARE(lesen(datei), QByteArray("old line\r\n") + f.erwartet(1, 2));
}

// The program's own file dialog: its last filter shows every file, also one
// without a dot in its name, as many files here are.
void PingLogTest::dialogZeigtDateienOhnePunkt()
{
    QUOVEX_SKIP_UNDER_TSAN("the file dialog reads the folder in Qt's own pooled threads");
    LogFixture f;
    presentation::TQuovex_main w{f.m, QSize(1920, 1080)};
    for (const char *name : {"ohnepunkt", "alt.log", "notiz.txt"}) {
        QFile datei(f.ordner.filePath(QString::fromLatin1(name)));
        QVERIFY(datei.open(QIODevice::WriteOnly));
    }
    QStringList gezeigt;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        d->selectNameFilter(d->nameFilters().last());
        auto *modell = d->findChild<QFileSystemModel *>();
        const QModelIndex wurzel = modell ? modell->index(f.ordner.path()) : QModelIndex();
        const auto liste = [&] {
            QStringList namen;
            for (int i = 0; modell && i < modell->rowCount(wurzel); ++i)
                namen << modell->index(i, 0, wurzel).data().toString();
            namen.sort();
            return namen;
        };
        // The folder is read on the model's own thread.
        if (!QTest::qWaitFor([&] { return liste().size() >= 3; }))
            qWarning("the dialog lists %s only", qPrintable(liste().join(u',')));
        gezeigt = liste();
        d->reject();
    });
    w.MloggenClick();
    QCOMPARE(gezeigt, (QStringList{"alt.log", "notiz.txt", "ohnepunkt"}));
    QVERIFY(!f.m.cfg.loggen_b);
}

int main(int argc, char **argv)
{
    return testing::mitEigenemZuhause<PingLogTest>(argc, argv);
}

#include "ping_log_test.moc"
