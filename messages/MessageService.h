// TMessageService: the message bus between the shell and the modules. Receivers (mailbox handles)
// subscribe to message numbers; anyone broadcasts a number with two parameters to every receiver
// that asked for it, sent (waiting for each) or posted, through the mailbox.
#pragma once

#include "messages/Mailbox.h"
#include "startup/Lock.h"

#include <tradeshell/services.h>

#include <cstdint>
#include <vector>

namespace tradeshell {

// One receiver's subscription. The same number may stand twice; it is still delivered once.
struct TMessageItem {
    TMailHandle Window = 0;
    std::vector<uint32_t> Messages;
};

// Any thread may subscribe, unsubscribe or broadcast. A broadcast takes the list of receivers under
// the lock and delivers after releasing it, in order of first subscription and once per receiver:
// a worker's Send waiting for the GUI thread then never holds the lock that the GUI thread may need
// to subscribe or broadcast itself. Lives until the process ends; AddRef and Release return -1.
class TMessageService final : public IMessageService {
public:
    // Delivers through mailbox, or through the process-wide Mailbox() when it is null. Without any
    // mailbox nothing is delivered.
    explicit TMessageService(TMailbox* mailbox = nullptr);
    TMessageService(const TMessageService&) = delete;
    TMessageService& operator=(const TMessageService&) = delete;

    int32_t QueryInterface(const TGuid& iid, void** object) override;
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    void AddListeners(intptr_t receiver, const uint32_t* messages, int32_t count) override;
    void AddListener(intptr_t receiver, uint32_t message) override;
    void RemoveListener(intptr_t receiver) override;
    void SendToListeners(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void PostToListeners(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void SendNotify(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void PostNotify(uint32_t message, intptr_t wParam, intptr_t lParam) override;

    // The receivers a broadcast of message reaches now, in delivery order.
    std::vector<TMailHandle> ListenersOf(uint32_t message) const;

private:
    TMailbox* Target() const;

    TMailbox* const m_mailbox;
    mutable TLock m_lock; // guards m_items
    std::vector<TMessageItem> m_items;
};

} // namespace tradeshell
