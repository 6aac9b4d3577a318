#pragma once

#include <QString>

namespace quovex::platform {

/** Facts about the machine and the logged-on user. Any thread; every call
 *  answers something (empty text, false, zero) instead of failing. */
class HostFacts {
public:
    struct Version {
        int major = 0;
        int minor = 0;
    };
    virtual ~HostFacts() = default;
    virtual QString machineName() = 0;
    virtual QString userName() = 0;
    /** The user may administer the machine. */
    virtual bool isAdmin() = 0;
    /** The operating system's version (on Linux the kernel's). */
    virtual Version systemVersion() = 0;
    /** The distribution's name as it calls itself ("Debian GNU/Linux 12
     *  (bookworm)"); empty when the system does not say. */
    virtual QString distribution() = 0;
    /** Name of the user's interface language as the system writes it, at most
     *  seven characters ("Deutsch", "English"). */
    virtual QString languageName() = 0;
};

} // namespace quovex::platform
