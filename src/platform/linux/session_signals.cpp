#include "platform/session_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quovex::platform {
namespace {

// The handler may only write to the pipe; the notifier reads it on the
// interface thread.
int g_pipe[2] = {-1, -1};

extern "C" void signalEmpfangen(int)
{
    const int gesichert = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = gesichert;
}

} // namespace

SessionSignals::SessionSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionSignals::lesen);
    struct sigaction sa = {};
    sa.sa_handler = signalEmpfangen;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

SessionSignals::~SessionSignals()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete notifier_;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SessionSignals::lesen()
{
    char puffer[16];
    bool empfangen = false;
    while (::read(g_pipe[0], puffer, sizeof puffer) > 0)
        empfangen = true;
    if (empfangen)
        emit sitzungEndet();
}

} // namespace quovex::platform
