#pragma once

// Sets up monitor state that the cycle would only reach after many results or
// minutes, for tests that start from that state. Everything the program does
// goes through the monitor's commands; only tests use this.

#include "core/monitor.h"
#include "core/restart_step.h"

namespace quovex::testing {

struct StateBuilder {
    // --- Connection ---
    /** Online (or offline) as the cycle judged it; the counters stay as they are. */
    static void online(core::Monitor &m)
    {
        m.connection_.isOnline_ = true;
        m.connection_.isOffline_ = false;
    }
    static void offline(core::Monitor &m)
    {
        m.connection_.isOnline_ = false;
        m.connection_.isOffline_ = true;
    }
    static void setOnlineCount(core::Monitor &m, int n) { m.connection_.onlineCount_ = n; }
    static void setOfflineCount(core::Monitor &m, int n) { m.connection_.offlineCount_ = n; }
    static void setWasOnline(core::Monitor &m, bool on) { m.connection_.wasOnline_ = on; }
    static void setOnlineSince(core::Monitor &m, const QDateTime &t)
    {
        m.connection_.onlineSince_ = t;
    }
    static void setOfflineSince(core::Monitor &m, const QDateTime &t)
    {
        m.connection_.offlineSince_ = t;
    }

    // --- Cycle ---
    static void setInStartUp(core::Monitor &m, bool on) { m.inStartUp_ = on; }
    static void setTickIntervals(core::Monitor &m, int tick, int base)
    {
        m.tickInterval_ = tick;
        m.baseTickInterval_ = base;
    }

    // --- Pings ---
    static core::PingHistory &history(core::Monitor &m) { return m.pings_.history_; }
    static void setHistory(core::Monitor &m, const core::PingHistory &h) { m.pings_.history_ = h; }
    static void setPingNumber(core::Monitor &m, int32_t n) { m.pings_.pingNumber_ = n; }
    /** Results handed back and waiting for the next cycle. */
    static core::PingBuffer inbox(core::Monitor &m) { return m.pings_.inbox_.copy(); }

    // --- Ping target ---
    /** The user's target, tested and taken over: pings go to `address`. */
    static void useTarget(core::Monitor &m, const QString &target, const QString &address,
                          const QString &hostName = QString())
    {
        m.target_.adopt(target, address, hostName);
        m.target_.currentTarget_ = target;
    }
    static void setCurrentTarget(core::Monitor &m, const QString &t)
    {
        m.target_.currentTarget_ = t;
    }
    static void setPinged(core::Monitor &m, const QString &address, const QString &hostName)
    {
        auto p = m.target_.pinged_.lock();
        p->address = address;
        p->hostName = hostName;
    }

    // --- Public address ---
    /** The address the cycle took over from a discovery. */
    static void setPublicAddress(core::Monitor &m, const QString &address)
    {
        m.discovery_.address_ = address;
    }
    static void setPublicAddressV6(core::Monitor &m, const QString &address)
    {
        m.discovery_.addressV6_ = address;
    }
    static void setDiscoveryValid(core::Monitor &m, bool valid) { m.discovery_.valid_ = valid; }
    static void setDiscoveryRunning(core::Monitor &m, bool running)
    {
        m.discovery_.running_ = running;
    }
    static void setDiscoveryInterval(core::Monitor &m, int ms) { m.discovery_.interval_ = ms; }
    static void setAddressPages(core::Monitor &m, const QStringList &pages)
    {
        m.discovery_.addressPages_ = pages;
    }

    // --- Host facts ---
    static void setLocalAddress(core::Monitor &m, const QString &a)
    {
        m.hostInfo_.localAddress_ = a;
    }
    static void setGatewayAddress(core::Monitor &m, const QString &a)
    {
        m.hostInfo_.gatewayAddress_ = a;
    }
    static void setUserName(core::Monitor &m, const QString &n) { m.hostInfo_.userName_ = n; }

    // --- Restart ---
    static void setRestartState(core::RestartStep &r, core::RestartState s) { r.state_ = s; }

    /** The names and versions read from `facts`, as at start. */
    static void readHostFacts(core::Monitor &m, platform::HostFacts &facts)
    {
        m.hostInfo_.readAtStart(&facts);
    }
    /** The default ping target (and the route trace's destination). */
    static void setDefaultAddress(core::Monitor &m, const QString &address)
    {
        m.target_.defaultAddress_ = address;
    }
};

} // namespace quovex::testing
