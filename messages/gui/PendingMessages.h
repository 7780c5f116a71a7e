// Letting pending messages run while the GUI thread is busy: the mailbox's queue first, then the
// application's events.
#pragma once

namespace tradeshell {

// GUI thread. Runs what the process-wide mailbox holds (when one is installed) and every pending
// event of the application, once.
void ProcessPendingMessages();

} // namespace tradeshell
