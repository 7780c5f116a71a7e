#include "net/PacketPool.h"

#include "net/SocketPacket.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <mutex>

namespace tradeshell {

namespace {
constexpr size_t kWordBits = 64;
constexpr uint64_t Bit(size_t index) { return uint64_t(1) << (index % kWordBits); }
} // namespace

void TFreeSlotBitmap::Grow(size_t count)
{
    if (count <= m_capacity) return;
    if (m_levels.empty()) m_levels.emplace_back();
    m_levels[0].resize((count + kWordBits - 1) / kWordBits, 0);
    // New words are empty, so the bits already set above them stay right; only a level added on top
    // has to learn which words of the former top hold members.
    for (size_t level = 1; level < m_levels.size() || m_levels[level - 1].size() > 1; ++level) {
        const std::vector<uint64_t>& below = m_levels[level - 1];
        const size_t words = (below.size() + kWordBits - 1) / kWordBits;
        if (level < m_levels.size()) {
            m_levels[level].resize(words, 0);
            continue;
        }
        std::vector<uint64_t> top(words, 0);
        for (size_t w = 0; w < below.size(); ++w)
            if (below[w]) top[w / kWordBits] |= Bit(w);
        m_levels.push_back(std::move(top));
    }
    m_capacity = m_levels[0].size() * kWordBits;
}

void TFreeSlotBitmap::Insert(size_t index)
{
    for (auto& level : m_levels) {
        uint64_t& word = level[index / kWordBits];
        const bool wasEmpty = word == 0;
        word |= Bit(index);
        if (!wasEmpty) return;
        index /= kWordBits;
    }
}

void TFreeSlotBitmap::Erase(size_t index)
{
    for (auto& level : m_levels) {
        uint64_t& word = level[index / kWordBits];
        word &= ~Bit(index);
        if (word != 0) return;
        index /= kWordBits;
    }
}

bool TFreeSlotBitmap::Contains(size_t index) const
{
    return index < m_capacity && (m_levels[0][index / kWordBits] & Bit(index)) != 0;
}

size_t TFreeSlotBitmap::TakeLowest()
{
    if (m_levels.empty() || m_levels.back()[0] == 0) return npos;
    size_t index = 0;
    for (size_t level = m_levels.size(); level-- > 0;)
        index = index * kWordBits + size_t(std::countr_zero(m_levels[level][index]));
    Erase(index);
    return index;
}

void TFreeSlotBitmap::Clear()
{
    m_levels.clear();
    m_capacity = 0;
}

TPacketPool::~TPacketPool() { Clear(); }

void TPacketPool::TakeReturned()
{
    if (!m_hasReturned.load(std::memory_order_acquire)) return;
    m_returnedSpare.clear();
    {
        std::lock_guard guard(m_returnLock);
        m_returned.swap(m_returnedSpare);
        m_hasReturned.store(false, std::memory_order_relaxed);
    }
    // A slot noted twice, or taken again meanwhile, is harmless: TryAcquire decides.
    for (uint32_t slot : m_returnedSpare)
        if (slot < m_packets.size()) m_free.Insert(slot);
}

TSocketPacket* TPacketPool::GetPacket(int32_t bodySize) { return Acquire(bodySize, true, nullptr); }

TSocketPacket* TPacketPool::GetPacketToFill(int32_t bodySize, uint32_t tick) { return Acquire(bodySize, false, &tick); }

TSocketPacket* TPacketPool::Acquire(int32_t bodySize, bool zeroBody, const uint32_t* tick)
{
    std::lock_guard guard(m_lock);
    TakeReturned();
    for (size_t slot; (slot = m_free.TakeLowest()) != TFreeSlotBitmap::npos;) {
        TSocketPacket& packet = *m_packets[slot];
        // Someone outside the pool took it; its last Release frees the slot again.
        if (!packet.TryAcquire()) continue;
        try {
            packet.Initialise(bodySize, 0, zeroBody, tick);
            return &packet;
        } catch (...) {
            // The body could not be allocated: the packet stays free, and new ones are tried.
            packet.m_useCount.store(0, std::memory_order_release);
            m_free.Insert(slot);
            break;
        }
    }

    std::vector<std::unique_ptr<TSocketPacket>> created;
    created.reserve(kGrowBy);
    for (int32_t i = 0; i < kGrowBy; ++i) created.push_back(std::make_unique<TSocketPacket>(bodySize, 0));
    const size_t first = m_packets.size();
    // Geometric growth: reserving exactly ten more each time would copy the whole list at every step.
    if (m_packets.capacity() < first + kGrowBy) m_packets.reserve(std::max(first + kGrowBy, 2 * m_packets.capacity()));
    m_free.Grow(first + kGrowBy);
    // Nothing below throws: the packets are either all in the list or all freed again.
    for (auto& packet : created) {
        packet->m_poolIndex = uint32_t(m_packets.size());
        packet->m_pool.store(this, std::memory_order_release);
        m_packets.push_back(std::move(packet));
    }
    for (size_t slot = first; slot + 1 < m_packets.size(); ++slot) m_free.Insert(slot);
    TSocketPacket* last = m_packets.back().get();
    last->AddRef();
    return last;
}

int32_t TPacketPool::ReleasePacket(TSocketPacket& packet)
{
    std::lock_guard guard(m_returnLock);
    const int32_t left = packet.m_useCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0 && packet.m_pool.load(std::memory_order_relaxed) == this) {
        m_returned.push_back(packet.m_poolIndex);
        m_hasReturned.store(true, std::memory_order_release);
    }
    return left;
}

