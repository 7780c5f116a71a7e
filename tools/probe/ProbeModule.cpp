/*
 * Answers the link's callbacks from the settings given at construction and prints a line for
 * states, packets and keep-alives. The callbacks come on different threads, so the counters and
 * the connected flag are atomic, while the pause measurement has two fields that change together
 * under m_stateMutex. A lost connection or failed attempt stores its time, and the next connecting
 * report turns it into pauseMs.
 */
#include "ProbeModule.h"

#include <cstring>
#include <utility>

namespace tradeshell {

TProbeModule::TProbeModule(TProbeOutput& output, int32_t headerLength, std::map<uint16_t, int32_t> recordSizes,
                           std::optional<int64_t> limit, std::optional<TProbeKeepAlive> keepAlive)
    : m_output(output), m_headerLength(headerLength), m_recordSizes(std::move(recordSizes)), m_limit(limit),
      m_keepAlive(std::move(keepAlive))
{
}

int32_t TProbeModule::RecordSize(uint16_t id)
{
    // An id without a configured size gives -1, which stays distinct from a configured size of 0.
    const auto found = m_recordSizes.find(id);
    return found == m_recordSizes.end() ? -1 : found->second;
}

const char* TProbeModule::StateName(uint8_t state)
{
    switch (state) {
    case kLinkConnecting: return "connecting";
    case kLinkConnected: return "connected";
    case kLinkDisconnected: return "disconnected";
    case kLinkAnswerTimedOut: return "answer timed out";
    case kLinkFailed: return "failed";
    default: return "";
    }
}

void TProbeModule::StateChanged(uint8_t state, const char* text)
{
    TJson line;
    line["event"] = "state";
    line["code"] = unsigned(state);
    line["state"] = StateName(state);
    line["text"] = text ? text : "";
    {
        std::lock_guard guard(m_stateMutex);
        // Taken under the lock, so a report that had to wait for it cannot measure from before
        // m_downSince and give a negative pause.
        const TClock::time_point now = TClock::now();
        if (state == kLinkConnecting) {
            if (m_downSince)
                line["pauseMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_downSince).count();
            // Used up here, so a second connecting report without a new failure shows no pause.
            // Disconnected at 1000 ms and connecting at 4000 ms gives 3000 once.
            m_downSince.reset();
            m_attempting = true;
        } else if (state == kLinkConnected) {
            m_everConnected.store(true);
            m_attempting = false;
        } else if (state == kLinkDisconnected || (state == kLinkFailed && m_attempting)) {
            // A failed send is state 4 too; only a failed attempt is followed by a pause.
            m_downSince = now;
            // The attempt is over; a failed send later on leaves m_downSince alone.
            m_attempting = false;
        }
    }
    // Written outside the lock, so that output does not hold up other state reports.
    m_output.Line(line);
}

void TProbeModule::Receive(ISocketPacket* packet)
{
    // A hand-over brings packets in batches: the ones past the limit are not shown.
    if (!packet || LimitReached()) return;
    TJson line;
    line["event"] = "packet";
    line.update(TProbeOutput::PacketFields(*packet));
    m_output.Line(line);
    // Counted after the line is handed over, so LimitReached turns true only when the last packet
    // has been output.
    ++m_received;
}

bool TProbeModule::BuildKeepAlivePacket(ISocketPacket* packet)
{
    if (!packet || !m_keepAlive) return false;
    // The size comes before the copy, which needs room for the whole body.
    packet->SetSize(int64_t(m_keepAlive->Body.size()));
    packet->SetProtocolID(m_keepAlive->ProtocolID);
    if (!m_keepAlive->Body.empty()) std::memcpy(packet->BodyPtr(), m_keepAlive->Body.data(), m_keepAlive->Body.size());
    TJson line;
    line["event"] = "keep-alive";
    line["number"] = ++m_keepAlives;
    line["ProtocolID"] = TProbeOutput::ProtocolIdText(m_keepAlive->ProtocolID);
    line["DataSize"] = m_keepAlive->Body.size();
    m_output.Line(line);
    return true;
}

} // namespace tradeshell
