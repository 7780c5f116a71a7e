// What the files of TTCPService (TCPService.cpp, TCPServiceReceive.cpp, TCPServiceSend.cpp)
// share: the 50 ms step of its waits, the size of one delivery, and atomic views of the server
// entry's fields, which modules read while the link's threads write them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tradeshell::link {

constexpr auto kStep = std::chrono::milliseconds(50);
constexpr int32_t kStepMs = 50;
// Packets of one read delivered at once: with the dispatch queue's hand-over batch, a queue over
// its high-water mark stops the reader within this many packets.
constexpr size_t kCollectMax = 1024;

inline std::atomic_ref<int32_t> Counter(int32_t& field) { return std::atomic_ref<int32_t>(field); }
inline std::atomic_ref<uint32_t> Tick(uint32_t& field) { return std::atomic_ref<uint32_t>(field); }

// A 16-bit header field in the machine's order.
inline uint16_t HeaderWord(const uint8_t* header, int offset)
{
    uint16_t value;
    std::memcpy(&value, header + offset, 2);
    return value;
}

} // namespace tradeshell::link
