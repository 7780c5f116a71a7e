// TPacketHandler: the dispatch thread of one protocol family of a link. The link thread only
// enqueues; this thread hands the packets to the GUI thread, where the modules registered for each
// packet's protocol id receive it, one packet at a time and in arrival order.
//
// A cache module (ITCP_PacketCache) stands in front of the normal modules (ITCP_RecvNotify) for the
// ids it registered: a packet from the server reaches the cache items of its id and only when there
// are none the normal items; a packet injected by a module (local) reaches the normal items only.
//
// Flow control: the link stops reading while the handler is above its high-water mark (too many
// packets or bytes waiting) and resumes when the drained handler reports that the backlog fell
// below the low-water mark.
#pragma once

#include "startup/Lock.h"

#include <tradeshell/base.h>
#include <tradeshell/records.h>
#include <tradeshell/tcp.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {

class TSocketPacket;
class TSysLog;

// One registration of a module for one protocol id. The interface references are counted: the
// item holds one reference on each interface it has and releases it when it goes.
struct TNotifyItem {
    IInterface* Module = nullptr; // not owned; nullptr once the item was removed during a walk
    uint16_t ProtocolID = 0;
    ITCP_RecvNotify* RecvNotify = nullptr;
    ITCP_PacketCache* PacketCache = nullptr; // set: a cache item

    bool IsCache() const { return PacketCache != nullptr; }
    bool IsNormal() const { return PacketCache == nullptr && RecvNotify != nullptr; }
};

class TPacketHandler {
public:
    // Above either high-water mark (packets or bytes waiting, counting those handed to the GUI
    // thread and not yet dispatched) the link stops reading; below both low-water marks it reads
    // again. 20000 packets are seconds of a busy market feed, so a burst never stalls the link; the
    // byte marks bound what a stream of large bodies can pin in the pool, which keeps its packets.
    static constexpr size_t kHighWater = 20000, kLowWater = 5000;
    static constexpr size_t kHighWaterBytes = size_t(64) << 20, kLowWaterBytes = size_t(16) << 20;
    // Packets handed to the GUI thread in one blocking hand-over: enough to make the hand-over's
    // cost (two thread wake-ups) vanish, few enough that the GUI thread gets back to its other
    // work between batches (a batch of small packets takes about a millisecond).
    static constexpr size_t kMaxBatch = 4096;

    // Any thread. entry (the link's server entry, for its name and counters) and log may be null.
    // Constructed on the GUI thread, the GUI-side receiver is registered at once; otherwise the
    // dispatch thread registers it through the GUI thread before its first hand-over.
    TPacketHandler(uint8_t family, TServerItem* entry, TSysLog* log);
    // Any thread but the GUI thread inside one of this handler's callbacks, and not while holding a
    // lock that a module callback on the GUI thread may need: a hand-over in progress is finished
    // first. Packets still queued are released, then the items.
    ~TPacketHandler();

    TPacketHandler(const TPacketHandler&) = delete;
    TPacketHandler& operator=(const TPacketHandler&) = delete;

    uint8_t Family() const { return m_family; }

    // Any thread. One item per id, in order; a module with neither receive interface adds nothing.
    // A normal module registering an id that a cache item holds is announced to that cache module.
    void Register(IInterface* module, const uint16_t* ids, int32_t count);
    // Any thread. Removes every item of the module, from the last to the first.
    void Unregister(IInterface* module);

    // Link thread: queues the packet (taking a reference of its own) and wakes the dispatch thread,
    // starting it on the first packet. Never waits for the modules.
    void Enqueue(TSocketPacket* packet);
    // Enqueue for each packet in order, under one lock and with one wake-up. With adopt, the
    // handler takes over the caller's references instead of taking its own.
    void EnqueueAll(TSocketPacket* const* packets, size_t count, bool adopt = false);

    // Packets enqueued and not yet dispatched.
    size_t QueuedCount() const { return m_pendingCount.load(std::memory_order_acquire); }
    // Their body bytes.
    size_t QueuedBytes() const { return m_pendingBytes.load(std::memory_order_acquire); }
    // True from the Enqueue that reached a high-water mark until the backlog fell below both
    // low-water marks; it turns false before the drained handler runs, so a link that waits for
    // it to turn false (checked under the lock its drained handler takes) misses no wake-up.
    bool AboveHighWater() const { return m_aboveHighWater.load(std::memory_order_acquire); }
    // Called on the dispatch thread each time AboveHighWater turned false. Any thread may set it.
    void SetDrainedHandler(std::function<void()> handler);

    // Live items (diagnostics and tests).
    size_t ItemCount() const;

private:
    class TGuiSide;
    struct TBatch;
    class TWalk;
    struct TQueued {
        TSocketPacket* packet;
        size_t bytes; // the body size when it was queued, which is what the backlog counts
    };

    void Run();
    // Fills batch from the queue; false when there is nothing to do.
    bool TakeBatch(TBatch& batch);
    // Puts what the GUI thread did not take back at the front of the queue.
    void PutBack(TBatch& batch);
    void HandOver(TBatch& batch);
    // The GUI-side receiver's registration; false when there is no mailbox to register with.
    bool EnsureReceiver();
    void CheckDrained();
    void LogFamilyError(const std::string& text);

    // GUI thread.
    void RunBatch(TBatch& batch);
    void DispatchOne(TBatch& batch, TSocketPacket* packet, size_t bytes);
    // The dispatch references of the batch's dispatched packets go, and the backlog shrinks.
    void FinishDispatched(TBatch& batch);
    // Under the notify lock, inside a walk.
    void Dispatch(TSocketPacket* packet);
    void CallNormalItems(uint16_t id, TSocketPacket* packet, size_t end);

    // Under the notify lock.
    void ReleaseItem(TNotifyItem& item);
    void CompactItems();

    const uint8_t m_family;
    TServerItem* const m_entry;
    TSysLog* const m_log;

    // The notify lock guards the items; it is held during every module callback and is re-entrant,
    // so a callback may register or unregister. Items removed while a walk runs are left as empty
    // slots until the outermost walk ends.
    mutable TLock m_notifyLock;
    std::vector<std::unique_ptr<TNotifyItem>> m_items;
    int m_walkDepth = 0;
    bool m_hasEmptySlots = false;

    // The queue lock guards the queue, the wake-up flag, the start and the drained handler.
    mutable std::mutex m_queueMutex;
    std::condition_variable m_wakeUp;
    std::deque<TQueued> m_queue;
    bool m_signalled = false;
    bool m_started = false;
    std::atomic<bool> m_terminated{false};
    std::function<void()> m_onDrained;
    std::atomic<size_t> m_pendingCount{0};
    std::atomic<size_t> m_pendingBytes{0};
    std::atomic<bool> m_aboveHighWater{false};

    std::shared_ptr<TGuiSide> m_gui;
    std::thread m_thread;
};

} // namespace tradeshell
