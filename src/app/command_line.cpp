#include "command_line.h"

#include "journal/journal_reader.h"
#include "journal/journal_report.h"
#include "settings/settings_store.h"

#include "quovex_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

namespace quovex::app {

QString journalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
           + QLatin1String(settings::kOrganisation) + QLatin1Char('/')
           + QLatin1String(settings::kApplication) + QStringLiteral("/journal.sqlite");
}

bool wantsCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        for (const char *option : {"--report", "--since", "--format"})
            if (std::strncmp(a, option, std::strlen(option)) == 0)
                return true;
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(a, option) == 0)
                return true;
    }
    return false;
}

int runCommandLine(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quovex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUOVEX_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Small desktop monitor of the network connection. Without options it "
                       "opens its window; --report prints the connection journal instead."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption report(
        QStringLiteral("report"),
        QStringLiteral("Print the outages and the figures of the connection journal and exit "
                       "(also while Quovex runs)."));
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("How far back the report reaches: 24h, 7d, 30d, all, or any number of "
                       "hours (h) or days (d); 7d when not given."),
        QStringLiteral("span"), QStringLiteral("7d"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("text, csv or json; text when not given."),
                                    QStringLiteral("format"), QStringLiteral("text"));
    parser.addOptions({report, since, format});

    const auto usageError = [](const QString &text) {
        std::fprintf(stderr, "quovex: %s\nTry 'quovex --help'.\n", qPrintable(text));
        return 2;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("quovex %s\n", QUOVEX_VERSION_TEXT);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument %1")
                              .arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(report))
        return usageError(QStringLiteral("--since and --format go with --report"));
    const auto span = journal::reportSpanMs(parser.value(since));
    if (!span)
        return usageError(QStringLiteral("--since takes 24h, 7d, 30d, all, or a number of hours "
                                         "or days, not \"%1\"")
                              .arg(parser.value(since)));
    const auto kind = journal::reportFormat(parser.value(format));
    if (!kind)
        return usageError(QStringLiteral("--format takes text, csv or json, not \"%1\"")
                              .arg(parser.value(format)));

    journal::JournalReader reader;
    if (!reader.open(journalPath())) {
        std::fprintf(stderr, "quovex: %s\n", qPrintable(reader.error()));
        return 1;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = *span > 0 ? now - *span : reader.firstRecordMs().value_or(now);
    const QString text
        = journal::formatReport(reader.outages(from, now), reader.summary(from, now), *kind);
    std::fputs(text.toUtf8().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace quovex::app
