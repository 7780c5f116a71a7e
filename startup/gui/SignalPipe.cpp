/*
 * Carries a signal out of its handler as one byte: OnSignal writes it to the pipe, the notifier
 * wakes the event loop, and Drain reads it and calls the reaction. The handler reaches the pipe
 * only through g_writeEnd, so that is set before the handlers are installed.
 */
#include "SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tradeshell {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_writeEnd = -1;

void OnSignal(int signalNumber)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Nothing to do when the pipe is full: a byte is waiting already.
    if (g_writeEnd >= 0 && write(g_writeEnd, &number, 1) < 0) {}
    errno = savedErrno;
}

} // namespace

TSignalPipe::TSignalPipe(TReaction reaction, QObject* parent) : QObject(parent), m_reaction(std::move(reaction))
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and Drain's read fails
    // once the pipe is empty instead of waiting.
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    g_writeEnd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) sigaction(number, &action, nullptr);
}

TSignalPipe::~TSignalPipe()
{
    struct sigaction action {};
    // The default actions return before the pipe closes, so no late signal writes to a closed or
    // reused descriptor.
    action.sa_handler = SIG_DFL;
    for (int number : kSignals) sigaction(number, &action, nullptr);
    g_writeEnd = -1;
    close(m_fds[0]);
    close(m_fds[1]);
}

const char* TSignalPipe::SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

void TSignalPipe::Drain()
{
    unsigned char number = 0;
    // One wake-up may cover several signals; each byte runs the reaction, in the order written.
    while (read(m_fds[0], &number, 1) == 1)
        if (m_reaction) m_reaction(number);
}

} // namespace tradeshell
