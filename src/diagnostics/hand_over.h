#pragma once

#include <mutex>

namespace quovex::diagnostics {

/** Held while a call is posted to another thread's event queue and taken
 *  first thing when that call runs, so that a thread checker sees the
 *  hand-over: the event queue's own locking lies inside Qt, where it is not
 *  seen. Code that clears a receiver the posted call reads holds it too. One
 *  lock for the whole program; it is only ever held briefly. */
inline std::mutex &handOverMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace quovex::diagnostics
