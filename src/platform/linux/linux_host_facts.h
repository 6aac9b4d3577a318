#pragma once

#include "platform/host_facts.h"

#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace quovex::platform {

/** HostFacts of a Linux machine: host name, login name of the real user,
 *  administrator = root or member of sudo, wheel or admin, the kernel's version,
 *  the distribution named by os-release. */
class LinuxHostFacts : public HostFacts {
public:
    /** `sprache` names the interface language (the program passes the language
     *  catalogue's reading of the locale); empty: the locale's language in
     *  English words. */
    explicit LinuxHostFacts(std::function<QString()> language = {});
    QString machineName() override;
    QString userName() override;
    bool isAdmin() override;
    Version systemVersion() override;
    QString distribution() override;
    QString languageName() override;

private:
    std::function<QString()> language_;
};

/** Whether a user with `uid` in `gruppen` may administer the machine. */
bool adminByGroups(uid_t uid, const QStringList &groups);

/** Major and minor number of a kernel release text ("6.1.0-13-amd64" → 6, 1). */
HostFacts::Version versionFromRelease(const QString &release);

/** The distribution's name in an os-release file: PRETTY_NAME, else NAME, with
 *  the shell quoting of the format taken off; empty when neither is there. */
QString distributionFromOsRelease(const QByteArray &content);

} // namespace quovex::platform
