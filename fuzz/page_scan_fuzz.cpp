// Arbitrary bytes as a public-address page: the body as the block reader keeps
// it, the candidate scans of each family into their four slots, and the
// agreement over them.
#include "probes/public_address.h"

#include <cstddef>
#include <cstdint>

using namespace quovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = probes::pageFromBlocks(body);
    probes::IpSlots addressSlots;
    QString collection;
    // Twice, so that candidates of a "second page" meet the first one's in the slots.
    probes::scanPage(page, 1, addressSlots, &collection);
    probes::scanPage(page, 2, addressSlots, &collection);
    probes::agreedAddress(addressSlots, QStringLiteral("00"));
    probes::addressFromPage(page);
    probes::IpSlots slotsV6;
    probes::scanPageV6(page, slotsV6);
    probes::scanPageV6(page, slotsV6);
    probes::agreedAddress(slotsV6, QString());
    return 0;
}
