#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace quovex::core {

/** One ping result. nr 0 marks an empty entry. */
struct PingResult {
    int32_t rtt = 0; ///< ms as the echo reported it; -1 failed; 0 under one millisecond
    int32_t number = 0; ///< sequence number 1..2147483645
    QString ip; ///< pinged address, "default" for the default target
    QString hostName; ///< host name as far as known
    QString time; ///< local date-time when the worker started
    QString remark; ///< "online Test"/"offline Test" while simulated
    QString status; ///< echo status in decimal; "-500" when no echo was sent
    QString publicAddress; ///< public address when the result was taken back
};

inline constexpr int kInboxSize = 21;
inline constexpr int kHistorySize = 2001;
inline constexpr int32_t kMaxPingNumber = 2147483645;

using PingBuffer = std::array<PingResult, kInboxSize>;
using PingHistory = std::array<PingResult, kHistorySize>;

/** Merges the cycle's new results into the history by sequence number (newest at
 *  the top). Late results go below newer ones, duplicates are dropped, every
 *  insertion pushes the oldest entry out. `pingwertc` is consumed (nr cleared). */
void mergeIntoHistory(PingBuffer &newResults, PingHistory &history);

} // namespace quovex::core
