#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace quovex::core {

/** One ping result. nr 0 marks an empty entry. */
struct TPingwa {
    int32_t rtt = 0;   ///< ms as the echo reported it; -1 failed; 0 under one millisecond
    int32_t nr = 0;    ///< sequence number 1..2147483645
    QString ip;        ///< pinged address, "default" for the default target
    QString ws;        ///< host name as far as known
    QString zeit;      ///< local date-time when the worker started
    QString bemerkung; ///< "online Test"/"offline Test" while simulated
    QString status;    ///< echo status in decimal; "-500" when no echo was sent
    QString wanip;     ///< public address when the result was taken back
};

inline constexpr int kEingangSize = 21;
inline constexpr int kHistorySize = 2001;
inline constexpr int32_t kMaxPingNr = 2147483645;

using PingBuffer = std::array<TPingwa, kEingangSize>;
using PingHistory = std::array<TPingwa, kHistorySize>;

/** Merges the cycle's new results into the history by sequence number (newest at
 *  the top). Late results go below newer ones, duplicates are dropped, every
 *  insertion pushes the oldest entry out. `pingwertc` is consumed (nr cleared). */
void Einordnung(PingBuffer &pingwertc, PingHistory &pingwertea);

} // namespace quovex::core
