// TSocketPacket: the one in-memory form of a packet, the 32-byte header followed by the body in one
// contiguous buffer. Modules see it as ISocketPacket; the operations below the interface are the
// shell's own. Packets normally come from a TPacketPool, which hands them out and takes them back
// through the use count.
#pragma once

#include "startup/Errors.h"

#include <tradeshell/packet.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tradeshell {

class TPacketPool;

// Raised by the shell-side stream operations; never crosses the module boundary.
class EStreamError : public EShellError {
public:
    using EShellError::EShellError;
};

class TSocketPacket final : public ISocketPacket {
public:
    // A packet of its own, outside any pool: use count 0, total uses 1, initialised.
    explicit TSocketPacket(int32_t bodySize = 0, uint16_t protocolId = 0);
    ~TSocketPacket();

    // The shell's own packet behind an interface, without a reference; null for a packet a module
    // implemented itself.
    static TSocketPacket* FromInterface(ISocketPacket* packet);

    TSocketPacket(const TSocketPacket&) = delete;
    TSocketPacket& operator=(const TSocketPacket&) = delete;

    // IInterface. QueryInterface takes a reference like AddRef; AddRef and Release are the use count.
    int32_t QueryInterface(const TGuid& iid, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    // ISocketPacket. None of these throws: a failure leaves the packet as it was.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    // A body size below 0 or beyond what a 32-bit total size can hold is refused.
    void SetSize(int64_t bodySize) override;
    int64_t Size() override;
    uint8_t* HeaderPtr() override;
    uint8_t* BodyPtr() override;
    int32_t TotalSize() override;
    int32_t BodySize() override;
    void BodyAsString(IStringSink* out) override;
    uint16_t GetProtocolID() override;
    void SetProtocolID(uint16_t id) override;
    void CopyFrom(ISocketPacket* source) override;

    // The shell's own hot paths: like HeaderPtr, BodyPtr and GetProtocolID, without refreshing the
    // last access, which the packet's pool hand-out already set.
    uint8_t* HeaderData() { return m_storage.data(); }
    uint8_t* BodyData() { return m_storage.data() + m_headerSize; }
    void Rewind() { m_position = 0; } // Seek(0, kSeekFromBody), which always succeeds
    uint16_t ProtocolID() const { return uint16_t(m_storage[kHdrProtocolID] << 8 | m_storage[kHdrProtocolID + 1]); }

    // Resets the header to its initial values over a zeroed body; a negative size counts as 0.
    // Throws std::bad_alloc when the body cannot be allocated. Without zeroBody the body keeps
    // what it held (new bytes are zero); with a tick, that is the last access.
    void Initialise(int32_t bodySize, uint16_t protocolId, bool zeroBody = true, const uint32_t* tick = nullptr);
    // Release for each packet in order; the packets of one pool that become free go back to it
    // under one lock.
    static void ReleaseAll(TSocketPacket* const* packets, size_t count);
    // Takes a free packet: use count 0 -> 1 in one compare-and-exchange.
    bool TryAcquire();
    // Forced return to the pool whatever the use count: Initialise(0, 0), then use count 0. Like
    // the last Release of a pooled packet, it gives back storage beyond the pool's kept size.
    void Recycle();
    // Like Seek, but an out-of-bounds target raises EStreamError "Stream seek out of bounds (%d)".
    int64_t SeekOrThrow(int64_t offset, int32_t origin);

    int32_t UseCount() const { return m_useCount.load(std::memory_order_acquire); }
    int32_t Serial() const { return m_serial; }
    int32_t TotalUses() const { return m_totalUses.load(std::memory_order_relaxed); }
    uint32_t LastAccess() const { return m_lastAccess.load(std::memory_order_relaxed); }
    bool IsLocal() const { return m_local; }
    void SetLocal(bool local) { m_local = local; }
    int64_t Position() const { return m_position; }
    // Bytes of storage the packet holds (what its buffer has room for, header included); any
    // thread may read it while the holder works on the packet.
    int64_t StorageBytes() const { return m_storageBytes.load(std::memory_order_relaxed); }

    // Packets alive in the process, pooled or not (diagnostics and tests).
    static int32_t LiveCount();

private:
    friend class TPacketPool;

    void Touch();
    // Called by the last holder as the packet goes back to its pool: storage beyond the pool's
    // kept size is given back, leaving the header and an empty body.
    void GiveBackExcessStorage() noexcept;
    // Body-relative target of a seek; false when it lies outside the body or the origin is unknown.
    bool SeekTarget(int64_t offset, int32_t origin, int64_t& target) const;
    // Storage = header + bodySize bytes, keeping what fits; throws std::bad_alloc.
    void ResizeBody(int64_t bodySize);
    void StoreDataSize();

    int32_t m_serial;
    std::vector<uint8_t> m_storage; // header first, then the body
    std::atomic<int64_t> m_storageBytes{0}; // m_storage's capacity, for the pool's figures
    int32_t m_headerSize = kPacketHeaderSize;
    std::atomic<int32_t> m_useCount{0};
    std::atomic<int32_t> m_totalUses{1};
    std::atomic<uint32_t> m_lastAccess{0};
    bool m_local = false;
    int64_t m_position = 0; // body-relative

    // The pool that tracks the packet (null for none or once the pool has let it go) and its slot
    // there. The last Release and Recycle report to the pool under its lock.
    std::atomic<TPacketPool*> m_pool{nullptr};
    uint32_t m_poolIndex = 0;
};

} // namespace tradeshell
