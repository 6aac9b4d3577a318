#include "platform/linux/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/resource.h>

namespace quovex::platform {

QString execArgument(const QString &programm)
{
    // Quoting rules of the Exec key first, then the file's string escapes.
    QString a = QStringLiteral("\"");
    for (const QChar c : programm) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            a += u'\\';
        a += c;
    }
    a += u'"';
    QString s;
    for (const QChar c : a) {
        if (c == u'\\')
            s += QStringLiteral("\\\\");
        else if (c == u'\n')
            s += QStringLiteral("\\n");
        else if (c == u'\t')
            s += QStringLiteral("\\t");
        else if (c == u'\r')
            s += QStringLiteral("\\r");
        else if (c == u'%')
            s += QStringLiteral("%%"); // a single % would start a field code
        else
            s += c;
    }
    return s;
}

QString autostartEintrag(const QString &programm)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quovex\n"
                          "Comment=Network connection monitor\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(programm));
}

XdgAutostart::XdgAutostart(QString programm) : programm_(std::move(programm)) {}

QString XdgAutostart::dateiPfad()
{
    QString basis = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (basis.isEmpty() || !QDir::isAbsolutePath(basis))
        basis = QDir::homePath() + QStringLiteral("/.config");
    return basis + QStringLiteral("/autostart/quovex.desktop");
}

bool XdgAutostart::scheitern(const QString &pfad, const QString &grund)
{
    fehler_ = pfad + QStringLiteral(": ") + grund;
    return false;
}

bool XdgAutostart::eintragen()
{
    const QString pfad = dateiPfad();
    const QString ordner = QFileInfo(pfad).path();
    if (!QDir().mkpath(ordner))
        return scheitern(ordner, QStringLiteral("the folder cannot be created"));
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        return scheitern(pfad, datei.errorString());
    datei.write(autostartEintrag(programm_).toUtf8());
    if (!datei.commit())
        return scheitern(pfad, datei.errorString());
    return true;
}

bool XdgAutostart::entfernen()
{
    const QString pfad = dateiPfad();
    QFile datei(pfad);
    if (!datei.exists() || datei.remove())
        return true;
    return scheitern(pfad, datei.errorString());
}

NicePrioritaet::NicePrioritaet()
{
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, 0);
    start_ = errno == 0 ? n : 0;
}

void NicePrioritaet::erhoehen()
{
    // Lowering the nice value needs CAP_SYS_NICE or RLIMIT_NICE; without them
    // the call fails and the priority stays as it is.
    (void)setpriority(PRIO_PROCESS, 0, start_ - 5);
}

void NicePrioritaet::zuruecksetzen()
{
    (void)setpriority(PRIO_PROCESS, 0, start_);
}

} // namespace quovex::platform
