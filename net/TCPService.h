// TTCPService: one server link. Its thread connects to the server entry's hosts (a race of one
// TLinkThread per host), reconnects, and reads the packets that arrive; modules reach it through
// ITCP_Service to send, wait for answers and register for protocol ids. The trade link frames
// packets with the 32-byte header; TMarketService changes only the wire header.
// TCPService.cpp holds the lifecycle and the providers, TCPServiceReceive.cpp the reading,
// TCPServiceSend.cpp the sending, the answer wait and the keep-alive walk.
//
// Threads: the link thread (reads, connect attempts), the connect threads of an attempt, the
// keep-alive thread, one dispatch thread per protocol family, and any caller of ITCP_Service.
// Locks, always taken in this order: the buffer lock (link thread only), the provider lock (every
// provider call and every send), the dispatch-list lock; the small mutexes below are leaves.
#pragma once

#include "net/ConnectRace.h"
#include "net/LinkEvents.h"
#include "net/LinkOwner.h"
#include "net/MultiPacketBuffers.h"
#include "net/OnLineThread.h"
#include "net/WorkerThread.h"
#include "startup/Lock.h"
#include "startup/TradeDateTime.h"

#include <tradeshell/tcp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tradeshell {

class TPacketHandler;
class TPacketPool;
class TProxyTCPClient;
class TSocketPacket;
class TSysLog;
struct TModuleFailure;

class TTCPService : public TInterfaceThread<ITCP_Service>, public IKeepAliveLink {
public:
    // Main-window messages.
    static constexpr uint32_t kMsgLinkActivity = 0x500; // wParam entry Id; lParam 0 state, 1 sent, 2 received
    static constexpr uint32_t kMsgStatusText = 0x600;   // wParam text address; lParam 1 error
    static constexpr int32_t kMaxJoinedBody = TMultiPacketBuffers::kMaxJoinedBody;
    // While an answer is awaited the GUI thread cannot drain the dispatch queues, so the reader
    // reads on past the high-water mark (an answer may come behind a burst), but not past this
    // many queued bytes (QueuedBytes) in one family's queue: twice the high-water mark leaves room
    // for a burst already on its way, and bounds what a hostile stream can pin.
    static constexpr size_t kWaitHardCapBytes = size_t(128) << 20;
    // Parts of the awaited id that renew the wait's time, at most: 16 MiB, the most a join holds,
    // in parts of 16 bytes. Past it the wait fails, so that endless parts cannot hold the waiting
    // thread for ever.
    static constexpr int32_t kMaxAnswerRenewals = 1 << 20;
    // What QueuedBytes charges for each queued packet besides its body: the packet object with its
    // header, its slot in the pool and its queue entry, rounded up.
    static constexpr size_t kQueuedPacketCharge = 256;
    // Texts of the link.
    static constexpr const char* kTextNoPacketSize = "[%s]未找到实现<RED>ITCP_PacketSize</C>接口的模块,不能进行连接!";
    static constexpr const char* kTextPacketTooLarge = "数据包过大,不能发送";
    static constexpr const char* kTextFilterRefused = "包过滤失败";
    static constexpr const char* kTextManualSuffix = " 手工断开!";
    static constexpr const char* kTextTooManyParts = "接收[<GREEN>%s</C>]数据分包过多,停止等待!";

    // owner gives the main window and the configuration; it may be null (no main window, no
    // configuration). Nothing is owned. Call StartThreads once the object is complete.
    TTCPService(ILinkOwner* owner, TPacketPool* pool, TServerItem* entry, TSysLog* log = nullptr);
    ~TTCPService() override;

    // Starts the keep-alive thread and the link thread; once.
    void StartThreads();
    // Ends the keep-alive, link and dispatch threads and closes the connection; once. A subclass
    // calls it from its own destructor.
    void Stop();

    void SetLog(TSysLog* log) { m_log.store(log, std::memory_order_release); }
    TSysLog* Log() const { return m_log.load(std::memory_order_acquire); }

