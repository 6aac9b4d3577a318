/*
 * Answers questions about the machine and its user from C library calls, the os-release files and
 * the locale. Each query reads afresh and keeps no result; the language callback is the only
 * state. Deciding and parsing sit in free functions that take their input as arguments, so the
 * methods only fetch data and pass it on. A query that fails gives an empty text or a default
 * value instead of an error.
 */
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

LinuxHostFacts::LinuxHostFacts(std::function<QString()> language) : language_(std::move(language))
{}

QString LinuxHostFacts::machineName()
{
    // The zeroed array and the byte withheld from gethostname leave a final zero, so even a name
    // cut to fit ends properly.
    char name[1024] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

namespace {

struct Account {
    QString name;
    gid_t groupId = 0;
    bool found = false;
};

// The strings of the entry lie in `buffer`, so the name is copied into a QString before the buffer
// goes. An unknown uid is reported as success with a null result, which is why both are tested;
// either way `found` stays false.
Account accountOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) != 0 || !result)
        return {};
    return {QString::fromLocal8Bit(result->pw_name), result->pw_gid, true};
}

} // namespace

QString LinuxHostFacts::userName()
{
    return accountOf(getuid()).name;
}

bool adminByGroups(uid_t uid, const QStringList &groups)
{
    if (uid == 0)
        return true;
    for (const char *admin : {"sudo", "wheel", "admin"})
        if (groups.contains(QLatin1String(admin)))
            return true;
    return false;
}

bool LinuxHostFacts::isAdmin()
{
    const uid_t uid = getuid();
    const Account account = accountOf(uid);
    // Without an account there is no name to look up groups by, so only root counts as
    // administrator.
    if (!account.found)
        return uid == 0;
    const QByteArray name = account.name.toLocal8Bit();
    int count = 64;
    std::vector<gid_t> ids(static_cast<size_t>(count));
    // When the array is too small, getgrouplist fails and puts the needed number into `count`.
    // With 80 groups the first call fails on 64 slots, the array grows to 80 and the second call
    // fills it. If that fails too, only the uid decides.
    if (getgrouplist(name.constData(), account.groupId, ids.data(), &count) < 0) {
        ids.resize(size_t(count));
        if (getgrouplist(name.constData(), account.groupId, ids.data(), &count) < 0)
            return uid == 0;
    }
    // `count` is now the number of groups found. Slots beyond it are still 0 and would be looked
    // up as group 0 if they stayed.
    ids.resize(size_t(count));
    QStringList groups;
    std::vector<char> buffer(16384);
    for (gid_t id : ids) {
        group entry{};
        group *result = nullptr;
        // A group that can't be resolved to a name is left out; the others still count.
        if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &result) == 0 && result)
            groups << QString::fromLocal8Bit(result->gr_name);
    }
    return adminByGroups(uid, groups);
}

HostFacts::Version versionFromRelease(const QString &release)
{
    // "6.1.0-13-amd64": the digits before the first dot and those after it.
    qsizetype i = 0;
    // Moves the shared position `i` past the digits it reads. In "6.1.0-13-amd64" the first call
    // stops at the dot with 6, the dot is skipped, and the second call stops at the next dot with
    // 1.
    auto readNumber = [&]() -> std::optional<int> {
        const qsizetype start = i;
        while (i < release.size() && release[i] >= u'0' && release[i] <= u'9')
            ++i;
        if (i == start)
            return std::nullopt;
        return release.mid(start, i - start).toInt();
    };
    const std::optional<int> major = readNumber();
    if (!major || i >= release.size() || release[i] != u'.')
        return {};
    ++i;
    const std::optional<int> minor = readNumber();
    if (!minor)
        return {};
    return {*major, *minor};
}

HostFacts::Version LinuxHostFacts::systemVersion()
{
    utsname u{};
    if (uname(&u) != 0)
        return {};
    return versionFromRelease(QString::fromLatin1(u.release));
}

QString distributionFromOsRelease(const QByteArray &content)
{
    // Lines KEY=value; a value may be in single or double quotes, and inside
    // double quotes a backslash takes the next character as it is.
    const auto valueOf = [&content](QByteArrayView key) -> std::optional<QString> {
        for (QByteArrayView line : content.split('\n')) {
            line = line.trimmed();
            // The '=' must follow the key directly, so NAME does not match a longer key that
            // begins with it. The first matching line decides.
            if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != '=')
                continue;
            QByteArrayView v = line.sliced(key.size() + 1);
            QByteArray text;
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                const bool doubleQuoted = v.front() == '"';
                v = v.sliced(1, v.size() - 2);
                // In double quotes `\"` becomes `"`, while a backslash at the very end has nothing
                // to escape and stays. In single quotes every character is kept.
                for (qsizetype i = 0; i < v.size(); ++i) {
                    if (doubleQuoted && v[i] == '\\' && i + 1 < v.size())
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
    // An empty PRETTY_NAME counts as missing, so NAME gets its turn.
    for (const char *key : {"PRETTY_NAME", "NAME"}) {
        const std::optional<QString> name = valueOf(QByteArrayView(key));
        if (name && !name->isEmpty())
            return *name;
    }
    return {};
}

QString LinuxHostFacts::distribution()
{
    // The first file that opens decides, even when it holds no name; the second is read only when
    // the first can't be opened.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return distributionFromOsRelease(file.read(64 * 1024));
    }
    return {};
}

QString LinuxHostFacts::languageName()
{
    QString name = language_ ? language_() : QString();
    if (name.isEmpty()) {
        const QLocale::Language language = QLocale::system().language();
        // These two values name no language, so the text stays empty and "English" is used below.
        if (language != QLocale::C && language != QLocale::AnyLanguage)
            name = QLocale::languageToString(language);
    }
    if (name.isEmpty())
        name = QStringLiteral("English");
    // The limit of seven characters holds for the callback's text too: "Portuguese" becomes
    // "Portugu".
    return name.left(7);
}

} // namespace quovex::platform
