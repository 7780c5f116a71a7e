// TTCPService, sending: packets go out under the provider lock through the outgoing filters;
// SendAndWait waits for the answer in 50 ms steps; the keep-alive thread's provider walk.
#include "net/TCPService.h"

#include "messages/MessageTexts.h"
#include "modules/calls/ModuleCall.h"
#include "net/LinkTrace.h"
#include "net/PacketPool.h"
#include "net/ProviderWalk.h"
#include "net/ProxyClient.h"
#include "net/SocketPacket.h"
#include "net/TCPServiceShared.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "startup/TickClock.h"
#include "text/Encoding.h"
#include "text/Format.h"

#include <cstring>
#include <vector>

namespace tradeshell {

using namespace link;


ISocketPacket* TTCPService::GetPacket(int32_t bodySize)
{
    try {
        return m_pool->GetPacket(bodySize);
    } catch (const std::exception& e) {
        SetStatus(e.what());
        return nullptr;
    }
}

bool TTCPService::Send(ISocketPacket* packet)
{
    return SendPacket(packet, false);
}

bool TTCPService::SendPacket(ISocketPacket* packet, bool login)
{
    if (!packet) return false;
    if (m_manualDisconnect.load()) {
        SetStatus(std::string(Name()) + kTextManualSuffix);
        return false;
    }
    // DataSize cannot describe a longer body: the server would misread the stream.
    if (packet->BodySize() > kPacketMaxBody) {
        SetStatus(kTextPacketTooLarge);
        return false;
    }
    if (!IsConnectedNow() && !Connect(false)) return false;

    std::lock_guard guard(m_providerLock);
    try {
        // A login packet carries the user's credentials: its body never goes to a trace, also
        // when a module sends it itself.
        if (!login && DebugSinkEnabled() && PacketTraced(*m_entry, packet->GetProtocolID()) &&
            !IsLoginId(packet->GetProtocolID()))
            WritePacketBodyTrace(*m_entry, *packet);
        const bool passed = AskProviders<ITCP_PacketFilter>(
            m_providers, [&](ITCP_PacketFilter& filter) { return filter.FilterOutgoing(packet); },
            [](const TModuleFailure& failure) -> bool { throw EShellError(failure.message); });
        if (!passed) {
            SetStatus(kTextFilterRefused);
            return false;
        }
        Counter(m_entry->PacketsSent).fetch_add(1);
        Counter(m_entry->BytesSent).fetch_add(HeaderWord(packet->HeaderPtr(), kHdrDataSize));
        std::shared_ptr<TProxyTCPClient> connection = Connection();
        // Without a connection nothing can be written; the packet is not sent.
        if (!connection) throw ESocketError(TSocketErrorKind::NotConnected, "Not connected");
        WritePacket(*connection, *packet);
        Tick(m_entry->LastSendTick).store(GetTickCount());
        PostActivity(1);
        return true;
    } catch (const std::exception& e) {
        SetStatus(e.what());
        NotifyState(kLinkFailed, e.what());
        return false;
    }
}

void TTCPService::WritePacket(TProxyTCPClient& connection, ISocketPacket& packet)
{
    const uint8_t* header = packet.HeaderPtr();
    TracePacketHeader(kTraceTradeWrite, *m_entry, header);
    // DataSize goes out big-endian. It is swapped in the copy that is written, not in the packet,
    // so that a packet sent again (a retried request) still describes its own body.
    const int32_t bodySize = packet.BodySize();
    const uint8_t* body = packet.BodyPtr();
    std::vector<uint8_t> bytes(header, header + kPacketHeaderSize);
    std::swap(bytes[0], bytes[1]);
    bytes.insert(bytes.end(), body, body + bodySize);
    connection.WriteAll(bytes.data(), bytes.size());
}

bool TTCPService::SendAndWait(ISocketPacket* request, ISocketPacket* answer)
{
    if (!request) return false;
    if (m_manualDisconnect.load()) {
        SetStatus(std::string(Name()) + kTextManualSuffix);
        return false;
    }
    const uint16_t id = request->GetProtocolID();
    // The events first: an answer that comes right after the flag is set is never lost.
    m_events.Reset(TLinkEvent::WaitInterrupted);
    m_events.Reset(TLinkEvent::AnswerArrived);
    m_events.Reset(TLinkEvent::Disconnected);
    {
        std::lock_guard guard(m_waitMutex);
        DropAnswer();
        m_waiting = true;
        m_tooManyParts = false;
        m_awaitedId = id;
    }
    m_renewals.store(0, std::memory_order_relaxed);
    m_awaitedIdSeen.store(id);
    WakeReader();
    struct TEndWait {
        TTCPService& link;
        ~TEndWait()
        {
            link.m_awaitedIdSeen.store(-1);
            std::lock_guard guard(link.m_waitMutex);
            link.m_waiting = false;
            link.DropAnswer();
        }
    } endWait{*this};

    if (!Send(request)) return false;
    m_budget.store(m_entry->ReadTimeOut / kStepMs);
    for (;;) {
        if (m_budget.load() < 0) {
            const std::string text = FormatMessageText(MessageText(TMessageTextKey::S_RecvData_TimeOut), Name());
            SetStatus(text);
            TraceLinkText(text);
            NotifyState(kLinkAnswerTimedOut, "");
            return false;
        }
        const std::optional<TLinkEvent> event = m_events.WaitAny(
            {TLinkEvent::WaitInterrupted, TLinkEvent::AnswerArrived, TLinkEvent::Disconnected}, kStep);
        if (TooManyParts()) {
            // Endless parts: the answer would never end, and this thread would wait for ever.
            const std::string text = Formatted(kTextTooManyParts);
            SetStatus(text);
            TraceLinkText(text);
            if (TSysLog* log = Log())
                log->ErrorFmt("[%s]:协议号为[%x]的反馈超过%d个分包,停止等待", Name(), unsigned(id),
                              int(kMaxAnswerRenewals));
            NotifyState(kLinkAnswerTimedOut, "");
            return false;
        }
        if (event == TLinkEvent::WaitInterrupted) {
            SetStatus(Formatted("手工中断对[<GREEN>%s</C>]的反馈等待"));
            if (DebugSinkEnabled()) TraceLinkText(Formatted("手工中断对[%s]的反馈等待"));
            return false;
        }
        if (event == TLinkEvent::AnswerArrived) {
            TSocketPacket* got = nullptr;
            {
                std::lock_guard guard(m_waitMutex);
                got = m_answer;
                m_answer = nullptr;
            }
            if (got) {
                SetStatus({});
                bool ok = std::memcmp(got->HeaderPtr() + kHdrReturnCode, "00000", 5) == 0;
                if (ok) {
                    if (answer)
                        ModuleCall([&] { answer->CopyFrom(got); },
                                   [&](const TModuleFailure& failure) { LogFailure("SendAndWait", failure); });
                } else {
                    const std::string body(reinterpret_cast<const char*>(got->BodyPtr()), size_t(got->BodySize()));
                    const std::string text = Gb18030ToUtf8(body);
                    SetStatus(text);
                    TraceLinkText("数据返回失败:" + text);
                }
                got->Release();
                return ok;
            }
        } else if (event == TLinkEvent::Disconnected) {
            const std::string text = FormatMessageText(MessageText(TMessageTextKey::S_Disconnect), Name());
            SetStatus(text);
            TraceLinkText(text);
            return false;
        } else {
            m_budget.fetch_sub(1);
        }
        if (Terminated()) return false;
    }
}

void TTCPService::CancelWait()
{
    m_events.Set(TLinkEvent::WaitInterrupted);
}

// ---------------------------------------------------------------------------------------------
// Keep-alive

bool TTCPService::KeepAliveReady()
{
    return m_keepAlive.load() && IsConnectedNow();
}

uint32_t TTCPService::LastSendTick()
{
    return Tick(m_entry->LastSendTick).load();
}

int32_t TTCPService::KeepOnLine()
{
    return m_entry->KeepOnLine;
}

void TTCPService::SendKeepAlivePackets(uint32_t& lastKeepAliveTick)
{
    TSocketPacket* packet = nullptr;
    try {
        packet = m_pool->GetPacket(0);
    } catch (const std::exception&) {
        return;
    }
    {
        std::lock_guard guard(m_providerLock);
        // One packet, filled and sent by each provider in turn; a provider that fails ends this
        // round quietly.
        AskProviders<ITCP_KeepAlivePacket>(
            m_providers,
            [&](ITCP_KeepAlivePacket& keepAlive) {
                keepAlive.BuildKeepAlivePacket(packet);
                return true;
            },
            [](const TModuleFailure&) { return false; },
            [&] {
                SendPacket(packet, false);
                lastKeepAliveTick = GetTickCount();
            });
    }
    packet->Release();
}

} // namespace tradeshell
