// The host window of embedded mode as the start-up finds it: the host program starts tradeshell
// with its window's published handle (the decimal X11 window id) in TRADESHELL_HOST_WINDOW, which
// a restart inherits with the rest of the environment. The X server's window tree, asked on a
// connection of its own to $DISPLAY, says whether that is a window and which top-level window
// holds it.
#pragma once

#include <cstdint>
#include <string>

namespace tradeshell {

inline constexpr char kHostWindowVariable[] = "TRADESHELL_HOST_WINDOW";

struct THostWindow {
    // 0 when the variable is unset or empty, or when its value is no window of this display.
    intptr_t window = 0;
    // The top-most ancestor below the root window (the window itself when it is top-level); under a
    // reparenting window manager, the program's own top-level window (the highest with WM_STATE)
    // rather than the manager's frame around it.
    intptr_t topMost = 0;
    // Why a value that was set is not taken, for the log; empty otherwise.
    std::string problem;
};

// The host window named by value (the variable's text; null when unset).
THostWindow FindHostWindow(const char* value);

} // namespace tradeshell
