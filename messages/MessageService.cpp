/*
 * Keeps one entry per receiver with the message numbers it asked for, and broadcasts by copying
 * the matching receivers under the lock, then handing the message to the mailbox for each with the
 * lock released. The two Notify methods are the same broadcasts under a second name. Subscriptions
 * change only the list; a broadcast already under way works from its own copy.
 */
#include "MessageService.h"

#include <algorithm>
#include <mutex>

namespace tradeshell {

TMessageService::TMessageService(TMailbox* mailbox) : m_mailbox(mailbox) {}

// No reference is counted for the caller, since AddRef and Release do nothing here. A refused
// interface also sets *object to null, so no stale pointer is left behind.
int32_t TMessageService::QueryInterface(const TGuid& iid, void** object)
{
    if (!object) return kResultInvalidArgument;
    if (iid == IID_IInterface || iid == IMessageService::IID) {
        *object = static_cast<IMessageService*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kResultNoInterface;
}

void TMessageService::AddListeners(intptr_t receiver, const uint32_t* messages, int32_t count)
{
    if (!messages) return;
    // Held over the whole batch, so a broadcast sees either none or all of these numbers.
    // AddListener takes the lock again, so TLock must allow the same thread to enter twice.
    std::lock_guard<TLock> guard(m_lock);
    for (int32_t i = 0; i < count; ++i) AddListener(receiver, messages[i]);
}

void TMessageService::AddListener(intptr_t receiver, uint32_t message)
{
    std::lock_guard<TLock> guard(m_lock);
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TMessageItem& item) { return item.Window == receiver; });
    // A known receiver keeps its place in the list, and with it its turn in the delivery order.
    if (it == m_items.end())
        m_items.push_back(TMessageItem{receiver, {message}});
    else
        it->Messages.push_back(message);
}

void TMessageService::RemoveListener(intptr_t receiver)
{
    std::lock_guard<TLock> guard(m_lock);
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const TMessageItem& item) { return item.Window == receiver; });
    // There is one entry per receiver, so this ends all of its subscriptions at once; an unknown
    // receiver is ignored.
    if (it != m_items.end()) m_items.erase(it);
}

std::vector<TMailHandle> TMessageService::ListenersOf(uint32_t message) const
{
    std::vector<TMailHandle> targets;
    std::lock_guard<TLock> guard(m_lock);
    // Searching per entry, not per number, is what gives a receiver one delivery even if it
    // subscribed to the number twice.
    for (const TMessageItem& item : m_items)
        if (std::find(item.Messages.begin(), item.Messages.end(), message) != item.Messages.end())
            targets.push_back(item.Window);
    return targets;
}

TMailbox* TMessageService::Target() const
{
    // Looked up at each broadcast, so the process-wide mailbox need not exist when the service is
    // constructed.
    return m_mailbox ? m_mailbox : Mailbox();
}

void TMessageService::SendToListeners(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    TMailbox* mailbox = Target();
    if (!mailbox) return;
    // A receiver that is gone answers 0 and the others still get the message.
    for (TMailHandle window : ListenersOf(message)) mailbox->Send(window, message, wParam, lParam);
}

void TMessageService::PostToListeners(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    TMailbox* mailbox = Target();
    if (!mailbox) return;
    for (TMailHandle window : ListenersOf(message)) mailbox->Post(window, message, wParam, lParam);
}

void TMessageService::SendNotify(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    SendToListeners(message, wParam, lParam);
}

void TMessageService::PostNotify(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    PostToListeners(message, wParam, lParam);
}

} // namespace tradeshell
