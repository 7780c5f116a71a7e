/*
 * Keeps a packet as one byte vector, header first and body behind it, and serves it both as a
 * stream with a body-relative position and as raw pointers. Whatever changes the body size also
 * writes the header's size field again through StoreDataSize, so the two move together. Lifetime
 * runs on an atomic use count: a packet that belongs to a pool passes its final release to that
 * pool, while one without a pool merely counts down. The buffer, the position and the local flag
 * have no lock, so one holder at a time may work on them.
 */
#include "net/SocketPacket.h"

#include "net/PacketPool.h"
#include "startup/TickClock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace tradeshell {

namespace {

// Relaxed order is enough for both counters: they only number and count packets, and no other data
// is published through them.
std::atomic<int32_t> g_lastSerial{0};
std::atomic<int32_t> g_live{0};

// Asked only by the shell's own code: answers the object itself, without a reference, so that
// CopyFrom can take the fields a foreign ISocketPacket does not have.
constexpr TGuid IID_TSocketPacketSelf = GuidFromString("C4A1D7E2-5B3F-4E8A-9D6C-7F2E1B0A3C95");

// The total size is reported as a 32-bit number.
constexpr int64_t kMaxBodySize = std::numeric_limits<int32_t>::max() - kPacketHeaderSize;

} // namespace

TSocketPacket::TSocketPacket(int32_t bodySize, uint16_t protocolId)
    : m_serial(g_lastSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
    Initialise(bodySize, protocolId);
    // Counted last: if Initialise throws, no destructor runs for this object, and the live count
    // must not have gone up.
    g_live.fetch_add(1, std::memory_order_relaxed);
}

TSocketPacket::~TSocketPacket() { g_live.fetch_sub(1, std::memory_order_relaxed); }

int32_t TSocketPacket::LiveCount() { return g_live.load(std::memory_order_relaxed); }

