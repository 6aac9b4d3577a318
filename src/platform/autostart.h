#pragma once

#include <QString>

namespace quovex::platform {

/** The entry that starts the program when the user logs in. */
class Autostart {
public:
    virtual ~Autostart() = default;
    /** Writes (or rewrites) the entry for the running program; false when it
     *  could not be written, and `fehler` says why. */
    virtual bool install() = 0;
    /** Removes the entry; true when none is left, else `fehler` says why. */
    virtual bool remove() = 0;
    /** Why the last call that failed failed: the entry and the system's reason. */
    virtual QString error() const = 0;
};

/** The scheduling priority of the interface thread. Best effort: a priority
 *  the system does not permit is simply not taken. */
class Priority {
public:
    virtual ~Priority() = default;
    /** A higher priority for fast ping intervals. */
    virtual void raise() = 0;
    /** Back to the priority found at start. */
    virtual void restore() = 0;
};

} // namespace quovex::platform
