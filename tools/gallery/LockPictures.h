// The gallery's pictures of the lock window (with and without a LockUI.xml) and of the soft
// keyboard with Shift down and with Caps Lock on.
#pragma once

#include "Snapshot.h"

namespace tradeshell::gallery {

// Throws std::runtime_error when a picture cannot be made or written.
void RenderLockWindows(TSnapshot& snapshot);

} // namespace tradeshell::gallery