int32_t TSocketPacket::QueryInterface(const TGuid& iid, void** object)
{
    if (!object) return kResultInvalidArgument;
    if (iid == IID_IInterface || iid == IID_ISocketPacket) {
        AddRef();
        *object = static_cast<ISocketPacket*>(this);
        return kResultOk;
    }
    // There is no AddRef on this path, so the caller must not call Release for it and may use the
    // pointer only while its own reference lasts.
    if (iid == IID_TSocketPacketSelf) {
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kResultNoInterface;
}

int32_t TSocketPacket::AddRef()
{
    Touch();
    m_totalUses.fetch_add(1, std::memory_order_relaxed);
    return m_useCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int32_t TSocketPacket::Release()
{
    if (TPacketPool* pool = m_pool.load(std::memory_order_acquire)) {
        // Only the step to 0 needs the pool; while other references remain, a plain decrement does.
        // Acquire: a count of 1 means the other holders are done with the storage.
        int32_t count = m_useCount.load(std::memory_order_acquire);
        // A weak exchange can fail by chance or because another thread changed the count; either
        // way count is reloaded and tested again. A count of 3 becomes 2 and returns 2, while a
        // count of 1 leaves the loop for the pool.
        while (count > 1)
            if (m_useCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
                return count - 1;
        // Must come before ReleasePacket: once the count is 0, another thread may take the packet
        // with TryAcquire and use the same storage.
        if (count == 1) GiveBackExcessStorage();
        return pool->ReleasePacket(*this);
    }
    // Reaching 0 here does not delete the object; its lifetime stays with whoever created it.
    return m_useCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

// Entries must not be null, since each is dereferenced. With packets of pools A, A, none, B this
// makes one call for the first two, one plain decrement and one call for the last.
void TSocketPacket::ReleaseAll(TSocketPacket* const* packets, size_t count)
{
    // Runs of packets of one pool go back together.
    for (size_t i = 0; i < count;) {
        TPacketPool* pool = packets[i]->m_pool.load(std::memory_order_acquire);
        if (!pool) {
            packets[i++]->m_useCount.fetch_sub(1, std::memory_order_acq_rel);
            continue;
        }
        size_t end = i + 1;
        while (end < count && packets[end]->m_pool.load(std::memory_order_acquire) == pool) ++end;
        pool->ReleasePackets(packets + i, end - i);
        i = end;
    }
}

// The last access is statistics only: the coarse tick is enough and costs little on hot paths.
void TSocketPacket::Touch() { m_lastAccess.store(GetCoarseTickCount(), std::memory_order_relaxed); }

int32_t TSocketPacket::Read(void* buffer, int32_t count)
{
    Touch();
    if (!buffer || count <= 0) return 0;
    // Limits the copy to what is left: with a body of 10 bytes and the position at 8, a request
    // for 5 copies 2. At the end of the body the result is 0.
    int64_t n = std::min<int64_t>(count, Size() - m_position);
    if (n <= 0) return 0;
    std::memcpy(buffer, BodyPtr() + m_position, size_t(n));
    m_position += n;
    return int32_t(n);
}

int32_t TSocketPacket::Write(const void* buffer, int32_t count)
{
    Touch();
    if (!buffer || count <= 0) return 0;
    const int64_t end = m_position + count;
    if (end > kMaxBodySize) return 0;
    if (end > Size()) {
        // The source may lie in this packet's own storage, which growing moves.
        const auto* source = static_cast<const uint8_t*>(buffer);
        const uint8_t* begin = m_storage.data();
        // The function objects order pointers into unrelated buffers consistently, which the
        // built-in comparison operators do not guarantee.
        const bool inside = std::greater_equal<const uint8_t*>()(source, begin) &&
                            std::less<const uint8_t*>()(source, begin + m_storage.size());
        // Resizing keeps the contents but may move them, so the source is remembered as an offset
        // into the storage. Offset 40 is body byte 8 under a 32-byte header, wherever the buffer
        // ends up.
        const size_t sourceOffset = inside ? size_t(source - begin) : 0;
        try {
            ResizeBody(end);
        } catch (const std::exception&) {
            return 0;
        }
        if (inside) buffer = m_storage.data() + sourceOffset;
    }
    // A source inside this packet can overlap the target range, which memcpy does not allow.
    std::memmove(BodyPtr() + m_position, buffer, size_t(count));
    m_position = end;
    StoreDataSize();
    return count;
}

bool TSocketPacket::SeekTarget(int64_t offset, int32_t origin, int64_t& target) const
{
    int64_t base;
    switch (origin) {
    case kSeekFromBody: base = 0; break;
    case kSeekFromCurrent: base = m_position; break;
    case kSeekFromEnd: base = int64_t(m_storage.size()) - m_headerSize; break;
    // An unknown origin still sets a target, a negative one such as -32, so that SeekOrThrow has a
    // number to report.
    default: target = -m_headerSize; return false;
    }
    // On overflow the target is pinned to the nearest limit instead of wrapping, so the range test
    // below rejects it.
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // A target equal to the body size is allowed: Read then returns 0 and Write appends.
    return target >= 0 && target <= int64_t(m_storage.size()) - m_headerSize;
}

int64_t TSocketPacket::Seek(int64_t offset, int32_t origin)
{
    Touch();
    int64_t target;
    if (!SeekTarget(offset, origin, target)) return -1;
    m_position = target;
    return target;
}

int64_t TSocketPacket::SeekOrThrow(int64_t offset, int32_t origin)
{
    Touch();
    int64_t target;
    if (!SeekTarget(offset, origin, target)) {
        // Holds 28 fixed characters, up to 20 for a 64-bit number, and the terminator.
        char message[64];
        std::snprintf(message, sizeof message, "Stream seek out of bounds (%lld)", static_cast<long long>(target));
        throw EStreamError(message);
    }
    m_position = target;
    return target;
}

// Growing may move the buffer, so pointers taken earlier from HeaderPtr or BodyPtr must be fetched
// again afterwards.
void TSocketPacket::ResizeBody(int64_t bodySize)
{
    m_storage.resize(size_t(m_headerSize + bodySize));
    // Records capacity, not size: a body cut from 1000 bytes to 10 keeps its larger buffer.
    m_storageBytes.store(int64_t(m_storage.capacity()), std::memory_order_relaxed);
}

void TSocketPacket::GiveBackExcessStorage() noexcept
{
    if (int64_t(m_storage.capacity()) <= TPacketPool::kMaxKeptStorage) return;
    m_storage.resize(size_t(m_headerSize));
    m_storage.shrink_to_fit(); // libstdc++ reallocates, and keeps the buffer if that fails
    m_storageBytes.store(int64_t(m_storage.capacity()), std::memory_order_relaxed);
    StoreDataSize();
    m_position = 0;
}

void TSocketPacket::StoreDataSize()
{
    const uint16_t dataSize = uint16_t(Size()); // a larger body keeps only the low 16 bits
    // The size is stored in the machine's own byte order, unlike the protocol id, whose high byte
    // comes first. A body of 65540 bytes is recorded as 4.
    std::memcpy(m_storage.data() + kHdrDataSize, &dataSize, sizeof dataSize);
}

void TSocketPacket::SetSize(int64_t bodySize)
{
    Touch();
    // A refusal is silent; the caller can notice it only by asking for the size afterwards.
    if (bodySize < 0 || bodySize > kMaxBodySize) return;
    try {
        ResizeBody(bodySize);
    } catch (const std::exception&) {
        return;
    }
    StoreDataSize();
    m_position = 0;
}

int64_t TSocketPacket::Size() { return int64_t(m_storage.size()) - m_headerSize; }

uint8_t* TSocketPacket::HeaderPtr()
{
    Touch();
    return m_storage.data();
}

uint8_t* TSocketPacket::BodyPtr()
{
    Touch();
    return m_storage.data() + m_headerSize;
}

int32_t TSocketPacket::TotalSize() { return int32_t(m_storage.size()); }

int32_t TSocketPacket::BodySize() { return int32_t(Size()); }

void TSocketPacket::BodyAsString(IStringSink* out)
{
    Touch();
    // The length goes along because the body has no terminator and may contain zero bytes.
    if (out) out->SetText(reinterpret_cast<const char*>(m_storage.data() + m_headerSize), BodySize());
}

uint16_t TSocketPacket::GetProtocolID()
{
    Touch();
    // Bytes 0x12 and 0x34 give 0x1234 on every machine.
    return uint16_t(m_storage[kHdrProtocolID] << 8 | m_storage[kHdrProtocolID + 1]);
}

void TSocketPacket::SetProtocolID(uint16_t id)
{
    Touch();
    m_storage[kHdrProtocolID] = uint8_t(id >> 8);
    m_storage[kHdrProtocolID + 1] = uint8_t(id);
}

TSocketPacket* TSocketPacket::FromInterface(ISocketPacket* packet)
{
    void* self = nullptr;
    if (!packet || packet->QueryInterface(IID_TSocketPacketSelf, &self) != kResultOk) return nullptr;
    return static_cast<TSocketPacket*>(self);
}

void TSocketPacket::CopyFrom(ISocketPacket* source)
{
    Touch();
    if (!source || source == this) return; // a copy onto itself has nothing to do
    // The shell's own packets also give their header size, last access and local flag; they are
    // read before the source's operations below refresh its last access.
    TSocketPacket* shellPacket = FromInterface(source);
    const int32_t headerSize = shellPacket ? shellPacket->m_headerSize : m_headerSize;
    const uint32_t lastAccess = shellPacket ? shellPacket->LastAccess() : LastAccess();
    const bool local = shellPacket ? shellPacket->m_local : false;

    // Set before Initialise, because ResizeBody computes the storage size from it.
    m_headerSize = headerSize;
    try {
        Initialise(source->BodySize(), source->GetProtocolID());
    } catch (const std::exception&) {
        return;
    }
    if (const uint8_t* bytes = source->HeaderPtr())
        std::memcpy(m_storage.data(), bytes, std::min(m_storage.size(), size_t(std::max(source->TotalSize(), 0))));
    // Set after the re-initialisation, which would clear the local flag again.
    m_lastAccess.store(lastAccess, std::memory_order_relaxed);
    m_local = local;
}

void TSocketPacket::Initialise(int32_t bodySize, uint16_t protocolId, bool zeroBody, const uint32_t* tick)
{
    ResizeBody(std::max(bodySize, 0)); // first, so that a failed allocation changes nothing
    m_local = false;
    std::memset(m_storage.data(), 0, zeroBody ? m_storage.size() : size_t(m_headerSize));
    // Has to follow the memset, which clears the header's size field along with everything else
    // there.
    StoreDataSize();
    m_storage[kHdrProtocolID] = uint8_t(protocolId >> 8);
    m_storage[kHdrProtocolID + 1] = uint8_t(protocolId);
    std::memcpy(m_storage.data() + kHdrReturnCode, "00000", 5);
    m_storage[kHdrMoreFollows] = 'N';
    m_storage[kHdrCompress] = '0';
    m_position = 0;
    if (tick)
        m_lastAccess.store(*tick, std::memory_order_relaxed);
    else
        Touch();
}

bool TSocketPacket::TryAcquire()
{
    int32_t expected = 0;
    // The strong form does not fail by chance, so false means the count was not 0. Acquire lets
    // the new holder see what the previous one wrote before letting go.
    return m_useCount.compare_exchange_strong(expected, 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed);
}

void TSocketPacket::Recycle()
{
    // The reset precedes the step to use count 0, because from then on TryAcquire may give the
    // packet to another thread.
    Initialise(0, 0); // shrinking never allocates
    GiveBackExcessStorage();
    if (TPacketPool* pool = m_pool.load(std::memory_order_acquire))
        pool->RecyclePacket(*this);
    else
        m_useCount.store(0, std::memory_order_release);
}

} // namespace tradeshell
