// Time of the report on the command line, `quovex --report --since all`, over
// a simulated year (365 days of minutes ending now, outages as a home line has
// them), as JSON and as text (goal: at most 1 s), against two references
// measured in the same run: the program's start alone (`quovex --version`)
// and the same queries and text made in this process by the journal's reader.
// The program finds the journal where it looks, under XDG_DATA_HOME in a
// temporary folder (HOME too), and runs only inside a network and mount
// namespace of its own that holds no link but a loopback that stays down, with
// its own /etc/hosts and /etc/resolv.conf. Medians of several runs: wall time,
// and the processor time of the program (user + system, from the kernel's
// count for waited-for children) or of this thread.
//
// Usage: report_bench [runs per figure, default 7]
//   env QUOVEX_BIN: the program (default: quovex in the build folder, the one
//   above this benchmark's). Needs root for the namespace; exits 77 without.

#include "journal_fill.h"

#include "journal/journal_reader.h"
#include "journal/journal_report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quovex::journal;
using quovex::bench::Times;

namespace {

constexpr int kDays = 365;
constexpr double kGoalMs = 1000.0;
const char kInside[] = "QUOVEX_BENCH_INSIDE";

double childrenCpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

/** The interfaces of this process's network namespace. */
QStringList interfaces()
{
    QFile f(QStringLiteral("/proc/self/net/dev"));
    QStringList names;
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(unreadable)")};
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines[i].split(':').constFirst().trimmed();
        if (!name.isEmpty())
            names << QString::fromLatin1(name);
    }
    return names;
}

/** Runs again under `unshare --net --mount`; returns only when that fails. */
int runInsideNamespace(char **argv)
{
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const char *given = std::getenv("QUOVEX_BIN");
    const std::filesystem::path program
        = given ? std::filesystem::path(given)
                : std::filesystem::path(self).parent_path().parent_path() / "quovex";
    if (error || ::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "report_bench: %s is not built (or set QUOVEX_BIN)\n",
                     program.c_str());
        return 1;
    }
    ::setenv("QUOVEX_BIN", std::filesystem::absolute(program).c_str(), 1);
    ::setenv(kInside, "1", 1);
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("--net"),
                             const_cast<char *>("--mount"), const_cast<char *>("--"),
                             const_cast<char *>(self.c_str())};
    for (char **a = argv + 1; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    ::execvp("unshare", args.data());
    std::perror("report_bench: unshare");
    return 1;
}

/** Private /etc/hosts and /etc/resolv.conf for the namespace, from `folder`. */
bool ownNameFiles(const QString &folder)
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QString hosts = folder + QStringLiteral("/hosts");
    const QString resolv = folder + QStringLiteral("/resolv.conf");
    QFile h(hosts), r(resolv);
    if (!h.open(QIODevice::WriteOnly) || !r.open(QIODevice::WriteOnly))
        return false;
    h.write("127.0.0.1 localhost\n");
    r.write("nameserver 127.0.0.1\n");
    h.close();
    r.close();
    return ::mount(QFile::encodeName(hosts).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr)
               == 0
           && ::mount(QFile::encodeName(resolv).constData(), "/etc/resolv.conf", nullptr, MS_BIND,
                      nullptr)
                  == 0;
}

struct Run {
    Times times; ///< processor time: the program's
    QByteArray output;
    bool ok = true;
};

