// Fixed texts that more than one window of the shell shows.
#pragma once

namespace tradeshell {

// Asked before the program ends: by the main window when it closes, by the lock screen's exit.
inline constexpr const char* kExitQuestion = "确认<RED>退出系统</C>吗?";

} // namespace tradeshell
