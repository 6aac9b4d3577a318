// Arbitrary bytes as what an echo socket hands back. The first byte chooses the
// input kind: bit 0 clear, one raw-socket datagram; set, one error-queue message;
// bit 1 set, of ICMPv6 instead of ICMP. The next bytes are the request it is
// matched against: identifier, sequence and destination (4 bytes, 16 for
// ICMPv6). For ICMP's error queue four more give the original destination; for
// ICMPv6 one byte gives the length of the sender's socket address (msg_name),
// which follows. For the error queue one more byte gives the length of the
// quoted data; the rest is the datagram or the ancillary data.
#include "platform/linux/linux_echo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace quovex::platform;

namespace {

/* Takes the input apart front to back; every piece is an exact-size copy, so
 * that reads past its end show up. */
struct Input {
    const uint8_t *data;
    size_t size;

    bool take(void *into, size_t length)
    {
        if (size < length)
            return false;
        std::memcpy(into, data, length);
        data += length;
        size -= length;
        return true;
    }
    /** A piece whose length the next byte gives (cut to what is left). */
    std::vector<uint8_t> piece()
    {
        uint8_t length = 0;
        take(&length, 1);
        std::vector<uint8_t> bytes(data, data + std::min<size_t>(length, size));
        data += bytes.size();
        size -= bytes.size();
        return bytes;
    }
    std::vector<uint8_t> rest() const { return {data, data + size}; }
};

void icmp(Input in, bool errorQueue)
{
    EchoRequestKey key;
    uint32_t original;
    if (!in.take(&key.id, 2) || !in.take(&key.seq, 2) || !in.take(&key.destination, 4))
        return;
    if (!errorQueue) {
        const auto packet = in.rest();
        rawAnswer(packet.data(), packet.size(), key);
        return;
    }
    if (!in.take(&original, 4))
        return;
    const auto quoted = in.piece();
    const auto control = in.rest();
    errorQueueAnswer(quoted.data(), quoted.size(), original, control.data(), control.size(), key);
}

void icmp6(Input in, bool errorQueue)
{
    Echo6RequestKey key;
    if (!in.take(&key.id, 2) || !in.take(&key.seq, 2)
        || !in.take(key.destination.data(), key.destination.size()))
        return;
    const auto from = in.piece();
    if (!errorQueue) {
        const auto message = in.rest();
        rawAnswer6(message.data(), message.size(), from.data(), from.size(), key);
        return;
    }
    const auto quoted = in.piece();
    const auto control = in.rest();
    errorQueueAnswer6(quoted.data(), quoted.size(), from.data(), from.size(), control.data(),
                      control.size(), key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool errorQueue = data[0] & 1;
    const Input rest{data + 1, size - 1};
    if (data[0] & 2)
        icmp6(rest, errorQueue);
    else
        icmp(rest, errorQueue);
    return 0;
}
