/*
 * A signal handler and the event loop meet here through a non-blocking pipe. The handler writes
 * one byte, the notifier sees the read end become readable, and readPipe() drains it and emits
 * sessionEnding(). The pipe is process-wide state, so it is opened before the handlers are
 * installed and closed only after they are removed.
 */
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
int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const int savedErrno = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = savedErrno;
}

} // namespace

SessionSignals::SessionSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking matters at both ends: a full pipe cannot stall the handler, and the read loop
    // ends once the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionSignals::readPipe);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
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
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SessionSignals::readPipe()
{
    char buffer[16];
    bool received = false;
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        received = true;
    // Signals that arrive before the drain merge into one emission.
    if (received)
        emit sessionEnding();
}

} // namespace quovex::platform
