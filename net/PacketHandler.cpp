#include "PacketHandler.h"

#include "SocketPacket.h"

#include "messages/Mailbox.h"
#include "modules/calls/ModuleCall.h"
#include "startup/SysLog.h"

#include <tradeshell/helpers.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tradeshell {

namespace {

// The one message the GUI-side receiver takes: wParam points to the batch to dispatch.
constexpr uint32_t kDispatchBatch = 1;

const char* const kNoGuiThread = "无法在主线程中处理数据包";

template <class Interface>
Interface* QueryGuarded(IInterface* module)
{
    Interface* result = nullptr;
    TModuleFailure failure;
    if (!ModuleCall([&] { result = QueryAs<Interface>(module); }, failure)) return nullptr;
    return result;
}

void AddRefGuarded(IInterface* object)
{
    if (!object) return;
    TModuleFailure failure;
    ModuleCall([&] { object->AddRef(); }, failure);
}

void ReleaseGuarded(IInterface* object)
{
    if (!object) return;
    TModuleFailure failure;
    ModuleCall([&] { object->Release(); }, failure);
}

} // namespace

struct TPacketHandler::TBatch {
    std::vector<TQueued> packets;
    size_t next = 0;   // the first packet the GUI thread has not taken
    // Dispatched on the GUI thread and not yet released: given back together at the batch's end.
    std::vector<TSocketPacket*> dispatched;
    size_t dispatchedBytes = 0;
    std::string error; // what went wrong on the GUI thread outside the module calls
};

// Lives on the GUI thread's side: the mailbox receiver through which the dispatch thread hands its
// batches over, and the state of its registration. Shared with the tasks that register and
// unregister it, which may run after the handler is gone.
class TPacketHandler::TGuiSide final : public IMailReceiver {
public:
    explicit TGuiSide(TPacketHandler* owner) : m_owner(owner) {}

    // Only the handler's own dispatch thread sends here, and the handler joins that thread before
    // it goes, so the owner is alive whenever a batch arrives.
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t) override
    {
        if (message != kDispatchBatch || wParam == 0) return 0;
        m_owner->RunBatch(*reinterpret_cast<TBatch*>(wParam));
        return 1;
    }

    std::mutex mutex; // guards the fields below
    std::condition_variable settled;
    TMailbox* mailbox = nullptr;
    TMailHandle handle = 0;
    bool pending = false;   // a registration task is on its way to the GUI thread
    bool abandoned = false; // the handler is going away

private:
    TPacketHandler* const m_owner;
};

// Marks a walk over the items; removals during a walk leave empty slots, swept when the outermost
// walk ends. Used under the notify lock.
class TPacketHandler::TWalk {
public:
    explicit TWalk(TPacketHandler& handler) : m_handler(handler) { ++m_handler.m_walkDepth; }
    ~TWalk()
    {
        if (--m_handler.m_walkDepth == 0 && m_handler.m_hasEmptySlots) m_handler.CompactItems();
    }
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

private:
    TPacketHandler& m_handler;
};

TPacketHandler::TPacketHandler(uint8_t family, TServerItem* entry, TSysLog* log)
    : m_family(family), m_entry(entry), m_log(log), m_gui(std::make_shared<TGuiSide>(this))
{
    TMailbox* mailbox = Mailbox();
    if (mailbox && mailbox->IsGuiThread()) {
        m_gui->mailbox = mailbox;
        m_gui->handle = mailbox->Register(m_gui.get());
    }
}

TPacketHandler::~TPacketHandler()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_terminated.store(true, std::memory_order_release);
        m_signalled = true;
    }
    m_wakeUp.notify_all();

    TMailbox* mailbox = nullptr;
    TMailHandle handle = 0;
    {
        std::lock_guard lock(m_gui->mutex);
        m_gui->abandoned = true;
        mailbox = m_gui->mailbox;
        handle = m_gui->handle;
    }
    m_gui->settled.notify_all();
    // A mailbox that was taken away may be gone, and its receivers with it.
    if (mailbox != Mailbox()) mailbox = nullptr;

    bool unregistered = false;
    if (handle && mailbox && mailbox->IsGuiThread()) {
        // The dispatch thread may be waiting in a hand-over that only this thread can answer: with
        // the receiver gone, the pending hand-over is answered at once and a new one is refused.
        mailbox->Unregister(handle);
        unregistered = true;
        if (m_thread.joinable()) mailbox->ProcessPending();
    }
    if (m_thread.joinable()) m_thread.join();
    if (handle && mailbox && !unregistered)
        mailbox->PostTask([mailbox, handle, gui = m_gui] { mailbox->Unregister(handle); });

    std::deque<TQueued> queued;
    {
        std::lock_guard lock(m_queueMutex);
        queued.swap(m_queue);
    }
    for (const TQueued& entry : queued) entry.packet->Release();

    std::lock_guard lock(m_notifyLock);
    for (size_t i = m_items.size(); i-- > 0;) ReleaseItem(*m_items[i]);
    m_items.clear();
}

