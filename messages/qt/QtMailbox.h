// TQtMailbox: the mailbox on QtCore's event loop, the one the GUI installs. The GUI thread is the
// thread of the QCoreApplication. Queued items wait in the mailbox's own queue; a dispatcher object
// on the GUI thread receives one event each time that queue turns non-empty and runs the batch, so
// a Post costs a lock and a slot in a vector, and a burst of posts one event. A Send from another
// thread blocks until the dispatcher has run it.
#pragma once

#include "messages/Mailbox.h"

#include <memory>

namespace tradeshell {

class TQtMailbox final : public TQueuedMailbox {
public:
    // On the application's thread, once the QCoreApplication exists (std::logic_error otherwise).
    TQtMailbox();
    // GUI thread. A Send still waiting returns 0; what is still queued is dropped.
    ~TQtMailbox() override;
    TQtMailbox(const TQtMailbox&) = delete;
    TQtMailbox& operator=(const TQtMailbox&) = delete;

    // The mailbox's pending items, then every pending event of the application once.
    void ProcessPending() override;

private:
    class TDispatcher;

    std::unique_ptr<TDispatcher> m_dispatcher;
};

} // namespace tradeshell