void TPacketPool::ReleasePackets(TSocketPacket* const* packets, size_t count)
{
    // The counts go down outside the lock, so that GetPacket never waits for a long batch; only
    // the slots that became free are noted under it. A packet is not touched after its count
    // reached 0: Clear may free it from then on.
    uint32_t freed[256];
    size_t freedCount = 0;
    auto note = [&] {
        if (freedCount == 0) return;
        std::lock_guard guard(m_returnLock);
        m_returned.insert(m_returned.end(), freed, freed + freedCount);
        m_hasReturned.store(true, std::memory_order_release);
        freedCount = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        TSocketPacket& packet = *packets[i];
        const uint32_t slot = packet.m_poolIndex;
        const bool tracked = packet.m_pool.load(std::memory_order_acquire) == this;
        // The last reference: the other holders are done with the storage.
        if (packet.m_useCount.load(std::memory_order_acquire) == 1) packet.GiveBackExcessStorage();
        if (packet.m_useCount.fetch_sub(1, std::memory_order_acq_rel) != 1 || !tracked) continue;
        freed[freedCount++] = slot;
        if (freedCount == std::size(freed)) note();
    }
    note();
}

void TPacketPool::RecyclePacket(TSocketPacket& packet)
{
    std::lock_guard guard(m_lock);
    packet.m_useCount.store(0, std::memory_order_release);
    if (packet.m_pool.load(std::memory_order_relaxed) == this) m_free.Insert(packet.m_poolIndex);
}

void TPacketPool::Clear()
{
    std::lock_guard guard(m_lock);
    // No release may count down while the packets are sorted into freed and kept.
    std::lock_guard returnGuard(m_returnLock);
    m_returned.clear();
    m_returnedSpare.clear();
    m_hasReturned.store(false, std::memory_order_relaxed);
    for (auto& packet : m_packets) {
        if (packet->UseCount() == 0) {
            packet.reset();
        } else {
            // Still held: the holders keep it, and it no longer reports to this pool.
            packet->m_pool.store(nullptr, std::memory_order_release);
            (void)packet.release();
        }
    }
    m_packets.clear();
    m_free.Clear();
}

int32_t TPacketPool::Count()
{
    std::lock_guard guard(m_lock);
    return int32_t(m_packets.size());
}

TPacketPool::TStatistics TPacketPool::Statistics()
{
    std::lock_guard guard(m_lock);
    TStatistics figures;
    figures.packets = int32_t(m_packets.size());
    for (const auto& packet : m_packets) {
        if (packet->UseCount() == 0) ++figures.freePackets;
        figures.storageBytes += packet->StorageBytes();
    }
    return figures;
}

} // namespace tradeshell
