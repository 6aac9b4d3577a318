#include "metrics/metrics_snapshot.h"

#include <algorithm>

namespace quovex::metrics {

void RttHistogram::observe(qint64 rttUs)
{
    rttUs = std::max<qint64>(rttUs, 0);
    // A round trip exactly on a bound belongs to that bound's bucket (le: "less or equal").
    const auto bound = std::lower_bound(kRttBoundsUs.begin(), kRttBoundsUs.end(), rttUs);
    ++buckets[size_t(bound - kRttBoundsUs.begin())];
    ++count;
    sumUs += rttUs;
}

} // namespace quovex::metrics
