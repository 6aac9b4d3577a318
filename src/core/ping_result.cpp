#include "core/ping_result.h"

#include "platform/echo.h"

#include <algorithm>

namespace quovex::core {

bool isAnswered(const PingResult &result)
{
    return result.rtt > 0 || (result.rtt == 0 && result.status == platform::echo_status::Success);
}

qint64 answeredRttUs(const PingResult &result)
{
    return result.rttUs >= 0 ? result.rttUs : qint64(result.rtt) * 1000;
}

QString forcedRemark(ForcedResult forced)
{
    switch (forced) {
    case ForcedResult::Online:
        return QStringLiteral("online Test");
    case ForcedResult::Offline:
        return QStringLiteral("offline Test");
    case ForcedResult::None:
        break;
    }
    return {};
}

void mergeIntoHistory(PingBuffer &newResults, PingHistory &history)
{
    int k = kInboxSize - 1;
    for (;;) {
        while (newResults[k].number == 0 && k > 0)
            --k;
        if (newResults[k].number == 0)
            return;
        int j = kHistorySize - 1;
        while (newResults[k].number != 0 && j != 0) {
            const int32_t n = newResults[k].number;
            if (n < history[j].number)
                --j;
            if (n > history[j].number) {
                // Entry 0 falls out; 1..j move one place down to make room at j.
                std::move(history.begin() + 1, history.begin() + j + 1, history.begin());
                history[j] = newResults[k];
                newResults[k].number = 0;
            }
            if (history[j].number == newResults[k].number)
                newResults[k].number = 0;
            --j;
        }
        if (j == 0 || k == 0)
            return;
    }
}

} // namespace quovex::core
