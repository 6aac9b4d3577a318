#include "platform/linux/linux_host_facts.h"

#include <QFile>
#include <QLocale>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace quovex::platform {

LinuxHostFacts::LinuxHostFacts(std::function<QString()> sprache) : sprache_(std::move(sprache)) {}

QString LinuxHostFacts::computerName()
{
    char name[1024] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

namespace {

struct Konto {
    QString name;
    gid_t gruppe = 0;
    bool gefunden = false;
};

Konto kontoVon(uid_t uid)
{
    std::vector<char> puffer(16384);
    passwd eintrag{};
    passwd *treffer = nullptr;
    if (getpwuid_r(uid, &eintrag, puffer.data(), puffer.size(), &treffer) != 0 || !treffer)
        return {};
    return {QString::fromLocal8Bit(treffer->pw_name), treffer->pw_gid, true};
}

} // namespace

QString LinuxHostFacts::userName()
{
    return kontoVon(getuid()).name;
}

bool adminNachGruppen(uid_t uid, const QStringList &gruppen)
{
    if (uid == 0)
        return true;
    for (const char *admin : {"sudo", "wheel", "admin"})
        if (gruppen.contains(QLatin1String(admin)))
            return true;
    return false;
}

bool LinuxHostFacts::isAdmin()
{
    const uid_t uid = getuid();
    const Konto konto = kontoVon(uid);
    if (!konto.gefunden)
        return uid == 0;
    const QByteArray name = konto.name.toLocal8Bit();
    int anzahl = 64;
    std::vector<gid_t> ids(static_cast<size_t>(anzahl));
    if (getgrouplist(name.constData(), konto.gruppe, ids.data(), &anzahl) < 0) {
        ids.resize(size_t(anzahl));
        if (getgrouplist(name.constData(), konto.gruppe, ids.data(), &anzahl) < 0)
            return uid == 0;
    }
    ids.resize(size_t(anzahl));
    QStringList gruppen;
    std::vector<char> puffer(16384);
    for (gid_t id : ids) {
        group eintrag{};
        group *treffer = nullptr;
        if (getgrgid_r(id, &eintrag, puffer.data(), puffer.size(), &treffer) == 0 && treffer)
            gruppen << QString::fromLocal8Bit(treffer->gr_name);
    }
    return adminNachGruppen(uid, gruppen);
}

HostFacts::Version versionAusRelease(const QString &release)
{
    // "6.1.0-13-amd64": the digits before the first dot and those after it.
    qsizetype i = 0;
    auto zahl = [&]() -> std::optional<int> {
        const qsizetype anfang = i;
        while (i < release.size() && release[i] >= u'0' && release[i] <= u'9')
            ++i;
        if (i == anfang)
            return std::nullopt;
        return release.mid(anfang, i - anfang).toInt();
    };
    const std::optional<int> major = zahl();
    if (!major || i >= release.size() || release[i] != u'.')
        return {};
    ++i;
    const std::optional<int> minor = zahl();
    if (!minor)
        return {};
    return {*major, *minor};
}

HostFacts::Version LinuxHostFacts::systemVersion()
{
    utsname u{};
    if (uname(&u) != 0)
        return {};
    return versionAusRelease(QString::fromLatin1(u.release));
}

QString distributionAusOsRelease(const QByteArray &inhalt)
{
    // Lines KEY=value; a value may be in single or double quotes, and inside
    // double quotes a backslash takes the next character as it is.
    const auto wert = [&inhalt](QByteArrayView key) -> std::optional<QString> {
        for (QByteArrayView zeile : inhalt.split('\n')) {
            zeile = zeile.trimmed();
            if (!zeile.startsWith(key) || zeile.size() <= key.size() || zeile[key.size()] != '=')
                continue;
            QByteArrayView v = zeile.sliced(key.size() + 1);
            QByteArray text;
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                const bool doppelt = v.front() == '"';
                v = v.sliced(1, v.size() - 2);
                for (qsizetype i = 0; i < v.size(); ++i) {
                    if (doppelt && v[i] == '\\' && i + 1 < v.size())
                        ++i;
                    text += v[i];
                }
            } else {
                text = v.toByteArray();
            }
            return QString::fromUtf8(text).trimmed();
        }
        return std::nullopt;
    };
    for (const char *key : {"PRETTY_NAME", "NAME"}) {
        const std::optional<QString> name = wert(QByteArrayView(key));
        if (name && !name->isEmpty())
            return *name;
    }
    return {};
}

QString LinuxHostFacts::distribution()
{
    for (const char *pfad : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile datei(QString::fromLatin1(pfad));
        if (datei.open(QIODevice::ReadOnly))
            return distributionAusOsRelease(datei.read(64 * 1024));
    }
    return {};
}

QString LinuxHostFacts::languageName()
{
    QString name = sprache_ ? sprache_() : QString();
    if (name.isEmpty()) {
        const QLocale::Language sprache = QLocale::system().language();
        if (sprache != QLocale::C && sprache != QLocale::AnyLanguage)
            name = QLocale::languageToString(sprache);
    }
    if (name.isEmpty())
        name = QStringLiteral("English");
    return name.left(7);
}

} // namespace quovex::platform
