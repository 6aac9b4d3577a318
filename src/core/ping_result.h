#pragma once

#include "core/forced_results.h"

#include <QString>
#include <array>
#include <cstdint>

namespace quovex::core {

/** The status of a ping for which no echo could be sent. */
inline constexpr int32_t kNotSent = -500;

/** One ping result. Number 0 marks an empty entry. */
struct PingResult {
    int32_t rtt = 0; ///< ms as the echo reported it; -1 failed; 0 under one millisecond
    int32_t number = 0; ///< sequence number 1..2147483645
    QString ip; ///< pinged address, "default" for the default target
    QString hostName; ///< host name as far as known
    QString time; ///< local date-time when the worker started
    ForcedResult forced = ForcedResult::None; ///< made up by the diagnostics window
    int32_t status = kNotSent; ///< echo status; kNotSent when no echo was sent
    QString publicAddress; ///< public address when the result was taken back
    int32_t rttUs = -1; ///< the answer's round trip in µs where the echo measures it; else -1
    qint64 sentAtMs = 0; ///< when the worker started, ms since the epoch (UTC); 0 unknown
};

/** Whether the target answered: a round trip, or a successful echo under one
 *  millisecond. */
bool isAnswered(const PingResult &result);
/** The round trip of an answered ping in µs: as the echo measured it, else
 *  from its milliseconds. */
qint64 answeredRttUs(const PingResult &result);

/** The log's remark for a made-up result: "online Test", "offline Test" or empty. */
QString forcedRemark(ForcedResult forced);

inline constexpr int kInboxSize = 21;
inline constexpr int kHistorySize = 2001;
inline constexpr int32_t kMaxPingNumber = 2147483645;

using PingBuffer = std::array<PingResult, kInboxSize>;
using PingHistory = std::array<PingResult, kHistorySize>;

/** Merges the cycle's new results into the history by sequence number (newest at
 *  the top). Late results go below newer ones, duplicates are dropped, every
 *  insertion pushes the oldest entry out. `newResults` is consumed (numbers cleared). */
void mergeIntoHistory(PingBuffer &newResults, PingHistory &history);

} // namespace quovex::core
