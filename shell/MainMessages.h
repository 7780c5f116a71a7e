// The main window's mailbox receiver: the private messages the framework services and the links
// send to the window (0x500 link activity, 0x600 status text, 0x700 progress, 0x800 new message,
// 0x900 run an action by name, 0xA00 full screen, 0xB00 frame requests) and the hot key 0x312.
// Texts arrive as the address of a const char* that points at the text, valid during the call.
// Every message handled is traced to the debug sink with its parameters and its effect; results are
// always 0. GUI thread (the mailbox calls receivers there only).
#pragma once

#include "messages/Mailbox.h"

#include <cstdint>

namespace tradeshell {

class Tfrm_Main;

inline constexpr uint32_t kMainLinkActivity = 0x500;
inline constexpr uint32_t kMainHotKey = 0x312;
// 0xB00's lParam values.
inline constexpr intptr_t kFrameApplyMaxScreen = 0;
inline constexpr intptr_t kFrameSaveMaxScreen = 1;
inline constexpr intptr_t kFrameHeight = 2;
inline constexpr intptr_t kFrameFindButton = 2012;

class TMainMessages final : public IMailReceiver {
public:
    explicit TMainMessages(Tfrm_Main& window) : m_window(window) {}

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

private:
    void FrameRequest(intptr_t wParam, intptr_t lParam);

    Tfrm_Main& m_window;
};

} // namespace tradeshell
