// The actions of the command line, run in order on the link once its first connect race has
// ended: sends and requests with their results, pauses, a manual close and new connects.
#pragma once

#include "ProbeOptions.h"
#include "ProbeOutput.h"

#include <tradeshell/tcp.h>

#include <functional>

namespace tradeshell {

class TPlainMailbox;

class TProbeActions {
public:
    // connect: asks the link to connect and waits for the race's report; true when a race ran.
    TProbeActions(ITCP_Service& link, const TProbeOptions& options, TProbeOutput& output, TPlainMailbox& mailbox,
                  std::function<bool()> connect);

    void Run();

private:
    void Send(const TProbeAction& action);
    void CloseManually();
    void Connect(bool reopen);
    // The header of a send as the command line gives it.
    void FillHeader(ISocketPacket& packet, const TProbeAction& action) const;
    // The request's answer or failure, waiting through SendAndWait.
    void Request(ISocketPacket& packet, TJson& line);
    std::string LastError();

    ITCP_Service& m_link;
    const TProbeOptions& m_options;
    TProbeOutput& m_output;
    TPlainMailbox& m_mailbox;
    std::function<bool()> m_connect;
};

} // namespace tradeshell
