// The gallery's pictures of the main window: each frame mode, and its status bar with an error
// line, progress, the link lamps and the message indicator.
#pragma once

#include "Snapshot.h"

namespace tradeshell::gallery {

// Throws std::runtime_error when a picture cannot be made or written.
void RenderMainWindows(TSnapshot& snapshot);

} // namespace tradeshell::gallery
