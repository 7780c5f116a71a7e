/*
 * Carries out the command line's actions one after another and writes a JSON line for each send,
 * request, close and connect. Sends and requests share a path: Send checks the connection, gets a
 * packet from the link and fills it, then sends it itself or passes it to Request, which adds the
 * answer to the same line. A pause writes no line of its own, it only lets the mailbox run.
 */
#include "ProbeActions.h"

#include "WaitCanceller.h"

#include "messages/PlainMailbox.h"

#include <tradeshell/helpers.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace tradeshell {

// Link, options, output and mailbox are kept by reference and must outlive this object.
TProbeActions::TProbeActions(ITCP_Service& link, const TProbeOptions& options, TProbeOutput& output,
                             TPlainMailbox& mailbox, std::function<bool()> connect)
    : m_link(link), m_options(options), m_output(output), m_mailbox(mailbox), m_connect(std::move(connect))
{
}

void TProbeActions::Run()
{
    for (const TProbeAction& action : m_options.Actions) {
        switch (action.Kind) {
        case TProbeAction::TKind::Send:
        case TProbeAction::TKind::Request: Send(action); break;
        case TProbeAction::TKind::Pause: m_mailbox.RunFor(std::chrono::milliseconds(action.Milliseconds)); break;
        case TProbeAction::TKind::CloseManually: CloseManually(); break;
        case TProbeAction::TKind::Connect: Connect(false); break;
        case TProbeAction::TKind::Reopen: Connect(true); break;
        }
        // Packets that arrived meanwhile are shown before the next action.
        m_mailbox.ProcessPending();
    }
}

std::string TProbeActions::LastError()
{
    return Read([&](IStringSink* sink) { m_link.GetLastErrorText(sink); });
}

// The packet must already have room for the whole body, which is why Send asks GetPacket for that
// size. Header fields not given on the command line keep what the packet holds.
void TProbeActions::FillHeader(ISocketPacket& packet, const TProbeAction& action) const
{
    packet.SetProtocolID(action.ProtocolID);
    if (!action.Body.empty()) std::memcpy(packet.BodyPtr(), action.Body.data(), action.Body.size());
    uint8_t* header = packet.HeaderPtr();
    const TProbeHeaderFields& fields = m_options.Header;
    if (fields.TraderID) {
        // Clearing all 16 bytes first pads a short ID: "AB" becomes two letters and 14 zero bytes.
        // The option parser refuses longer texts, so the copy stays inside the field.
        std::memset(header + kHdrTraderID, 0, 16);
        std::memcpy(header + kHdrTraderID, fields.TraderID->data(), fields.TraderID->size());
    }
    if (fields.Compress) header[kHdrCompress] = uint8_t(*fields.Compress);
    if (fields.MoreFollows) header[kHdrMoreFollows] = uint8_t(*fields.MoreFollows);
    if (fields.CustomMode) header[kHdrCustomMode] = uint8_t(*fields.CustomMode);
}

void TProbeActions::Send(const TProbeAction& action)
{
    const bool wait = action.Kind == TProbeAction::TKind::Request;
    TJson line;
    line["event"] = wait ? "answer" : "sent";
    line["ProtocolID"] = TProbeOutput::ProtocolIdText(action.ProtocolID);
    line["DataSize"] = action.Body.size();
    // A send on a link without a connection would start a new connect: the probe reconnects only
    // when told to. A manual close is left to the link, which refuses the send itself.
    if (!m_link.Connected() && !m_link.GetManualDisconnect()) {
        // "skipped" tells a send that was never handed to the link from one that the link refused.
        line["ok"] = false;
        line["skipped"] = true;
        const std::string error = LastError();
        line["error"] = error.empty() ? "not connected" : error;
        m_output.Line(line);
        return;
    }
    ISocketPacket* packet = m_link.GetPacket(int32_t(action.Body.size()));
    if (!packet) {
        line["ok"] = false;
        line["error"] = LastError();
        m_output.Line(line);
        return;
    }
    // Filled before the header is read for the line, so the printed bytes include the command
    // line's fields. The size is put together low byte first: 0x2C 0x01 reads as 300.
    FillHeader(*packet, action);
    // The size field is 16 bits: a longer body is described by its low 16 bits only.
    line["HeaderDataSize"] = unsigned(packet->HeaderPtr()[kHdrDataSize] | packet->HeaderPtr()[kHdrDataSize + 1] << 8);
    line["header"] = TProbeOutput::Hex(
        std::string_view(reinterpret_cast<const char*>(packet->HeaderPtr()), kPacketHeaderSize));
    if (wait) {
        Request(*packet, line);
    } else {
        const bool ok = m_link.Send(packet);
        line["ok"] = ok;
        if (!ok) line["error"] = LastError();
    }
    // Given back only after the send or the wait is over and the header has been read.
    packet->Release();
    m_output.Line(line);
}

void TProbeActions::Request(ISocketPacket& packet, TJson& line)
{
    // An empty packet for SendAndWait to put the answer in; without one, nothing is sent and ok
    // stays false.
    ISocketPacket* answer = m_link.GetPacket(0);
    bool ok = false;
    bool cancelled = false;
    if (answer) {
        std::unique_ptr<TWaitCanceller> canceller;
        // Armed before SendAndWait, since this thread is then busy waiting. The optional is
        // tested, not its value, so a delay of 0 still arms it.
        if (m_options.CancelAfterMs)
            canceller = std::make_unique<TWaitCanceller>(m_link, std::chrono::milliseconds(*m_options.CancelAfterMs));
        ok = m_link.SendAndWait(&packet, answer);
        if (canceller) cancelled = canceller->Disarm();
    }
    line["ok"] = ok;
    // Written only when a cancel was asked for, so that a plain request does not show a
    // meaningless false.
    if (m_options.CancelAfterMs) line["cancelled"] = cancelled;
    if (ok) line["answer"] = TProbeOutput::PacketFields(*answer);
    else line["error"] = LastError();
    if (answer) answer->Release();
}

void TProbeActions::CloseManually()
{
    m_link.CloseManually();
    TJson line;
    line["event"] = "closed";
    // Read after the close, so the line shows the state that the close left behind.
    line["connected"] = m_link.Connected();
    line["ManualDisconnect"] = m_link.GetManualDisconnect();
    line["AutoReconnect"] = m_link.GetAutoReconnect();
    line["text"] = LastError();
    m_output.Line(line);
}

void TProbeActions::Connect(bool reopen)
{
    // Only a reopen clears the manual close. A plain connect leaves it set, and the line shows
    // what the link made of it.
    if (reopen) m_link.SetManualDisconnect(false);
    // Returns once the race is over, so the fields below describe its outcome: a race that ran and
    // failed gives attempted true and connected false.
    const bool raced = m_connect();
    TJson line;
    line["event"] = "connect";
    line["reopen"] = reopen;
    line["ManualDisconnect"] = m_link.GetManualDisconnect();
    line["attempted"] = raced;
    line["connected"] = m_link.Connected();
    if (!m_link.Connected()) line["error"] = LastError();
    m_output.Line(line);
}

} // namespace tradeshell
