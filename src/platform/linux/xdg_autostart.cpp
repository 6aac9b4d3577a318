/*
 * Manages the desktop entry that starts the program at login, and the nice value of the calling
 * thread. install() builds the entry text from the stored program path and replaces the file in
 * one step, while remove() deletes it; both find it through entryPath() and record failures
 * through fail(). NicePriority stands apart: it remembers the starting value, and raise() and
 * restore() both set values derived from it.
 */
#include "platform/linux/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/resource.h>

namespace quovex::platform {

// The two passes must run in this order, since the second also escapes the backslashes added by
// the first. The path /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b"; a backslash in the path
// ends up as four.
QString execArgument(const QString &program)
{
    // Quoting rules of the Exec key first, then the file's string escapes.
    QString a = QStringLiteral("\"");
    for (const QChar c : program) {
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

QString autostartEntry(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quovex\n"
                          "Comment=Network connection monitor\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

XdgAutostart::XdgAutostart(QString program) : program_(std::move(program))
{}

QString XdgAutostart::entryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/quovex.desktop");
}

bool XdgAutostart::fail(const QString &path, const QString &reason)
{
    error_ = path + QStringLiteral(": ") + reason;
    return false;
}

bool XdgAutostart::install()
{
    const QString path = entryPath();
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return fail(folder, QStringLiteral("the folder cannot be created"));
    // The text goes to a temporary file that commit() renames over the entry, so a failure leaves
    // an existing entry untouched. An error in write() also surfaces in commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString());
    file.write(autostartEntry(program_).toUtf8());
    if (!file.commit())
        return fail(path, file.errorString());
    return true;
}

bool XdgAutostart::remove()
{
    const QString path = entryPath();
    QFile file(path);
    // An entry that does not exist counts as removed.
    if (!file.exists() || file.remove())
        return true;
    return fail(path, file.errorString());
}

NicePriority::NicePriority()
{
    // getpriority() can return -1 as a valid nice value, so only errno, cleared beforehand, tells
    // a failure apart.
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, 0);
    start_ = errno == 0 ? n : 0;
}

// Counted from the starting value, so repeated calls do not add up: a start of 0 gives -5 each
// time.
void NicePriority::raise()
{
    // Lowering the nice value needs CAP_SYS_NICE or RLIMIT_NICE; without them
    // the call fails and the priority stays as it is.
    (void)setpriority(PRIO_PROCESS, 0, start_ - 5);
}

void NicePriority::restore()
{
    (void)setpriority(PRIO_PROCESS, 0, start_);
}

} // namespace quovex::platform
