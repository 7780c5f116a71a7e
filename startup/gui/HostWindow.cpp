#include "HostWindow.h"

#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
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
    // Up the tree until the parent is the root; a window that goes meanwhile ends the walk.
    for (int depth = 0; parent != root && parent != 0 && depth < 64; ++depth) {
        current = parent;
        xcb_window_t ignoredRoot = 0;
        if (!ParentOf(connection.get(), current, parent, ignoredRoot)) break;
    }
    host.window = intptr_t(id);
    host.topMost = intptr_t(current);
    return host;
}

} // namespace tradeshell
