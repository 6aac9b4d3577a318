// Arbitrary bytes as a public-address page: the body as the block reader keeps
// it, the candidate scan into the four slots, and the agreement over them.
#include "probes/public_address.h"

#include <cstddef>
#include <cstdint>

using namespace quovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString seite = probes::seiteAusBloecken(body);
    probes::IpSlots faecher;
    QString sammlung;
    // Twice, so that candidates of a "second page" meet the first one's in the slots.
    probes::seiteScannen(seite, 1, faecher, &sammlung);
    probes::seiteScannen(seite, 2, faecher, &sammlung);
    probes::ipNachUebereinstimmung(faecher, QStringLiteral("00"));
    probes::ipAusSeite(seite);
    return 0;
}
