// The route-trace selection over arbitrary hop data. Every echo takes its
// answer from the input: three bytes each (answered or not; the answering
// address, 10-13.0.0.0-15 by the byte's high and low bits; round-trip time); a
// fourth byte per hop found names it or not, and one byte per opened socket
// refuses it when 0xff. The destination is 10.0.0.9. Used up, echoes time out.
#include "fakes.h"
#include "probes/icmp.h"
#include "probes/route_trace.h"

#include <cstddef>
#include <cstdint>

using namespace quovex;
using testing::ip4;

namespace {

class InputEcho : public platform::EchoService {
public:
    InputEcho(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    std::unique_ptr<platform::EchoHandle> open(platform::IpFamily) override
    {
        if (next() == 0xff) // now and then the socket is refused
            return nullptr;
        return std::make_unique<Handle>(*this);
    }
    int next() { return pos_ < size_ ? data_[pos_++] : -1; }

private:
    class Handle : public platform::EchoHandle {
    public:
        explicit Handle(InputEcho &input) : input_(input) {}
        platform::EchoReply send(const QHostAddress &, int, int) override
        {
            platform::EchoReply reply;
            const int answered = input_.next();
            const int octet = input_.next();
            const int rtt = input_.next();
            if (answered < 0 || octet < 0 || rtt < 0 || !(answered & 1))
                return reply;
            reply.replied = true;
            reply.address = ip4(10 + uint32_t(octet >> 4 & 3), 0, 0, uint32_t(octet & 15));
            reply.status = answered & 2 ? platform::echo_status::TtlExpiredTransit
                                        : platform::echo_status::Success;
            reply.rtt = rtt;
            return reply;
        }

    private:
        InputEcho &input_;
    };

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

class InputResolver : public testing::FakeResolver {
public:
    explicit InputResolver(InputEcho &input) : input_(input)
    {
        for (uint32_t net = 10; net < 14; ++net)
            for (uint32_t i = 0; i < 16; ++i)
                forward.insert(QStringLiteral("%1.0.0.%2").arg(net).arg(i), {ip4(net, 0, 0, i)});
    }
    QString reverseLookup(const QHostAddress &address) override
    {
        const int named = input_.next();
        return named > 0 && named & 1 ? QStringLiteral("hop%1.test").arg(address.toIPv4Address() & 0xff) : QString();
    }

private:
    InputEcho &input_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputEcho echo(data, size);
    InputResolver resolver(echo);
    probes::Icmp icmp(echo, resolver);
    const auto result = probes::traceRoute(icmp, QStringLiteral("10.0.0.9"));
    // A chosen router always comes with a name: its own or the exchange point's.
    if (result && !result->address.isEmpty() && result->hostName.isEmpty())
        __builtin_trap();
    return 0;
}
