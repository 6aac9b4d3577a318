#pragma once

#include <atomic>

namespace quovex::core {

/** The diagnostics window's forced results; offline wins when both are set. */
enum class ForcedResult { None, Online, Offline };

/** Whether the diagnostics window is open and which results it forces. Workers
 *  read it too, so every member is atomic. */
class ForcedResults {
public:
    ForcedResult current() const
    {
        if (!diagnosticsOpen_)
            return ForcedResult::None;
        if (offline_)
            return ForcedResult::Offline;
        return online_ ? ForcedResult::Online : ForcedResult::None;
    }
    bool diagnosticsOpen() const { return diagnosticsOpen_; }
    /** The online switch is on with the window open, whatever the offline switch
     *  says: the public address test answers a made-up address then. */
    bool onlineSwitchOn() const { return diagnosticsOpen_ && online_; }

    void setDiagnosticsOpen(bool open) { diagnosticsOpen_ = open; }
    /** Sets both switches; true when forcing offline has just ended. */
    bool setForced(bool online, bool offline)
    {
        const bool wasOffline = offline_.exchange(offline);
        online_ = online;
        return wasOffline && !offline;
    }

private:
    std::atomic<bool> diagnosticsOpen_ = false;
    std::atomic<bool> online_ = false;
    std::atomic<bool> offline_ = false;
};

} // namespace quovex::core
