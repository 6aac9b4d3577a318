#include "core/ping_result.h"

#include <algorithm>

namespace quovex::core {

void Einordnung(PingBuffer &pingwertc, PingHistory &pingwertea)
{
    int k = kEingangSize - 1;
    for (;;) {
        while (pingwertc[k].nr == 0 && k > 0)
            --k;
        if (pingwertc[k].nr == 0)
            return;
        int j = kHistorySize - 1;
        while (pingwertc[k].nr != 0 && j != 0) {
            const int32_t n = pingwertc[k].nr;
            if (n < pingwertea[j].nr)
                --j;
            if (n > pingwertea[j].nr) {
                // Entry 0 falls out; 1..j move one place down to make room at j.
                std::move(pingwertea.begin() + 1, pingwertea.begin() + j + 1, pingwertea.begin());
                pingwertea[j] = pingwertc[k];
                pingwertc[k].nr = 0;
            }
            if (pingwertea[j].nr == pingwertc[k].nr)
                pingwertc[k].nr = 0;
            --j;
        }
        if (j == 0 || k == 0)
            return;
    }
}

} // namespace quovex::core
