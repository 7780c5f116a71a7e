#include "PendingMessages.h"

#include "messages/Mailbox.h"

#include <QCoreApplication>

namespace tradeshell {

void ProcessPendingMessages()
{
    if (TMailbox* mailbox = Mailbox()) mailbox->ProcessPending();
    // The Qt mailbox has run the events already; a plain one has not.
    QCoreApplication::processEvents();
}

} // namespace tradeshell
