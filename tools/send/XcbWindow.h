// One X11 window of the program's own, made with plain libxcb: its id is the handle the program
// names on the command channel, and with --host it is the window a shell embeds itself in. libxcb
// rather than Qt's xcb platform: one small library and a few requests, no platform plug-in, fonts or
// event loop to start, and the program stays free of Qt like the channel it speaks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace tradeshell {

class TXcbWindow {
public:
    enum class TKind {
        Hidden, // an unmapped input-only window: a handle that no other window on the display has
        Host,   // a mapped window with a title, for a shell to embed in
    };

    // nullptr, with error set, when no X server answers on display or the window cannot be made.
    static std::unique_ptr<TXcbWindow> Create(const std::string& display, TKind kind, std::string& error);
    ~TXcbWindow();
    TXcbWindow(const TXcbWindow&) = delete;
    TXcbWindow& operator=(const TXcbWindow&) = delete;

    uint32_t Id() const { return m_window; }
    // Readable when the X server has sent something.
    int Descriptor() const;
    // Takes every pending event; false once the connection to the X server is lost.
    bool DrainEvents();

private:
    TXcbWindow(xcb_connection_t* connection, uint32_t window) : m_connection(connection), m_window(window) {}

    xcb_connection_t* m_connection;
    uint32_t m_window;
};

} // namespace tradeshell
