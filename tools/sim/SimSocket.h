// Small POSIX socket helpers of the simulator. Every descriptor is close-on-exec and non-blocking;
// waits go through poll() together with "latch" descriptors (eventfds that, once signalled, stay
// readable) so that a stop request wakes every blocked thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace tradeshell::sim {

// A listening socket on 127.0.0.1; port 0 picks a free one. Returns -1 and sets error on failure.
int ListenOnLoopback(uint16_t port, uint16_t& boundPort, std::string& error);

// An eventfd used as a one-way latch.
int MakeLatch();
void SignalLatch(int latch);
bool IsSignalled(int latch);

// Writes everything, waiting for room as needed. Returns false on a socket error or as soon as one of
// the latches is signalled.
bool WriteAll(int fd, const char* data, size_t size, std::initializer_list<int> latches);

// Closes with SO_LINGER 0, so that the peer gets a reset instead of an orderly end.
void CloseWithReset(int fd);

// "127.0.0.1:40312" of the peer, for traces.
std::string PeerName(int fd);

} // namespace tradeshell::sim
