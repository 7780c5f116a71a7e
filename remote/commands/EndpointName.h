// Where a main window's endpoint lives: one socket per window in the per-user runtime folder,
// "cmd-<display>-<handle>", named by the X display as well as the published handle because window
// ids repeat across displays. The display is reduced to letters, digits, "." and "_" (":0" becomes
// "_0"), so a name is always one file name and splits at its last "-".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell {

inline constexpr std::string_view kEndpointPrefix = "cmd-";

std::string SafeDisplayName(std::string_view display);
std::string EndpointFileName(std::string_view display, intptr_t handle);

// folder (with or without its trailing "/") plus the file name; empty, with error set, when the
// path is longer than a socket address holds or the handle is not above 0.
std::string EndpointPath(std::string_view folder, std::string_view display, intptr_t handle, std::string& error);

struct TEndpointName {
    std::string display; // as reduced in the name
    intptr_t handle = 0;
};
// The display and handle of a file name EndpointFileName made; empty for any other name.
std::optional<TEndpointName> ParseEndpointFileName(std::string_view name);

} // namespace tradeshell
