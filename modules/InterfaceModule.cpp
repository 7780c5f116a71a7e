/*
 * Registers a service object with the mailbox when its handle is first asked for, and routes each
 * arriving message by number to one of two virtual handlers.
 */
#include "InterfaceModule.h"

namespace tradeshell {

TServiceWindow::~TServiceWindow() { ReleaseWindowHandle(); }

TMailHandle TServiceWindow::GetWindowHandle()
{
    std::lock_guard guard(m_handleMutex);
    // While registration yields 0, nothing is stored and the next call tries again.
    if (m_handle == 0) {
        if (TMailbox* mailbox = Mailbox()) {
            m_handle = mailbox->Register(&m_receiver);
            if (m_handle != 0) m_mailbox = mailbox;
        }
    }
    return m_handle;
}

void TServiceWindow::ReleaseWindowHandle()
{
    std::lock_guard guard(m_handleMutex);
    if (m_handle != 0 && m_mailbox) m_mailbox->Unregister(m_handle);
    // Zeroed so that the destructor's release does nothing after an earlier one.
    m_handle = 0;
    m_mailbox = nullptr;
}

intptr_t TServiceWindow::Dispatch(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    // Both ends are inclusive: 0xE000 and 0xF000 go to HandleMessage.
    if (message >= kFirstServiceMessage && message <= kLastServiceMessage) {
        HandleServiceMessage(message, wParam, lParam);
        return 0;
    }
    return HandleMessage(message, wParam, lParam);
}

void TServiceWindow::HandleServiceMessage(uint32_t, intptr_t, intptr_t) {}

intptr_t TServiceWindow::HandleMessage(uint32_t, intptr_t, intptr_t) { return 0; }

} // namespace tradeshell
