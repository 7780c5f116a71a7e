// TTCPService, receiving: the link thread reads ahead into its buffer, frames packets, passes
// them through the incoming filters and the joins of split answers, and delivers them to the
// answer wait and the dispatch threads; a full dispatch queue holds reading back.
#include "net/TCPService.h"

#include "net/LinkTrace.h"
#include "net/PacketHandler.h"
#include "net/PacketPool.h"
#include "net/ProviderWalk.h"
#include "net/ProxyClient.h"
#include "net/SocketPacket.h"
#include "net/TCPServiceShared.h"
#include "startup/SysLog.h"
#include "startup/TickClock.h"

#include <algorithm>
#include <cstring>

namespace tradeshell {

using namespace link;

namespace {

// A body at least this long goes straight from the socket into its packet.
constexpr size_t kDirectRead = 4096;

TSocketPacket* ShellPacket(ISocketPacket* packet) { return TSocketPacket::FromInterface(packet); }

} // namespace


void TTCPService::ReadBytesSlow(TProxyTCPClient& connection, void* buffer, size_t size)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        if (m_readBegin == m_readEnd) {
            if (size >= kDirectRead) {
                const size_t n = connection.ReadSome(out, size);
                m_readTick = GetTickCount();
                out += n;
                size -= n;
                continue;
            }
            m_readBegin = 0;
            m_readEnd = connection.ReadSome(m_readBuffer.data(), m_readBuffer.size());
            m_readTick = GetTickCount();
        }
        const size_t n = std::min(size, m_readEnd - m_readBegin);
        std::memcpy(out, m_readBuffer.data() + m_readBegin, n);
        m_readBegin += n;
        out += n;
        size -= n;
    }
}

void TTCPService::NoteReceived()
{
    // The bytes arrived with the read that fetched them; one clock reading serves all its packets.
    Tick(m_entry->LastRecvTick).store(m_readTick);
    PostActivity(2);
}

TSocketPacket* TTCPService::ReadPacket(TProxyTCPClient& connection)
{
    uint8_t header[kPacketHeaderSize] = {};
    const size_t length = size_t(std::clamp(m_headerLength.load(), 1, kPacketHeaderSize));
    ReadBytes(connection, header, length);
    NoteReceived();
    std::swap(header[0], header[1]); // the wire's big-endian DataSize in the machine's order
    const uint16_t bodySize = HeaderWord(header, kHdrDataSize);
    TSocketPacket* packet = m_pool->GetPacketToFill(bodySize, m_readTick);
    std::memcpy(packet->HeaderData(), header, length);
    try {
        ReadBytes(connection, packet->BodyData(), bodySize);
    } catch (...) {
        packet->Release();
        throw;
    }
    TracePacketHeader(kTraceTradeRead, *m_entry, packet->HeaderData());
    return packet;
}

size_t TTCPService::CompleteWireSize(const uint8_t* data, size_t available) const
{
    const size_t length = size_t(std::clamp(m_headerLength.load(), 1, kPacketHeaderSize));
    if (available < length) return 0;
    // DataSize is big-endian in the first two bytes; a one-byte header carries only the high byte.
    const size_t total = length + (size_t(data[0]) << 8 | (length >= 2 ? data[1] : 0));
    return available >= total ? total : 0;
}

bool TTCPService::PacketBuffered() const
{
    return m_readEnd > m_readBegin &&
           CompleteWireSize(m_readBuffer.data() + m_readBegin, m_readEnd - m_readBegin) != 0;
}

void TTCPService::ReceiveOne(TProxyTCPClient& connection)
{
    WaitWhileHeldBack();
    if (Terminated() || !connection.IsConnected()) return;
    // The packets already whole in the read buffer go through one after the other, and are
    // delivered together; a hold-back, a disconnect or the end of the link ends the run.
    const uint64_t disconnects = m_disconnects.load(std::memory_order_acquire);
    m_holdBackRaised.store(false, std::memory_order_relaxed);
    m_collecting = true;
    try {
        // Once for the run rather than once per packet, also across the run's first read: the only
        // other user, Stop, takes it after this thread has ended.
        std::lock_guard buffers(m_bufferLock);
        do {
            ProcessReceived(ReadPacket(connection));
            if (m_collected.size() >= kCollectMax) FlushCollected();
        } while (!m_holdBackRaised.load(std::memory_order_acquire) && !Terminated() &&
                 m_disconnects.load(std::memory_order_acquire) == disconnects && PacketBuffered());
    } catch (...) {
        m_collecting = false;
        FlushCollected();
        throw;
    }
    m_collecting = false;
    FlushCollected();
}

void TTCPService::FlushCollected()
{
    if (m_collected.empty()) return;
    DeliverAll(m_collected.data(), m_collected.size());
    m_collected.clear();
}

void TTCPService::ProcessReceived(TSocketPacket* packet)
{
    const uint16_t id = packet->ProtocolID();
    // Every part of the awaited answer renews the time the waiter allows.
    if (m_awaitedIdSeen.load() == int32_t(id)) RenewWait();

    bool passed = true;
    if (m_filterCount.load(std::memory_order_acquire) > 0) {
        std::lock_guard guard(m_providerLock);
        bool failed = false;
        passed = AskProviders<ITCP_PacketFilter>(
            m_providers, [&](ITCP_PacketFilter& filter) { return filter.FilterIncoming(packet); },
            [&](const TModuleFailure& failure) {
                packet->Release();
                HandleReadFailure(failure.Text(), false);
                failed = true;
                return false;
            });
        if (failed) return;
    }
    if (!passed) {
        packet->Release();
        return;
    }
    TracePacketBody(*m_entry, *packet);
    AddToBuffers(packet);
}