void TPacketHandler::Register(IInterface* module, const uint16_t* ids, int32_t count)
{
    if (!module) return;
    ITCP_PacketCache* cache = QueryGuarded<ITCP_PacketCache>(module);
    ITCP_RecvNotify* receiver = QueryGuarded<ITCP_RecvNotify>(module);
    if (!cache && !receiver) return;
    const int32_t n = ids ? std::max(count, 0) : 0;

    std::lock_guard lock(m_notifyLock);
    if (n == 0) {
        ReleaseGuarded(receiver);
        ReleaseGuarded(cache);
        return;
    }
    // The references of the queries go to the first item; every further item takes its own.
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            AddRefGuarded(receiver);
            AddRefGuarded(cache);
        }
        auto item = std::make_unique<TNotifyItem>();
        item->Module = module;
        item->ProtocolID = ids[i];
        item->RecvNotify = receiver;
        item->PacketCache = cache;
        m_items.push_back(std::move(item));
    }
    if (cache) return;

    TWalk walk(*this);
    const size_t end = m_items.size();
    for (size_t i = 0; i < end; ++i) {
        const uint16_t id = m_items[i]->ProtocolID;
        for (int32_t j = 0; j < n; ++j) {
            // Looked up again for each call: the cache module may have unregistered meanwhile.
            ITCP_PacketCache* holder = m_items[i]->PacketCache;
            if (!holder) break;
            if (ids[j] != id) continue;
            TModuleFailure failure;
            if (!ModuleCall([&] { holder->ProtocolRegistered(module, id); }, failure) && m_log)
                m_log->InfoFmt("向[%s]缓存模块注册协议[%x]时出错:%s",
                               m_entry && m_entry->Name ? m_entry->Name : "", unsigned(id), failure.Text().c_str());
        }
    }
}

void TPacketHandler::Unregister(IInterface* module)
{
    if (!module) return;
    std::lock_guard lock(m_notifyLock);
    TWalk walk(*this); // a module's Release may come back here
    for (size_t i = m_items.size(); i-- > 0;) {
        TNotifyItem& item = *m_items[i];
        if (item.Module != module) continue;
        ReleaseItem(item);
        m_hasEmptySlots = true;
    }
}

size_t TPacketHandler::ItemCount() const
{
    std::lock_guard lock(m_notifyLock);
    return size_t(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->Module; }));
}

void TPacketHandler::ReleaseItem(TNotifyItem& item)
{
    ITCP_RecvNotify* receiver = std::exchange(item.RecvNotify, nullptr);
    ITCP_PacketCache* cache = std::exchange(item.PacketCache, nullptr);
    item.Module = nullptr;
    ReleaseGuarded(receiver);
    ReleaseGuarded(cache);
}

void TPacketHandler::CompactItems()
{
    std::erase_if(m_items, [](const std::unique_ptr<TNotifyItem>& item) { return !item->Module; });
    m_hasEmptySlots = false;
}

void TPacketHandler::Enqueue(TSocketPacket* packet)
{
    if (packet) EnqueueAll(&packet, 1);
}

void TPacketHandler::EnqueueAll(TSocketPacket* const* packets, size_t count, bool adopt)
{
    if (count == 0) return;
    TQueued local[1024]; // a link delivers at most this many at once
    std::vector<TQueued> many;
    TQueued* entries = local;
    if (count > std::size(local)) {
        many.resize(count);
        entries = many.data();
    }
    size_t n = 0, bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        TSocketPacket* packet = packets[i];
        if (!packet) continue;
        if (!adopt) packet->AddRef();
        entries[n] = {packet, size_t(std::max(packet->BodySize(), 0))};
        bytes += entries[n].bytes;
        ++n;
    }
    if (n == 0) return;
    std::string startError;
    {
        std::lock_guard lock(m_queueMutex);
        if (m_terminated.load(std::memory_order_relaxed)) {
            for (size_t i = 0; i < n; ++i) entries[i].packet->Release();
            return;
        }
        m_queue.insert(m_queue.end(), entries, entries + n);
        const size_t queued = m_pendingCount.fetch_add(n, std::memory_order_acq_rel) + n;
        const size_t total = m_pendingBytes.fetch_add(bytes, std::memory_order_acq_rel) + bytes;
        if (queued >= kHighWater || total >= kHighWaterBytes) m_aboveHighWater.store(true, std::memory_order_release);
        if (!m_started) {
            try {
                m_thread = std::thread([this] { Run(); });
                m_started = true;
            } catch (const std::system_error& e) {
                startError = e.what(); // tried again with the next packet
            }
        }
        m_signalled = true;
    }
    m_wakeUp.notify_one();
    if (!startError.empty()) LogFamilyError(startError);
}