/** The median of `runs` starts of the program with `args`. */
Run timeProgram(const QString &program, const QStringList &args,
                const QProcessEnvironment &environment, int runs)
{
    std::vector<double> wall, cpu;
    Run result;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(environment);
        const double cpuStart = childrenCpuMs();
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        const bool finished = p.waitForFinished(60000);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(childrenCpuMs() - cpuStart);
        result.output = p.readAllStandardOutput();
        if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "report_bench: %s %s failed: %s\n", qPrintable(program),
                         qPrintable(args.join(QLatin1Char(' '))),
                         p.readAllStandardError().constData());
            result.ok = false;
            return result;
        }
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    result.times = {wall[wall.size() / 2], cpu[cpu.size() / 2]};
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() != 0) {
        std::printf("SKIP: report_bench needs root for a network namespace (unshare --net)\n");
        return 77;
    }
    if (qgetenv(kInside) != "1")
        return runInsideNamespace(argv);
    if (interfaces() != QStringList{QStringLiteral("lo")}) {
        std::fprintf(stderr, "report_bench: the namespace holds more than lo: %s\n",
                     qPrintable(interfaces().join(QLatin1Char(' '))));
        return 1;
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString program = QString::fromLocal8Bit(qgetenv("QUOVEX_BIN"));
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString path = data + QStringLiteral("/Brightfold/Quovex/journal.sqlite");
    for (const char *sub : {"data/Brightfold/Quovex", "home", "config", "run"})
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ownNameFiles(dir.path())) {
        std::perror("report_bench: private /etc/hosts and /etc/resolv.conf");
        return 1;
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch() / kMinuteMs * kMinuteMs;
    const auto filled
        = quovex::bench::fillJournal(path, now - kDays * quovex::bench::kDayMs, kDays, 13);
    if (!filled) {
        std::fprintf(stderr, "report_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("journal of %d days: %lld minute rows, %d outages, %.1f MB\n", kDays,
                filled->minutes, filled->outages, double(QFileInfo(path).size()) / 1e6);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QString::fromLatin1(kInside));

    const Run start = timeProgram(program, {QStringLiteral("--version")}, environment, runs);
    const Run json
        = timeProgram(program,
                      {QStringLiteral("--report"), QStringLiteral("--since"), QStringLiteral("all"),
                       QStringLiteral("--format"), QStringLiteral("json")},
                      environment, runs);
    const Run text
        = timeProgram(program,
                      {QStringLiteral("--report"), QStringLiteral("--since"), QStringLiteral("all"),
                       QStringLiteral("--format"), QStringLiteral("text")},
                      environment, runs);
    if (!start.ok || !json.ok || !text.ok)
        return 1;
    const QJsonObject report = QJsonDocument::fromJson(json.output).object();
    const qsizetype reported = report.value(QStringLiteral("outages")).toArray().size();
    if (reported != filled->outages) {
        std::fprintf(stderr, "report_bench: the report lists %lld outages, the journal holds %d\n",
                     qint64(reported), filled->outages);
        return 1;
    }

    // The same work in this process: open, first record, outages, summary, text.
    const auto inProcess = [&](ReportFormat format) {
        return quovex::bench::medianTimes(runs, [&] {
            JournalReader reader;
            if (!reader.open(path))
                return;
            const qint64 until = QDateTime::currentMSecsSinceEpoch();
            const qint64 from = reader.firstRecordMs().value_or(until);
            (void)formatReport(reader.outages(from, until), reader.summary(from, until), format);
        });
    };
    const Times jsonHere = inProcess(ReportFormat::Json);
    const Times textHere = inProcess(ReportFormat::Text);

    std::printf("quovex --report --since all, median of %d runs inside `unshare --net`:\n", runs);
    const auto print = [&](const char *what, const Run &r, const Times &here) {
        std::printf("  %-14s wall %7.1f ms (%.2f of the 1 s goal), processor %7.1f ms; %5.1fx "
                    "`quovex --version`, %4.1fx the reader in this process; %lld bytes out\n",
                    what, r.times.wallMs, r.times.wallMs / kGoalMs, r.times.cpuMs,
                    r.times.wallMs / start.times.wallMs, r.times.wallMs / here.wallMs,
                    qint64(r.output.size()));
    };
    print("--format json", json, jsonHere);
    print("--format text", text, textHere);
    std::printf("  reference: quovex --version          wall %7.1f ms, processor %7.1f ms\n",
                start.times.wallMs, start.times.cpuMs);
    std::printf("  reference: reader here, json         wall %7.1f ms, processor %7.1f ms\n",
                jsonHere.wallMs, jsonHere.cpuMs);
    std::printf("  reference: reader here, text         wall %7.1f ms, processor %7.1f ms\n",
                textHere.wallMs, textHere.cpuMs);
    return 0;
}
