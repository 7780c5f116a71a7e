// Stands in for the main window: prints the texts the link asks the status bar to show (the
// message after too many reconnection attempts). Activity messages are ignored: the probe's
// state lines already show them.
#pragma once

#include "ProbeOutput.h"

#include "messages/Mailbox.h"

namespace tradeshell {

class TStatusBarReceiver final : public IMailReceiver {
public:
    // The main window's status text message: wParam the address of a pointer to the text,
    // lParam 1 for an error.
    static constexpr uint32_t kMsgStatusText = 0x600;

    explicit TStatusBarReceiver(TProbeOutput& output) : m_output(output) {}

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

private:
    TProbeOutput& m_output;
};

} // namespace tradeshell
