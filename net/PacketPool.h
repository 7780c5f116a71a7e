// TPacketPool: the process's one source of packets. It hands out reusable packets, oldest free one
// first, and grows by ten when none is free; packets live until Clear, and what a packet keeps of
// its storage when it comes back is bounded (kMaxKeptStorage).
//
// Free packets are found through a bitmap of free slots instead of a walk over every packet, so that
// GetPacket costs the same with ten packets outstanding as with a hundred thousand.
#pragma once

#include <tradeshell/packet.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tradeshell {

class TSocketPacket;

// A set of slot indices that yields its lowest member in a few steps: one bit per slot, and above it
// levels with one bit per non-empty word of the level below, up to a single word.
class TFreeSlotBitmap {
public:
    static constexpr size_t npos = SIZE_MAX;

    // Makes room for the indices 0 .. count-1; new slots are not members.
    void Grow(size_t count);
    size_t Capacity() const { return m_capacity; }

    void Insert(size_t index); // index < Capacity()
    void Erase(size_t index);  // index < Capacity()
    bool Contains(size_t index) const;
    // The lowest member, removed from the set; npos when the set is empty.
    size_t TakeLowest();
    void Clear();

private:
    std::vector<std::vector<uint64_t>> m_levels; // [0] one bit per slot; the last has one word
    size_t m_capacity = 0;
};

class TPacketPool {
public:
    // The number of packets created at once when none is free.
    static constexpr int32_t kGrowBy = 10;
    // A packet going back to the pool (its last Release, or Recycle) keeps storage up to this size;
    // a larger one shrinks to the header alone. One body on the wire is at most 65535 bytes, and a
    // growing std::vector never has room for twice its size, so every packet as the links read it
    // or a module builds it keeps its storage and is reused without an allocation. Joined answers
    // (up to 16 MiB) and oversized packets give theirs back, so that a burst of them is not held
    // for the rest of the process: the pool holds at most this much per packet it tracks.
    static constexpr int64_t kMaxKeptStorage = 2 * (kPacketHeaderSize + kPacketMaxBody);
    // What the pool holds, read under its lock: a walk over every packet, for diagnostics and the
    // benchmark rather than hot paths.
    struct TStatistics {
        int32_t packets = 0;      // tracked
        int32_t freePackets = 0;  // use count 0
        int64_t storageBytes = 0; // header and body storage the tracked packets hold
    };

    TPacketPool() = default;
    ~TPacketPool(); // Clear; the pool must outlive every call on the packets it still tracks

    TPacketPool(const TPacketPool&) = delete;
    TPacketPool& operator=(const TPacketPool&) = delete;

    // A packet with use count 1, initialised with the body size and protocol id 0: the first free
    // packet in creation order, or else the last of ten new ones. Any thread.
    // Throws std::bad_alloc when a body of that size cannot be allocated.
    TSocketPacket* GetPacket(int32_t bodySize);
    // For a reader that fills the whole body at once: GetPacket, except that the body keeps the
    // bytes it had (zero in a new packet) and the last access is tick, not a clock reading.
    TSocketPacket* GetPacketToFill(int32_t bodySize, uint32_t tick);
    // Frees every packet with use count 0 and forgets the others: they stay valid for their holders
    // and never report back to this pool. Any thread.
    void Clear();
    // Packets the pool tracks.
    int32_t Count();
    TStatistics Statistics();

private:
    friend class TSocketPacket;

    // The last reference of a tracked packet goes away: use count - 1, and at 0 the slot is free.
    // Takes only the return lock, so that a release never waits for a GetPacket in progress.
    int32_t ReleasePacket(TSocketPacket& packet);
    // ReleasePacket for each packet; the freed slots are noted under one return lock.
    void ReleasePackets(TSocketPacket* const* packets, size_t count);
    // Under m_lock: the slots released since the last call join the free set.
    void TakeReturned();
    // Use count 0 and the slot free, whatever the count was.
    void RecyclePacket(TSocketPacket& packet);

    TSocketPacket* Acquire(int32_t bodySize, bool zeroBody, const uint32_t* tick);

    std::mutex m_lock; // leaf: nothing is called while it is held
    std::vector<std::unique_ptr<TSocketPacket>> m_packets; // creation order
    TFreeSlotBitmap m_free; // slots whose packet was released; TryAcquire has the last word

    // Taken after m_lock when both are needed. Releases to 0 only note their slot here; GetPacket
    // moves the slots into m_free before it looks, so the oldest free packet still comes first.
    std::mutex m_returnLock;
    std::vector<uint32_t> m_returned;
    std::vector<uint32_t> m_returnedSpare; // under m_lock: the list swapped out last time
    std::atomic<bool> m_hasReturned{false};
};

} // namespace tradeshell
