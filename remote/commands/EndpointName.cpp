/*
 * Builds endpoint file names and paths from a display and a handle, and takes such names apart
 * again. Both directions rely on the same character reduction, which leaves no dash in the
 * display. The parser accepts only what the builder could have produced.
 */
#include "EndpointName.h"

#include "LocalSocket.h"

#include <charconv>

namespace tradeshell {

std::string SafeDisplayName(std::string_view display)
{
    std::string safe(display);
    for (char& c : safe) {
        // Explicit ASCII ranges keep the result independent of the locale. Distinct displays can
        // reduce to the same text: ":0" and "_0" both give "_0".
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_';
        if (!kept) c = '_';
    }
    return safe;
}

std::string EndpointFileName(std::string_view display, intptr_t handle)
{
    return std::string(kEndpointPrefix) + SafeDisplayName(display) + "-" + std::to_string(handle);
}

std::string EndpointPath(std::string_view folder, std::string_view display, intptr_t handle, std::string& error)
{
    if (handle <= 0) {
        error = "命令通道的窗口句柄" + std::to_string(handle) + "无效";
        return {};
    }
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += EndpointFileName(display, handle);
    if (path.size() > MaxLocalSocketPath()) {
        error = "命令通道的路径[" + path + "]长度超过" + std::to_string(MaxLocalSocketPath()) + "字节,不能使用";
        return {};
    }
    return path;
}

std::optional<TEndpointName> ParseEndpointFileName(std::string_view name)
{
    if (!name.starts_with(kEndpointPrefix)) return std::nullopt;
    name.remove_prefix(kEndpointPrefix.size());
    const size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    TEndpointName parsed {std::string(name.substr(0, dash)), 0};
    const std::string_view digits = name.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed.handle);
    // The parts must turn back into the same text. "cmd-_0-42" gives "_0" and 42, while
    // "cmd-_0-042" fails because 42 prints without the zero, and "cmd-:0-42" fails because ":"
    // would have been reduced.
    if (error != std::errc() || end != digits.data() + digits.size() || parsed.handle <= 0 ||
        SafeDisplayName(parsed.display) != parsed.display || std::to_string(parsed.handle) != digits)
        return std::nullopt;
    return parsed;
}

} // namespace tradeshell