    // ITCP_Service.
    void RegisterProtocols(IInterface* module, const uint16_t* ids, int32_t count) override;
    void RegisterProtocol(IInterface* module, uint16_t id) override;
    void UnregisterModule(IInterface* module) override;
    bool AddModule(IInterface* module) override;
    void RemoveModule(IInterface* module) override;
    bool Connect(bool wait) override;
    bool Connected() override;
    void Disconnect() override;
    void CloseManually() override;
    bool GetKeepAlive() override { return m_keepAlive.load(); }
    void SetKeepAlive(bool on) override;
    ISocketPacket* GetPacket(int32_t bodySize) override;
    void InjectPacket(ISocketPacket* packet) override;
    bool SendAndWait(ISocketPacket* request, ISocketPacket* answer) override;
    void CancelWait() override;
    bool Send(ISocketPacket* packet) override;
    void NotifyState(uint8_t state, const char* text) override;
    void GetLastErrorText(IStringSink* out) override;
    double GetServerTime() override { return m_serverTime.Get(); }
    void SetServerTime(double value) override { m_serverTime.Set(value); }
    bool GetAutoReconnect() override { return m_autoReconnect.load(); }
    void SetAutoReconnect(bool on) override;
    int32_t GetRecordSize(uint16_t id) override;
    void SetUserValue(int32_t value) override { m_userValue.store(value); }
    int32_t GetUserValue() override { return m_userValue.load(); }
    bool GetManualDisconnect() override { return m_manualDisconnect.load(); }
    void SetManualDisconnect(bool on) override { m_manualDisconnect.store(on); }
    TServerItem* GetServerItem() override { return m_entry; }

    // IKeepAliveLink.
    bool KeepAliveReady() override;
    uint32_t LastSendTick() override;
    int32_t KeepOnLine() override;
    void SendKeepAlivePackets(uint32_t& lastKeepAliveTick) override;

    // The status text as the link keeps it, before error texts and word replacement.
    std::string StatusText() const;
    // The translated status text (GetLastErrorText as a string).
    std::string LastErrorText() const;
    int32_t WireHeaderLength() const { return m_headerLength.load(); }
    int32_t RetryCount() const { return m_retry.load(); }
    size_t DispatchThreadCount();
    // Called on the link thread after each connect race with one record per host tried; what it
    // throws is dropped. Empty: none. Any thread.
    void SetRaceObserver(TRaceObserver observer);
    // True while the link thread holds back reading because a dispatch queue is full.
    bool ReadingHeldBack() const;
    // What the dispatch queues hold, as the hold-back counts it: each packet's body and a charge
    // for the packet itself.
    size_t QueuedBytes();

protected:
    // Reads one packet from the connection into a pooled packet (one reference for the caller),
    // with its header in the 32-byte form, and traces its header. Raises on a read failure; a
    // packet already taken is released first.
    virtual TSocketPacket* ReadPacket(TProxyTCPClient& connection);
    // Writes one packet as one buffer.
    virtual void WritePacket(TProxyTCPClient& connection, ISocketPacket& packet);
    // The wire length of the packet that starts at data when all of it is among the available
    // bytes, else 0. Agrees with ReadPacket's framing.
    virtual size_t CompleteWireSize(const uint8_t* data, size_t available) const;

    // For ReadPacket: exactly size bytes from the connection, through the link's read buffer.
    void ReadBytes(TProxyTCPClient& connection, void* buffer, size_t size)
    {
        if (m_readEnd - m_readBegin >= size) { // most reads: all of it waits in the buffer
            std::memcpy(buffer, m_readBuffer.data() + m_readBegin, size);
            m_readBegin += size;
            return;
        }
        ReadBytesSlow(connection, buffer, size);
    }
    // For ReadPacket: a header has arrived (last receive tick, activity message).
    void NoteReceived();
    TPacketPool& Pool() const { return *m_pool; }
    // The tick of the read that fetched the bytes ReadBytes gave last.
    uint32_t ReadTick() const { return m_readTick; }
    const TServerItem& Entry() const { return *m_entry; }

    void Execute() override;
    void OnTerminate() override;

private:
    struct TActivitySignals; // shared with the main-window tasks, which may outlive the link

    void ReadBytesSlow(TProxyTCPClient& connection, void* buffer, size_t size);
    const char* Name() const { return m_entry->Name ? m_entry->Name : ""; }
    void SetStatus(std::string text);
    std::string Formatted(const char* format) const; // format with the entry's Name for "%s"
    void LogError(const std::string& text) const;
    void LogFailure(const char* operation, const TModuleFailure& failure) const;

    std::shared_ptr<TProxyTCPClient> Connection() const;
    bool IsConnectedNow() const;
    // The wire header length from the first ITCP_PacketSize provider that gives one in 1..32;
    // false with the status text when none does.
    bool EnsureHeaderLength();

    // Link thread.
    void RunConnectAttempt();
    void InstallConnection(const std::shared_ptr<TProxyTCPClient>& connection);
    void SendLoginPackets();
    // Under m_providerLock: every login packet the providers build, each handed to use and then
    // released; their ids are kept as login ids.
    void BuildLoginPackets(const std::function<void(TSocketPacket&)>& use);
    // Under m_providerLock: whether packets of id carry a login. An id no login packet had yet is
    // asked of the providers again, so that a module's own first login, which it sends itself
    // before the link ever built one, is known too. Only traces ask, so only a traced id costs.
    bool IsLoginId(uint16_t id);
    void ReceiveOne(TProxyTCPClient& connection);
    // A whole packet waits in the read buffer, so reading it needs no receive.
    bool PacketBuffered() const;
    // Delivers what ReceiveOne collected.
    void FlushCollected();
    // Under m_bufferLock.
    void ProcessReceived(TSocketPacket* packet);
    void AddToBuffers(TSocketPacket* packet);
    void HandleReadFailure(const std::string& text, bool connectionError);
    void WaitWhileHeldBack();
    // Under m_flowMutex: a queue that holds the reader back is past kWaitHardCapBytes.
    bool PastWaitHardCap() const;
    // A part of the awaited id arrived.
    void RenewWait();

