// The window that shows one news item: caption, time and text. One at a time: opening another item
// shows it in the same window.
#pragma once

#include "NewsBoard.h"

namespace demonews {

// GUI thread; does nothing without a QApplication.
void ShowNewsWindow(const TNews& news);

} // namespace demonews
