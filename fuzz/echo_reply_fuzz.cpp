// Arbitrary bytes as what an echo socket hands back. The first byte chooses the
// input kind: even, one raw-socket datagram; odd, one error-queue message. The
// next eight bytes are the request it is matched against (identifier, sequence,
// destination); for the error queue four more give the original destination and
// one the length of the quoted data, the rest is the ancillary data.
#include "platform/linux/linux_echo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quovex::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    const bool errorQueue = data[0] & 1;
    EchoRequestKey key;
    std::memcpy(&key.id, data + 1, 2);
    std::memcpy(&key.seq, data + 3, 2);
    std::memcpy(&key.destination, data + 5, 4);
    data += 9;
    size -= 9;
    if (!errorQueue) {
        // Exact-size copy, so reads past the datagram show up.
        const std::vector<uint8_t> packet(data, data + size);
        rawAnswer(packet.data(), packet.size(), key);
        return 0;
    }
    if (size < 5)
        return 0;
    uint32_t original;
    std::memcpy(&original, data, 4);
    const size_t dataLength = std::min<size_t>(data[4], size - 5);
    const std::vector<uint8_t> quoted(data + 5, data + 5 + dataLength);
    const std::vector<uint8_t> control(data + 5 + dataLength, data + size);
    errorQueueAnswer(quoted.data(), quoted.size(), original, control.data(), control.size(), key);
    return 0;
}
