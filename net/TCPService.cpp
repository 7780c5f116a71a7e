/*
 * Runs one server link on a thread of its own, which connects, receives and reconnects, while
 * other threads register modules and ask for connects or disconnects. Execute is the centre: while
 * connected it receives in a loop, otherwise it waits for a request or the reconnect interval and
 * then calls RunConnectAttempt. Requests travel to it through m_events, and modules learn of state
 * changes through NotifyState. A generation number separates a late disconnect notice from one
 * about the current connection. StartThreads sets the link going, and Stop shuts it down once,
 * joining the thread before it clears the state that thread uses.
 */
#include "net/TCPService.h"

#include "messages/Mailbox.h"
#include "messages/MessageTexts.h"
#include "modules/calls/ModuleCall.h"
#include "net/LinkThread.h"
#include "net/LinkTrace.h"
#include "net/PacketHandler.h"
#include "net/PacketPool.h"
#include "net/ProviderWalk.h"
#include "net/ProxyClient.h"
#include "net/SocketPacket.h"
#include "net/TCPServiceShared.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "startup/SystemConfig.h"
#include "startup/TickClock.h"
#include "text/Ascii.h"
#include "text/Format.h"

#include <tradeshell/helpers.h>

#include <algorithm>
#include <cstring>

namespace tradeshell {

using namespace link;

namespace {

// Reads ahead this much (see TCPServiceReceive.cpp).
constexpr size_t kReadBufferSize = 256 * 1024;
// Main-window status text as an error.
constexpr intptr_t kStatusError = 1;

// The fields belong to a plain record shared between threads. The atomic_ref makes single accesses
// atomic without changing the record, provided that concurrent accesses elsewhere go through one
// as well.
std::atomic_ref<bool> Flag(bool& field) { return std::atomic_ref<bool>(field); }

// Socket failures after which the link gives the connection up.
bool IsConnectionError(TSocketErrorKind kind)
{
    // Kinds that reach the default leave the connection open: HandleReadFailure then logs them and
    // sets the status, but does not disconnect.
    switch (kind) {
    case TSocketErrorKind::ConnectFailed:
    case TSocketErrorKind::NotConnected:
    case TSocketErrorKind::Socket:
    case TSocketErrorKind::Closed:
    case TSocketErrorKind::ClosedByPeer: return true;
    default: return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

// One flag per kind of activity message: set while a message of that kind waits to be sent, so
// that a busy link never floods the main window's queue.
struct TTCPService::TActivitySignals {
    // Indexed by the event number given to PostActivity, which must therefore be 0, 1 or 2.
    std::atomic<bool> pending[3] = {false, false, false};
};

// The buffers ask for record sizes with throwing switched on, so a failing provider raises
// EShellError inside the buffer code instead of passing for an unknown size.
TTCPService::TTCPService(ILinkOwner* owner, TPacketPool* pool, TServerItem* entry, TSysLog* log)
    : TInterfaceThread<ITCP_Service>("link " + std::string(entry->Kind ? entry->Kind : "")), m_owner(owner),
      m_pool(pool), m_entry(entry), m_log(log),
      m_buffers(*entry, [this](uint16_t id) { return AskRecordSize(id, true); }), m_readBuffer(kReadBufferSize),
      m_activity(std::make_shared<TActivitySignals>())
{
    m_collected.reserve(kCollectMax);
    // Puts the last send and receive ten seconds back. The unsigned subtraction may wrap without
    // harm: at tick 4000 the stored value is huge, yet the difference to the current tick is still
    // 10000.
    const uint32_t past = GetTickCount() - 10000;
    Flag(m_entry->LinkExists).store(true);
    Flag(m_entry->Connected).store(false);
    Tick(m_entry->LastSendTick).store(past);
    Tick(m_entry->LastRecvTick).store(past);
}

TTCPService::~TTCPService()
{
    // The thread has to be joined while the members it uses still exist. After an earlier Stop
    // this returns at once.
    Stop();
}

void TTCPService::StartThreads()
{
    if (m_onLine) return;
    TSystemConfigHolder* config = m_owner ? m_owner->Config() : nullptr;
    const bool keepTime = config && config->ReadFlag("KeepTime", false);
    // Created before Start, because the link thread tests m_onLine and wakes it without a lock.
    // The pointer also marks the link as started, so a second call does nothing.
    m_onLine = std::make_unique<TOnLineThread>(this, keepTime,
                                               "alive " + std::string(m_entry->Kind ? m_entry->Kind : ""));
    Start();
}

void TTCPService::Stop()
{
    // Only the first caller does the work; a later or concurrent one returns immediately, without
    // waiting for the shutdown to finish.
    if (m_stopped.exchange(true)) return;
    Terminate();
    // Closing wakes a read blocked in the link thread; the notice is not wanted any more.
    auto closeConnection = [this] {
        if (std::shared_ptr<TProxyTCPClient> connection = Connection()) {
            // Removed before Close, so that closing does not lead into OnDisconnected.
            connection->SetDisconnectHandler({});
            connection->Close();
        }
    };
    closeConnection();
    WaitFor();
    closeConnection(); // one the thread installed meanwhile
    m_onLine.reset();

    {
        std::lock_guard guard(m_bufferLock);
        m_buffers.Clear();
    }
    {
        std::lock_guard guard(m_waitMutex);
        m_waiting = false;
        DropAnswer();
    }
    {
        std::lock_guard guard(m_providerLock);
        m_providers.clear();
        m_filterProviders.clear();
        m_filterCount.store(0, std::memory_order_release);
    }
    // Moved out first, so that waiting for the handlers' threads happens without m_dispatchLock. A
    // thread that needed the lock, as RegisterProtocol does, could otherwise never finish.
    std::vector<std::unique_ptr<TPacketHandler>> handlers;
    {
        std::lock_guard guard(m_dispatchLock);
        handlers.swap(m_handlers);
    }
    handlers.clear(); // each waits for its thread
    {
        std::lock_guard guard(m_flowMutex);
        // These are plain pointers to the handlers just destroyed, so none may stay behind.
        m_heldBackBy.clear();
    }
    std::lock_guard guard(m_connectionMutex);
    m_connection.reset();
}

void TTCPService::OnTerminate()
{
    // WaitFor in Stop returns only when Execute does, so its waits on m_events have to end, the
    // one without a time limit included.
    m_events.Close();
    WakeReader();
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void TTCPService::SetStatus(std::string text)
{
    std::lock_guard guard(m_statusMutex);
    m_status = std::move(text);
}

std::string TTCPService::StatusText() const
{
    std::lock_guard guard(m_statusMutex);
    return m_status;
}

std::string TTCPService::LastErrorText() const
{
    std::string text = StatusText();
    if (TSystemConfigHolder* config = m_owner ? m_owner->Config() : nullptr) {
        // The order matters: word replacement runs on the result of the error text lookup, so it
        // also covers texts that come from there.
        text = config->ErrorTexts().ErrorText(text);
        text = config->WordReplace().Translate(text);
    }
    return text;
}

std::string TTCPService::Formatted(const char* format) const
{
    return FormatMessageText(format, Name());
}

void TTCPService::LogError(const std::string& text) const
{
    if (TSysLog* log = Log()) log->Error(text);
}

void TTCPService::LogFailure(const char* operation, const TModuleFailure& failure) const
{
    LogError("[" + std::string(Name()) + "]." + operation + ":" + failure.Text());
}

std::shared_ptr<TProxyTCPClient> TTCPService::Connection() const
{
    // The caller gets its own shared pointer, so the connection stays alive after the lock is gone
    // even if another thread replaces or resets it.
    std::lock_guard guard(m_connectionMutex);
    return m_connection;
}

bool TTCPService::IsConnectedNow() const
{
    std::shared_ptr<TProxyTCPClient> connection = Connection();
    return connection && connection->IsConnected();
}

bool TTCPService::WaitPending() const
{
    std::lock_guard guard(m_waitMutex);
    return m_waiting;
}

bool TTCPService::TooManyParts() const
{
    std::lock_guard guard(m_waitMutex);
    return m_tooManyParts;
}

void TTCPService::DropAnswer()
{
    // Takes no lock itself; Stop calls it with m_waitMutex held.
    if (m_answer) m_answer->Release();
    m_answer = nullptr;
}

size_t TTCPService::DispatchThreadCount()
{
    std::lock_guard guard(m_dispatchLock);
    return m_handlers.size();
}

bool TTCPService::ReadingHeldBack() const
{
    std::lock_guard guard(m_flowMutex);
    // One handler still above its mark is enough to hold reading back; an empty list gives false.
    return std::any_of(m_heldBackBy.begin(), m_heldBackBy.end(),
                       [](TPacketHandler* handler) { return handler->AboveHighWater(); });
}

size_t TTCPService::QueuedBytes()
{
    std::lock_guard guard(m_dispatchLock);
    // Each queued packet adds a fixed charge to its bytes, so many tiny packets still weigh
    // something: 1000 bytes in 10 packets count as 1000 plus 10 charges.
    size_t bytes = 0;
    for (const std::unique_ptr<TPacketHandler>& handler : m_handlers)
        bytes += handler->QueuedBytes() + handler->QueuedCount() * kQueuedPacketCharge;
    return bytes;
}

void TTCPService::PostActivity(int event)
{
    if (!m_entry->ShowTray) return;
    TMailbox* mailbox = Mailbox();
    const TMailHandle window = m_owner ? m_owner->MainWindow() : 0;
    if (!mailbox || window == 0) return;
    // Asked per packet: while a message is on its way, a plain load is all it costs.
    std::atomic<bool>& pending = m_activity->pending[event];
    // The load handles the common case cheaply. The exchange decides between threads that both saw
    // false, so just one of them posts.
    if (pending.load(std::memory_order_relaxed) || pending.exchange(true)) return;
    // The task shares the flags and copies the id, window and event, so it does not touch this
    // service, which may be gone when it runs.
    std::shared_ptr<TActivitySignals> signals = m_activity;
    const intptr_t id = m_entry->Id;
    mailbox->PostTask([signals, window, id, event] {
        // Cleared before sending, so that activity during the send posts a new message instead of
        // being lost.
        signals->pending[event].store(false);
        if (TMailbox* box = Mailbox()) box->Send(window, kMsgLinkActivity, id, event);
    });
}

void TTCPService::RequestStatusBarError(const std::string& text)
{
    TMailbox* mailbox = Mailbox();
    const TMailHandle window = m_owner ? m_owner->MainWindow() : 0;
    if (!mailbox || window == 0) return;
    // As every text to the main window: wParam is the address of a pointer to the text.
    mailbox->PostTask([window, text] {
        // The text is the task's own copy. It and the pointer last only until the task ends, so a
        // receiver that needs the text longer must copy it.
        const char* pointer = text.c_str();
        if (TMailbox* box = Mailbox()) box->Send(window, kMsgStatusText, reinterpret_cast<intptr_t>(&pointer), kStatusError);
    });
}

// ---------------------------------------------------------------------------------------------
// Registration and providers

void TTCPService::RegisterProtocols(IInterface* module, const uint16_t* ids, int32_t count)
{
    if (!ids) return;
    for (int32_t i = 0; i < count; ++i) RegisterProtocol(module, ids[i]);
}

void TTCPService::RegisterProtocol(IInterface* module, uint16_t id)
{
    // The high byte picks the handler: 0x1205 and 0x12FF share the one for 0x12, while 0x1301 gets
    // another. A handler is created when the first id of its family is registered.
    const uint8_t family = uint8_t(id >> 8);
    std::lock_guard guard(m_dispatchLock);
    TPacketHandler* handler = nullptr;
    for (const std::unique_ptr<TPacketHandler>& h : m_handlers)
        if (h->Family() == family) {
            handler = h.get();
            break;
        }
    if (!handler) {
        auto created = std::make_unique<TPacketHandler>(family, m_entry, Log());
        handler = created.get();
        handler->SetDrainedHandler([this, handler] { ResumeFrom(handler); });
        m_handlers.push_back(std::move(created));
    }
    handler->Register(module, &id, 1);
}

void TTCPService::UnregisterModule(IInterface* module)
{
    std::lock_guard guard(m_dispatchLock);
    // A module may have ids in several families, so every handler is asked to drop it.
    for (const std::unique_ptr<TPacketHandler>& handler : m_handlers) handler->Unregister(module);
}

bool TTCPService::AddModule(IInterface* module)
{
    std::lock_guard guard(m_providerLock);
    if (module && std::find(m_providers.begin(), m_providers.end(), module) == m_providers.end()) {
        m_providers.push_back(module);
        // The reader asks the providers for incoming filters at every packet only when one of
        // them may be one; a provider whose question fails counts, so that the failure shows.
        bool filter = true;
        ModuleCall([&] { filter = QueryAs<ITCP_PacketFilter>(module) != nullptr; }, [](const TModuleFailure&) {});
        if (filter) {
            m_filterProviders.push_back(module);
            // The count is a separate atomic so that it can be read without m_providerLock.
            m_filterCount.store(m_filterProviders.size(), std::memory_order_release);
        }
    }
    if (m_onLine) m_onLine->Wake();
    // Also true for null or a module already listed, which leaves the lists unchanged.
    return true;
}

void TTCPService::RemoveModule(IInterface* module)
{
    // NotifyState and AskRecordSize hold this lock while calling providers, so once it is taken
    // here, no other thread is still inside the module through them.
    std::lock_guard guard(m_providerLock);
    std::erase(m_providers, module);
    std::erase(m_filterProviders, module);
    m_filterCount.store(m_filterProviders.size(), std::memory_order_release);
}

void TTCPService::NotifyState(uint8_t state, const char* text)
{
    const char* safeText = text ? text : "";
    std::lock_guard guard(m_providerLock);
    AskProviders<ITCP_StateNotify>(
        m_providers,
        [&](ITCP_StateNotify& notify) {
            notify.StateChanged(state, safeText);
            // True moves on to the next provider. The failure branch returns it too, so one
            // failing module does not keep the others from hearing the state.
            return true;
        },
        [&](const TModuleFailure& failure) {
            LogFailure("NotifyState", failure);
            return true;
        });
}

int32_t TTCPService::AskRecordSize(uint16_t id, bool throwOnFailure)
{
    std::lock_guard guard(m_providerLock);
    int32_t size = -1;
    AskProviders<ITCP_PacketSize>(
        m_providers,
        [&](ITCP_PacketSize& sizes) {
            size = sizes.RecordSize(id);
            // An answer of -1 means the id is unknown and the next provider is asked; the first
            // other answer ends the walk. From -1, 48 and 64 the result is 48.
            return size == -1;
        },
        [&](const TModuleFailure& failure) {
            if (throwOnFailure) throw EShellError(failure.message);
            LogFailure("GetRecordSize", failure);
            size = -1;
            return true;
        });
    return size;
}

int32_t TTCPService::GetRecordSize(uint16_t id)
{
    return AskRecordSize(id, false);
}

bool TTCPService::EnsureHeaderLength()
{
    // The length is kept once found, so later calls return here without asking the providers
    // again.
    if (m_headerLength.load() > 0) return true;
    std::lock_guard guard(m_providerLock);
    int32_t length = 0;
    bool failed = false;
    AskProviders<ITCP_PacketSize>(
        m_providers,
        [&](ITCP_PacketSize& sizes) {
            // Unusable answers are passed over: if three providers say 0, 40 and 24, the third is
            // taken.
            length = sizes.HeaderSize();
            // The receive buffer and the packet's header area hold 32 bytes.
            return length <= 0 || length > kPacketHeaderSize;
        },
        [&](const TModuleFailure& failure) {
            SetStatus(failure.message);
            LogFailure("Connect", failure);
            failed = true;
            // Unlike in AskRecordSize, a single failure ends the walk, and with it the connect.
            return false;
        });
    if (failed) return false;
    // Tested again, because the walk can also run out of providers with the last unusable answer
    // still in length.
    if (length > 0 && length <= kPacketHeaderSize) {
        m_headerLength.store(length);
        return true;
    }
    SetStatus(Formatted(kTextNoPacketSize));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Connection lifecycle

bool TTCPService::Connected()
{
    return IsConnectedNow();
}

// Does not connect by itself: it sets an event, and the link thread does the work. Without wait,
// true therefore means only that the request was made or a connection already exists.
bool TTCPService::Connect(bool wait)
{
    if (IsConnectedNow()) return true;
    if (!EnsureHeaderLength()) return false;
    m_events.Set(TLinkEvent::ConnectRequest);
    if (!wait) return true;
    // The added step guarantees at least one wait, even for a timeout of 0 or below. With a step
    // of 100 ms, a timeout of 250 would give 3 steps.
    const int32_t steps = std::max(m_entry->ConnectTimeOut, 0) / kStepMs + 1;
    for (int32_t i = 0; i < steps; ++i) {
        if (Terminated()) return false;
        // A wait on the GUI thread keeps the user interface alive.
        if (TMailbox* mailbox = Mailbox(); mailbox && mailbox->IsGuiThread()) mailbox->ProcessPending();
        if (m_events.WaitAny({TLinkEvent::Connected}, kStep)) break;
        if (Terminated()) return false;
    }
    // Asked afresh, because the connection may have been lost again since the event, or the time
    // may have run out.
    return IsConnectedNow();
}

void TTCPService::Disconnect()
{
    if (TSysLog* log = Log()) log->ErrorFmt("[%s]:主动断开与服务器的连接", Name());
    // Set before closing, because the disconnect notice hands the current status text to the
    // providers.
    SetStatus(FormatMessageText(MessageText(TMessageTextKey::S_Close_Connect), Name()));
    if (std::shared_ptr<TProxyTCPClient> connection = Connection()) connection->Close();
}

void TTCPService::CloseManually()
{
    // Both marks are set before the connection closes. Otherwise the link thread could find it
    // gone and start a new attempt first.
    SetAutoReconnect(false);
    m_manualDisconnect.store(true);
    Disconnect();
}

void TTCPService::SetAutoReconnect(bool on)
{
    // An interval of 0 or less in the server entry keeps automatic reconnecting off, whatever the
    // caller asks.
    const bool value = on && m_entry->AutoConnectTime > 0;
    m_autoReconnect.store(value);
    // Execute may be in its wait without a time limit, entered while reconnecting was off; only an
    // event gets it out of there.
    if (value) m_events.Set(TLinkEvent::ConnectRequest);
}

void TTCPService::SetKeepAlive(bool on)
{
    m_keepAlive.store(on);
    if (m_onLine) m_onLine->Wake();
}

void TTCPService::GetLastErrorText(IStringSink* out)
{
    if (!out) return;
    const std::string text = LastErrorText();
    if (!text.empty()) out->SetText(text.c_str(), int32_t(text.size()));
}

void TTCPService::InstallConnection(const std::shared_ptr<TProxyTCPClient>& connection)
{
    uint64_t generation;
    {
        std::lock_guard guard(m_connectionMutex);
        m_connection = connection;
        generation = ++m_generation;
        m_disconnectSeen = false;
    }
    // Unread bytes of the previous connection must not be joined to the new stream.
    m_readBegin = m_readEnd = 0;
    m_events.Reset(TLinkEvent::Disconnected);
    // The providers hear of the connection before the connected event wakes a waiting Connect: a
    // caller that disconnects as soon as Connect returns is then told of it after, not before.
    NotifyState(kLinkConnected, "");
    m_events.Set(TLinkEvent::Connected);
    // The notice carries its generation, so one that arrives after a newer connection was
    // installed is ignored. The notice and the check below may both report the same loss;
    // OnDisconnected accepts the first.
    connection->SetDisconnectHandler([this, generation] { OnDisconnected(generation); });
    // A peer that closed before the notice was installed would otherwise go unnoticed.
    if (!connection->IsConnected()) OnDisconnected(generation);
}

void TTCPService::OnDisconnected(uint64_t generation)
{
    std::shared_ptr<TProxyTCPClient> connection;
    {
        std::lock_guard guard(m_connectionMutex);
        // If connection 4 reports its end when 5 is already installed, the numbers differ and
        // nothing happens. The seen flag does the same for a second report of the current one.
        if (generation != m_generation || m_disconnectSeen) return;
        m_disconnectSeen = true;
        connection = m_connection;
    }
    m_disconnects.fetch_add(1, std::memory_order_acq_rel);
    m_events.Set(TLinkEvent::Disconnected);
    m_events.Reset(TLinkEvent::Connected);
    Flag(m_entry->Connected).store(false);
    m_firstConnect.store(false);
    if (connection) connection->SetDisconnectHandler({});
    m_expireJoins.store(true);
    // Called with m_connectionMutex released, because a module may answer by asking whether the
    // link is connected, which takes that mutex.
    NotifyState(kLinkDisconnected, StatusText().c_str());
    WakeReader();
    if (m_onLine) m_onLine->Wake();
}

void TTCPService::Execute()
{
    while (!Terminated()) {
        // The try block is inside the loop, so an exception from one pass is reported and the
        // thread carries on with the next.
        try {
            if (std::shared_ptr<TProxyTCPClient> connection = Connection(); connection && connection->IsConnected()) {
                ReceiveOne(*connection);
                continue;
            }
            if (m_autoReconnect.load()) {
                // Rounds to whole steps and always waits at least one: with a step of 100 ms, an
                // interval of 250 would become 300.
                const int32_t steps = std::max(m_entry->AutoConnectTime, 0) / kStepMs + 1;
                if (!m_events.Sleep(std::chrono::milliseconds(int64_t(steps) * kStepMs))) break;
            } else {
                m_events.WaitAny({TLinkEvent::ConnectRequest});
                if (Terminated()) break;
            }
            RunConnectAttempt();
        } catch (const ESocketError& e) {
            // Closed on this side (Disconnect, CloseManually): not a failure of the connection, and
            // the status text already says why.
            if (e.Kind() != TSocketErrorKind::Closed) HandleReadFailure(e.what(), IsConnectionError(e.Kind()));
        } catch (const std::exception& e) {
            HandleReadFailure(e.what(), false);
        } catch (...) {
            HandleReadFailure("unknown exception", false);
        }
    }
}

void TTCPService::HandleReadFailure(const std::string& text, bool connectionError)
{
    // During shutdown, Stop closes the connection under a blocked read, and the resulting error is
    // not worth reporting.
    if (Terminated()) return;
    if (TSysLog* log = Log()) log->ErrorFmt("[%s].Execute.Except:%s", Name(), text.c_str());
    SetStatus(text);
    // After other errors the connection stays, and Execute goes on receiving from it.
    if (connectionError && IsConnectedNow()) Disconnect();
}

void TTCPService::RunConnectAttempt()
{
    if (m_manualDisconnect.load() || IsConnectedNow()) return;
    NotifyState(kLinkConnecting, "");
    {
        std::shared_ptr<TProxyTCPClient> previous;
        {
            std::lock_guard guard(m_connectionMutex);
            // Taken out under the lock but closed after it. The raised generation makes a late
            // notice from the old connection stale.
            previous.swap(m_connection);
            ++m_generation;
        }
        if (previous) {
            previous->SetDisconnectHandler({});
            previous->Close();
        }
    }
    // A link asked to reconnect before any Connect has no header length yet; without one it
    // could not frame what it reads.
    if (!EnsureHeaderLength()) {
        // Leaves the same flags and events as an attempt that finds no server, so that waiters and
        // providers see an ordinary failure.
        Flag(m_entry->Connected).store(false);
        m_events.Set(TLinkEvent::Disconnected);
        m_events.Reset(TLinkEvent::Connected);
        NotifyState(kLinkFailed, StatusText().c_str());
        PostActivity(0);
        return;
    }

    TSystemConfigHolder* config = m_owner ? m_owner->Config() : nullptr;
    const std::string defaultWay(config ? TrimControls(config->Record().DefaultWay ? config->Record().DefaultWay : "") : "");
    TConnectRace race(*m_entry, defaultWay, config ? config->ProgramDir() : std::string());
    // A default for an attempt that ends without a clearer reason: success clears it below, and an
    // error text from the race replaces it.
    SetStatus(Formatted("连接[<RED>%s</C>]超时"));
    TLinkThread* chosen = race.Run(m_events, *this);

    Flag(m_entry->Connected).store(chosen != nullptr);
    std::shared_ptr<TProxyTCPClient> connection = chosen ? chosen->Finish(true) : nullptr;
    if (connection) {
        // Cleared before the connected event wakes a waiting Connect, which may read it.
        SetStatus({});
        InstallConnection(connection);
        if (m_onLine) m_onLine->Wake();
        // CloseManually may have been called while the race was running; no login is sent then.
        if (!m_manualDisconnect.load()) SendLoginPackets();
    } else {
        Flag(m_entry->Connected).store(false);
        m_events.Set(TLinkEvent::Disconnected);
        m_events.Reset(TLinkEvent::Connected);
        NotifyState(kLinkFailed, StatusText().c_str());
    }

    bool limitReached = false;
    if (!m_firstConnect.load() && m_autoReconnect.load()) {
        // The addition returns the old value, hence the 1. With TryLoginTime at 3, the fourth
        // counted attempt is the first over the limit; 0 or less means no limit.
        const int32_t retry = m_retry.fetch_add(1) + 1;
        if (DebugSinkEnabled()) TraceLinkText(Format("正在尝试第%d次登录%s", int(retry), Name()));
        if (m_entry->TryLoginTime > 0 && retry > m_entry->TryLoginTime) {
            RequestStatusBarError(FormatMessageText(MessageText(TMessageTextKey::S_Disconnect), Name()));
            // Past the limit, the status bar error takes the place of the activity message; the
            // reconnect setting itself is left alone.
            limitReached = true;
        }
    }
    TRaceObserver observer;
    {
        std::lock_guard guard(m_raceMutex);
        // Copied under the lock and called outside it, so that the observer may itself call
        // SetRaceObserver.
        observer = m_raceObserver;
    }
    std::vector<TRaceHostRecord> records;
    if (observer) records = race.Records();
    // The last link in list order that reports an error names the failure.
    if (std::string error = race.Release(); !error.empty()) SetStatus(std::move(error));
    if (!limitReached) PostActivity(0);
    if (observer) {
        try {
            observer(records);
        } catch (...) {
            // A diagnostic never changes what the link does.
        }
    }
}

void TTCPService::SetRaceObserver(TRaceObserver observer)
{
    std::lock_guard guard(m_raceMutex);
    m_raceObserver = std::move(observer);
}

void TTCPService::SendLoginPackets()
{
    std::lock_guard guard(m_providerLock);
    BuildLoginPackets([&](TSocketPacket& packet) {
        // A login packet that could be built on a live connection starts the count of attempts
        // again.
        m_retry.store(0);
        SendPacket(&packet, true);
    });
}

bool TTCPService::IsLoginId(uint16_t id)
{
    auto known = [&] { return std::find(m_loginIds.begin(), m_loginIds.end(), id) != m_loginIds.end(); };
    // The ids are learned by building the packets and throwing them away. An id that no provider
    // uses stays unknown, so each question about it builds them again.
    if (!known()) BuildLoginPackets([](TSocketPacket&) {});
    return known();
}

// Walks m_providers and extends m_loginIds without locking; SendLoginPackets holds m_providerLock
// around it. The first callback only notes the interface in login, and the last one builds with
// it.
void TTCPService::BuildLoginPackets(const std::function<void(TSocketPacket&)>& use)
{
    ITCP_LoginPacket* login = nullptr;
    auto logFailure = [&](const TModuleFailure& failure) {
        LogFailure("LoginPacket", failure);
        return true;
    };
    AskProviders<ITCP_LoginPacket>(
        m_providers,
        [&](ITCP_LoginPacket& asked) {
            login = &asked;
            return true;
        },
        logFailure,
        [&] {
            // The reference from the pool is given back below whether or not a packet was built,
            // so a callback that keeps the packet longer needs a reference of its own.
            TSocketPacket* packet = m_pool->GetPacket(0);
            bool built = false;
            // A packet counts only if the call got through and the module returned true; after a
            // failure its contents may be half written.
            if (ModuleCall([&] { built = login->BuildLoginPacket(packet); }, logFailure) && built) {
                const uint16_t id = packet->GetProtocolID();
                if (std::find(m_loginIds.begin(), m_loginIds.end(), id) == m_loginIds.end()) m_loginIds.push_back(id);
                use(*packet);
            }
            packet->Release();
        });
}

} // namespace tradeshell