void TPacketHandler::SetDrainedHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_queueMutex);
    m_onDrained = std::move(handler);
}

void TPacketHandler::Run()
{
    char name[16];
    std::snprintf(name, sizeof name, "dispatch %02x", unsigned(m_family));
    pthread_setname_np(pthread_self(), name);

    TBatch batch;
    batch.packets.reserve(kMaxBatch);
    batch.dispatched.reserve(kMaxBatch);
    for (;;) {
        {
            std::unique_lock lock(m_queueMutex);
            m_wakeUp.wait(lock, [&] { return m_signalled || m_terminated.load(std::memory_order_relaxed); });
            if (m_terminated.load(std::memory_order_relaxed)) return;
            m_signalled = false;
        }
        // After a failure the packets still queued wait for the next signal.
        try {
            while (TakeBatch(batch)) {
                HandOver(batch);
                CheckDrained();
            }
        } catch (const std::exception& e) {
            if (!m_terminated.load(std::memory_order_acquire)) LogFamilyError(e.what());
        } catch (...) {
            if (!m_terminated.load(std::memory_order_acquire)) LogFamilyError("unknown exception");
        }
    }
}

bool TPacketHandler::TakeBatch(TBatch& batch)
{
    batch.packets.clear();
    batch.next = 0;
    batch.error.clear();
    std::lock_guard lock(m_queueMutex);
    if (m_terminated.load(std::memory_order_relaxed)) return false;
    const auto end = m_queue.begin() + std::ptrdiff_t(std::min(m_queue.size(), kMaxBatch));
    batch.packets.assign(m_queue.begin(), end);
    m_queue.erase(m_queue.begin(), end);
    return !batch.packets.empty();
}

void TPacketHandler::PutBack(TBatch& batch)
{
    std::lock_guard lock(m_queueMutex);
    m_queue.insert(m_queue.begin(), batch.packets.begin() + std::ptrdiff_t(batch.next), batch.packets.end());
    batch.packets.resize(batch.next);
}

void TPacketHandler::HandOver(TBatch& batch)
{
    if (!EnsureReceiver()) {
        PutBack(batch);
        if (m_terminated.load(std::memory_order_acquire)) return;
        throw std::runtime_error(kNoGuiThread);
    }
    TMailbox* mailbox = nullptr;
    TMailHandle handle = 0;
    {
        std::lock_guard lock(m_gui->mutex);
        mailbox = m_gui->mailbox;
        handle = m_gui->handle;
    }
    // Blocks until the GUI thread has dispatched the batch; 0 when the mailbox or the receiver is gone.
    mailbox->Send(handle, kDispatchBatch, reinterpret_cast<intptr_t>(&batch), 0);

    const bool complete = batch.next == batch.packets.size();
    std::string error = std::move(batch.error);
    if (!complete) PutBack(batch);
    if (!error.empty()) throw std::runtime_error(error);
    if (!complete && !m_terminated.load(std::memory_order_acquire)) throw std::runtime_error(kNoGuiThread);
}

bool TPacketHandler::EnsureReceiver()
{
    std::unique_lock lock(m_gui->mutex);
    if (m_gui->handle) return true;
    if (m_gui->abandoned) return false;
    TMailbox* mailbox = Mailbox();
    if (!mailbox) return false;
    m_gui->mailbox = mailbox;
    m_gui->pending = true;
    lock.unlock();

    // The receiver is registered on the GUI thread. The mailbox drops the task unrun when it
    // closes; either way the wait ends when the task goes away.
    std::shared_ptr<TGuiSide> gui = m_gui;
    std::shared_ptr<void> settle(nullptr, [gui](void*) {
        std::lock_guard guard(gui->mutex);
        gui->pending = false;
        gui->settled.notify_all();
    });
    mailbox->PostTask([gui, mailbox, settle = std::move(settle)] {
        std::lock_guard guard(gui->mutex);
        if (!gui->abandoned) gui->handle = mailbox->Register(gui.get());
    });

    lock.lock();
    m_gui->settled.wait(lock, [&] { return !m_gui->pending || m_gui->abandoned; });
    return m_gui->handle != 0 && !m_gui->abandoned;
}