    // Any thread.
    void OnDisconnected(uint64_t generation);
    void Deliver(TSocketPacket* packet);
    // Deliver for each packet in order, taking the wait and dispatch locks once; takes over the
    // packets' references.
    void DeliverAll(TSocketPacket* const* packets, size_t count);
    bool SendPacket(ISocketPacket* packet, bool login);
    int32_t AskRecordSize(uint16_t id, bool throwOnFailure);
    void PostActivity(int event);
    void RequestStatusBarError(const std::string& text);
    void HoldBackFor(TPacketHandler* handler);
    void ResumeFrom(TPacketHandler* handler);
    void WakeReader();
    void DropAnswer(); // under m_waitMutex
    bool WaitPending() const;
    bool TooManyParts() const;

    ILinkOwner* const m_owner;
    TPacketPool* const m_pool;
    TServerItem* const m_entry;
    std::atomic<TSysLog*> m_log;

    // The current connection: replaced by the link thread, used by every sender.
    mutable std::mutex m_connectionMutex;
    std::shared_ptr<TProxyTCPClient> m_connection;
    uint64_t m_generation = 0;     // of m_connection, for its disconnect notice
    bool m_disconnectSeen = false; // the notice of this generation ran
    std::atomic<uint64_t> m_disconnects{0}; // disconnect notices so far, for the reader's batches

    TLock m_dispatchLock; // guards m_handlers
    std::vector<std::unique_ptr<TPacketHandler>> m_handlers;

    TLock m_providerLock; // guards m_providers and m_filterProviders, and serialises sending
    std::vector<IInterface*> m_providers;
    std::vector<IInterface*> m_filterProviders; // those that answered ITCP_PacketFilter when added
    std::atomic<size_t> m_filterCount{0};
    std::vector<uint16_t> m_loginIds; // of the login packets the providers built; under m_providerLock

    TLock m_bufferLock; // guards m_buffers
    TMultiPacketBuffers m_buffers;
    std::atomic<bool> m_expireJoins{false};

    TLinkEvents m_events;

    std::atomic<bool> m_autoReconnect{false};
    mutable std::mutex m_statusMutex;
    std::string m_status;
    TTradeDateTime m_serverTime;
    std::atomic<int32_t> m_headerLength{0};

    // The answer wait.
    mutable std::mutex m_waitMutex; // guards the four below
    bool m_waiting = false;
    bool m_tooManyParts = false; // the reader ended the wait at kMaxAnswerRenewals
    uint16_t m_awaitedId = 0;
    TSocketPacket* m_answer = nullptr;
    std::atomic<int32_t> m_awaitedIdSeen{-1}; // the awaited id for the reader's lock-free check
    std::atomic<int32_t> m_budget{0};
    std::atomic<int32_t> m_renewals{0}; // parts of the awaited id since the wait began

    std::atomic<int32_t> m_retry{0};
    std::atomic<bool> m_firstConnect{true};
    std::atomic<bool> m_keepAlive{false};
    std::atomic<int32_t> m_userValue{0};
    std::atomic<bool> m_manualDisconnect{false};

    // Holding back reads while a dispatch queue is full.
    mutable std::mutex m_flowMutex;
    std::condition_variable m_flowChanged;
    std::vector<TPacketHandler*> m_heldBackBy;
    std::atomic<bool> m_holdBackRaised{false}; // a queue asked to hold back since the reader last looked

    // Link thread only: the bytes read ahead from the connection.
    std::vector<uint8_t> m_readBuffer;
    size_t m_readBegin = 0;
    size_t m_readEnd = 0;
    uint32_t m_readTick = 0; // the tick of the last read from the connection
    // Link thread only: packets ReceiveOne has passed through the filters and joins, to be
    // delivered together.
    bool m_collecting = false;
    std::vector<TSocketPacket*> m_collected;

    std::shared_ptr<TActivitySignals> m_activity;
    std::unique_ptr<TOnLineThread> m_onLine;
    std::atomic<bool> m_stopped{false};

    std::mutex m_raceMutex; // guards m_raceObserver
    TRaceObserver m_raceObserver;
};

} // namespace tradeshell
