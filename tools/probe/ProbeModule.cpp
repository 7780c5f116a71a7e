#include "ProbeModule.h"

#include <utility>

namespace tradeshell {

TProbeModule::TProbeModule(TProbeOutput& output, int32_t headerLength, std::map<uint16_t, int32_t> recordSizes,
                           std::optional<int64_t> limit)
    : m_output(output), m_headerLength(headerLength), m_recordSizes(std::move(recordSizes)), m_limit(limit)
{
}

int32_t TProbeModule::RecordSize(uint16_t id)
{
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
    ++m_received;
}

} // namespace tradeshell