void TPacketHandler::CheckDrained()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_queueMutex);
        if (!m_aboveHighWater.load(std::memory_order_relaxed)) return;
        if (m_pendingCount.load(std::memory_order_acquire) >= kLowWater ||
            m_pendingBytes.load(std::memory_order_acquire) >= kLowWaterBytes)
            return;
        m_aboveHighWater.store(false, std::memory_order_release);
        handler = m_onDrained;
    }
    if (handler) handler();
}

void TPacketHandler::LogFamilyError(const std::string& text)
{
    if (m_log) m_log->ErrorFmt("在处理协议族[<BLUE>%x</C>]时出错:<RED>%s</C>", unsigned(m_family), text.c_str());
}

void TPacketHandler::RunBatch(TBatch& batch)
{
    batch.dispatched.clear();
    batch.dispatchedBytes = 0;
    try {
        // Held for the whole batch, and one walk for all its packets: items removed meanwhile are
        // swept when the batch ends.
        std::lock_guard lock(m_notifyLock);
        TWalk walk(*this);
        while (batch.next < batch.packets.size() && !m_terminated.load(std::memory_order_acquire)) {
            const TQueued entry = batch.packets[batch.next++];
            DispatchOne(batch, entry.packet, entry.bytes);
        }
    } catch (const std::exception& e) {
        batch.error = e.what();
    } catch (...) {
        batch.error = "unknown exception";
    }
    FinishDispatched(batch);
}

void TPacketHandler::DispatchOne(TBatch& batch, TSocketPacket* packet, size_t bytes)
{
    // Counted as dispatched whatever happens in between.
    batch.dispatched.push_back(packet);
    batch.dispatchedBytes += bytes;
    Dispatch(packet);
}

void TPacketHandler::FinishDispatched(TBatch& batch)
{
    const size_t count = batch.dispatched.size();
    if (count == 0) return;
    if (m_entry) {
        // Once per batch: the link thread updates counters of the same entry.
        std::atomic_ref<int32_t>(m_entry->PacketsDispatched).fetch_add(int32_t(count), std::memory_order_relaxed);
        std::atomic_ref<int32_t>(m_entry->BytesDispatched)
            .fetch_add(int32_t(batch.dispatchedBytes), std::memory_order_relaxed);
    }
    TSocketPacket::ReleaseAll(batch.dispatched.data(), count);
    m_pendingBytes.fetch_sub(batch.dispatchedBytes, std::memory_order_acq_rel);
    m_pendingCount.fetch_sub(count, std::memory_order_acq_rel);
    batch.dispatched.clear();
    batch.dispatchedBytes = 0;
}

void TPacketHandler::Dispatch(TSocketPacket* packet)
{
    const uint16_t id = packet->ProtocolID();
    // Items a callback adds are not called for this packet.
    const size_t end = m_items.size();
    if (packet->IsLocal()) {
        CallNormalItems(id, packet, end);
        return;
    }
    bool cached = false;
    for (size_t i = 0; i < end; ++i) {
        ITCP_PacketCache* cache = m_items[i]->PacketCache;
        if (!cache || m_items[i]->ProtocolID != id) continue;
        cached = true;
        ModuleCall([&] { cache->Receive(packet); },
                   [&](const TModuleFailure& failure) {
                       if (m_log) m_log->ErrorFmt("回调缓存模块处理[%x]时出错:%s", unsigned(id), failure.Text().c_str());
                   });
    }
    if (!cached) CallNormalItems(id, packet, end);
}

void TPacketHandler::CallNormalItems(uint16_t id, TSocketPacket* packet, size_t end)
{
    for (size_t i = 0; i < end; ++i) {
        const TNotifyItem& item = *m_items[i];
        if (!item.IsNormal() || item.ProtocolID != id) continue;
        ITCP_RecvNotify* receiver = item.RecvNotify;
        ModuleCall([&] { receiver->Receive(packet); },
                   [&](const TModuleFailure& failure) {
                       if (m_log) m_log->ErrorFmt("回调普通模块处理[%x]时出错:%s", unsigned(id), failure.Text().c_str());
                   });
    }
}

} // namespace tradeshell
