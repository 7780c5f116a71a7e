#include "HostWindow.h"

#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace tradeshell {

namespace {

struct TConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The parent and the root of window; false when it is no window.
bool ParentOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t& parent, xcb_window_t& root)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return false;
    parent = tree->parent;
    root = tree->root;
    std::free(tree);
    return true;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    return result;
}

bool HasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return has;
}

// Up the tree from window (whose parent and root are known) until the parent is the root; a window
// that goes meanwhile ends the walk. Under a reparenting window manager the window right below the
// root is the manager's frame: the program's own top-level window is the highest one with WM_STATE
// (ICCCM), taken when there is one.
xcb_window_t TopLevelOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t parent, xcb_window_t root)
{
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    xcb_window_t topMost = window, client = HasProperty(connection, window, wmState) ? window : 0;
    for (int depth = 0; parent != root && parent != 0 && depth < 64; ++depth) {
        topMost = parent;
        if (HasProperty(connection, topMost, wmState)) client = topMost;
        xcb_window_t ignoredRoot = 0;
        if (!ParentOf(connection, topMost, parent, ignoredRoot)) break;
    }
    return client != 0 ? client : topMost;
}

} // namespace

THostWindow FindHostWindow(const char* value)
{
    THostWindow host;
    if (!value || !*value) return host;
    const std::string_view text(value);
    uint32_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id == 0) {
        host.problem = "宿主窗口[" + std::string(text) + "]不是窗口号,程序不以嵌入方式运行";
        return host;
    }
    std::unique_ptr<xcb_connection_t, TConnectionCloser> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        host.problem = "宿主窗口[" + std::string(text) + "]无法确认:连不上显示器,程序不以嵌入方式运行";
        return host;
    }
    xcb_window_t parent = 0, root = 0, current = id;
    if (!ParentOf(connection.get(), current, parent, root)) {
        host.problem = "宿主窗口[" + std::string(text) + "]不是本显示器的窗口,程序不以嵌入方式运行";
        return host;
    }
    if (current == root) {
        host.problem = "宿主窗口[" + std::string(text) + "]是根窗口,程序不以嵌入方式运行";
        return host;
    }
    current = TopLevelOf(connection.get(), current, parent, root);
    host.window = intptr_t(id);
    host.topMost = intptr_t(current);
    return host;
}

} // namespace tradeshell
