/*
 * Connects to an X server, makes one window and holds the connection as long as the object lives;
 * closing it also removes the window. Create waits for the server's verdict, so an object exists
 * only for a window the server accepted. Later events are read and thrown away, which keeps the
 * descriptor quiet and shows when the connection is lost.
 */
#include "XcbWindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace tradeshell {

namespace {

constexpr uint16_t kHostWidth = 1024;
constexpr uint16_t kHostHeight = 768;
constexpr std::string_view kHostTitle = "tradeshell-send --host";

void SetTitle(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(kHostTitle.size()), kHostTitle.data());
}

} // namespace

std::unique_ptr<TXcbWindow> TXcbWindow::Create(const std::string& display, TKind kind, std::string& error)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns an object even on failure, and that too has to be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "no X server answers on display \"" + display + "\"";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen named by the display: ":0.1" gives number 1 and one step. If there are
    // too few screens, rem reaches 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        error = "display \"" + display + "\" has no screen " + std::to_string(screenNumber);
        return nullptr;
    }
    const xcb_screen_t* screen = screens.data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_void_cookie_t created;
    if (kind == TKind::Host) {
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        created = xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kHostWidth,
                                            kHostHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    } else {
        // X demands depth 0 and no border for an input-only window, and refuses a width or height
        // of 0, hence 1 by 1.
        created = xcb_create_window_checked(connection, 0, window, screen->root, 0, 0, 1, 1, 0,
                                            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // Waits for the server's reply, so the window exists there before its id is given to others.
    // The error object belongs to the caller.
    if (xcb_generic_error_t* failure = xcb_request_check(connection, created)) {
        error = "the X server refused the window (X error " + std::to_string(failure->error_code) + ")";
        std::free(failure);
        xcb_disconnect(connection);
        return nullptr;
    }
    if (kind == TKind::Host) {
        SetTitle(connection, window);
        xcb_map_window(connection, window);
    }
    // Title and map requests are only buffered until now; without the flush the window might not
    // appear.
    xcb_flush(connection);
    return std::unique_ptr<TXcbWindow>(new TXcbWindow(connection, window));
}

TXcbWindow::~TXcbWindow() { xcb_disconnect(m_connection); }

int TXcbWindow::Descriptor() const { return xcb_get_file_descriptor(m_connection); }

// A null event means either that none is left or that the connection broke, so the error state is
// asked for after the loop.
bool TXcbWindow::DrainEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) std::free(event);
    return xcb_connection_has_error(m_connection) == 0;
}

} // namespace tradeshell
