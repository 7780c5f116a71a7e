// SIGINT, SIGTERM and SIGCHLD as a descriptor for the program's poll loop: blocked from the start
// (so none of them ends the program between two steps) and read from a signalfd.
#pragma once

#include "remote/commands/LocalSocket.h"

#include <optional>
#include <string>

namespace tradeshell {

class TSignalWaiter {
public:
    // Blocks the three signals for this (single-threaded) process; false with error when the
    // descriptor cannot be made.
    bool Open(std::string& error);
    int Descriptor() const { return m_fd.Get(); }
    // The next pending signal, without waiting.
    std::optional<int> Take();

private:
    TFd m_fd;
};

} // namespace tradeshell
