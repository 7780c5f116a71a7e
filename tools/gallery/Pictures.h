// The standard pictures of the gallery: every window of the shell and every control of the kit in
// the states people look for, one PNG file each.
#pragma once

#include "Snapshot.h"

namespace tradeshell::gallery {

// Throws std::runtime_error when a picture cannot be made or written.
void RenderStandardPictures(TSnapshot& snapshot);

} // namespace tradeshell::gallery
