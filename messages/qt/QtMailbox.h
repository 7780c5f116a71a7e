// TQtMailbox: the mailbox on QtCore's event loop, the one the GUI installs. The GUI thread is the
// thread of the QCoreApplication. Queued items wait in the mailbox's own queue; a dispatcher object
// on the GUI thread receives one event each time that queue turns non-empty and runs the batch, so
// a Post costs a lock and a slot in a vector, and a burst of posts one event. A Send from another
// thread blocks until the dispatcher has run it.
#pragma once

#include "messages/Mailbox.h"

#include <memory>
#include <utility>

namespace tradeshell {

class TQtMailbox final : public TMailbox {
public:
    // On the application's thread, once the QCoreApplication exists (std::logic_error otherwise).
    TQtMailbox();
    // GUI thread. A Send still waiting returns 0; what is still queued is dropped.
    ~TQtMailbox() override;
    TQtMailbox(const TQtMailbox&) = delete;
    TQtMailbox& operator=(const TQtMailbox&) = delete;

    TMailHandle Register(IMailReceiver* receiver) override { return m_queue.Register(receiver); }
    void Unregister(TMailHandle handle) override { m_queue.Unregister(handle); }
    bool Post(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_queue.Post(handle, message, wParam, lParam);
    }
    intptr_t Send(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_queue.Send(handle, message, wParam, lParam);
    }
    void PostTask(std::function<void()> task) override { m_queue.PostTask(std::move(task)); }
    // The mailbox's pending items, then every pending event of the application once.
    void ProcessPending() override;
    bool IsGuiThread() const override { return m_queue.IsGuiThread(); }

    void SetExceptionHandler(TMailExceptionHandler handler) { m_queue.SetExceptionHandler(std::move(handler)); }

private:
    class TDispatcher;

    std::unique_ptr<TDispatcher> m_dispatcher;
    TMailQueue m_queue;
};

} // namespace tradeshell