void TTCPService::AddToBuffers(TSocketPacket* packet)
{
    TSocketPacket* deliver = nullptr;
    try {
        const bool expire = m_expireJoins.load(std::memory_order_relaxed) && m_expireJoins.exchange(false);
        deliver = m_buffers.Add(packet, m_readTick, expire, Log());
    } catch (const std::exception& e) {
        if (TSysLog* log = Log()) log->ErrorFmt("[%s].AddPacketToBuffer:%s", Name(), e.what());
        SetStatus(e.what());
        return;
    }
    if (!deliver) return;
    // Room for kCollectMax was reserved, and ReceiveOne flushes at that mark.
    if (m_collecting && m_collected.size() < m_collected.capacity())
        m_collected.push_back(deliver);
    else
        Deliver(deliver);
}

void TTCPService::DeliverAll(TSocketPacket* const* packets, size_t count)
{
    for (size_t i = 0; i < count; ++i) packets[i]->Rewind();
    {
        std::lock_guard guard(m_waitMutex);
        for (size_t i = 0; i < count && m_waiting; ++i) {
            TSocketPacket* packet = packets[i];
            if (packet->ProtocolID() != m_awaitedId) continue;
            m_waiting = false;
            DropAnswer();
            packet->AddRef();
            m_answer = packet;
            m_events.Set(TLinkEvent::AnswerArrived);
        }
    }
    // Each family has one handler, which takes over the caller's reference of its packets; a
    // packet of a family without a handler is released.
    std::lock_guard guard(m_dispatchLock);
    TSocketPacket* family[kCollectMax];
    bool claimed[kCollectMax];
    for (size_t start = 0; start < count; start += kCollectMax) {
        const size_t end = std::min(count, start + kCollectMax);
        std::fill(claimed, claimed + (end - start), false);
        for (const std::unique_ptr<TPacketHandler>& handler : m_handlers) {
            size_t n = 0;
            for (size_t i = start; i < end; ++i) {
                if (claimed[i - start] || packets[i]->HeaderData()[kHdrProtocolID] != handler->Family()) continue;
                claimed[i - start] = true;
                family[n++] = packets[i];
            }
            if (n == 0) continue;
            handler->EnqueueAll(family, n, true);
            if (handler->AboveHighWater()) HoldBackFor(handler.get());
        }
        size_t unclaimed = 0;
        for (size_t i = start; i < end; ++i)
            if (!claimed[i - start]) family[unclaimed++] = packets[i];
        TSocketPacket::ReleaseAll(family, unclaimed);
    }
}

void TTCPService::Deliver(TSocketPacket* packet) { DeliverAll(&packet, 1); }

void TTCPService::InjectPacket(ISocketPacket* packet)
{
    if (!packet) return;
    TSocketPacket* own = ShellPacket(packet);
    if (own) {
        own->AddRef();
    } else {
        // A module's own packet object: the link delivers a copy of it.
        own = m_pool->GetPacket(0);
        own->CopyFrom(packet);
    }
    own->SetLocal(true);
    Deliver(own);
}

// ---------------------------------------------------------------------------------------------
// Holding back reads

void TTCPService::HoldBackFor(TPacketHandler* handler)
{
    m_holdBackRaised.store(true, std::memory_order_release);
    std::lock_guard guard(m_flowMutex);
    if (std::find(m_heldBackBy.begin(), m_heldBackBy.end(), handler) == m_heldBackBy.end())
        m_heldBackBy.push_back(handler);
}

void TTCPService::ResumeFrom(TPacketHandler* handler)
{
    std::lock_guard guard(m_flowMutex);
    std::erase(m_heldBackBy, handler);
    m_flowChanged.notify_all();
}

void TTCPService::WakeReader()
{
    std::lock_guard guard(m_flowMutex);
    m_flowChanged.notify_all();
}

void TTCPService::WaitWhileHeldBack()
{
    std::unique_lock guard(m_flowMutex);
    for (;;) {
        // A queue's flag turns false before its drained notice takes this lock: checked under
        // the lock, no notice is missed.
        std::erase_if(m_heldBackBy, [](TPacketHandler* handler) { return !handler->AboveHighWater(); });
        if (m_heldBackBy.empty() || Terminated() || !IsConnectedNow()) return;
        // The GUI thread cannot drain while it waits for an answer: read on for the answer, up to
        // the hard cap. Past it TCP holds the rest, and the wait ends by its time-out.
        if (WaitPending() && !PastWaitHardCap()) return;
        m_flowChanged.wait(guard);
    }
}

bool TTCPService::PastWaitHardCap() const
{
    return std::any_of(m_heldBackBy.begin(), m_heldBackBy.end(), [](TPacketHandler* handler) {
        return handler->QueuedBytes() + handler->QueuedCount() * kQueuedPacketCharge >= kWaitHardCapBytes;
    });
}

void TTCPService::RenewWait()
{
    const int32_t renewals = m_renewals.fetch_add(1, std::memory_order_relaxed);
    if (renewals < kMaxAnswerRenewals) {
        m_budget.store(m_entry->ReadTimeOut / kStepMs);
        return;
    }
    if (renewals > kMaxAnswerRenewals) return; // the wait was ended already
    {
        std::lock_guard guard(m_waitMutex);
        if (!m_waiting) return; // the answer came first
        m_waiting = false;      // what comes now answers no wait
        m_tooManyParts = true;
    }
    m_events.Set(TLinkEvent::WaitInterrupted);
}

} // namespace tradeshell
