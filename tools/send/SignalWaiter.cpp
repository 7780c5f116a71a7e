/*
 * Blocks three signals and hands them out one by one from a signalfd, so Open must succeed before
 * Descriptor or Take is of use.
 */
#include "SignalWaiter.h"

#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace tradeshell {

bool TSignalWaiter::Open(std::string& error)
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&signals, signal);
    // Blocking is needed because an unblocked signal would take its normal action instead of
    // waiting in the descriptor.
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0 ||
        (m_fd.Reset(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC)), !m_fd.Valid())) {
        error = std::string("cannot wait for signals: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<int> TSignalWaiter::Take()
{
    signalfd_siginfo info {};
    // With nothing pending the non-blocking read fails, and the empty result ends the callers'
    // loops.
    if (::read(m_fd.Get(), &info, sizeof info) != ssize_t(sizeof info)) return std::nullopt;
    return int(info.ssi_signo);
}

} // namespace tradeshell
