// Hands the trader's password to the copy of the program that a restart starts, without putting it
// on a command line or in an environment, where any process of the user could read it. The parent
// writes it into a pipe and closes the writing end; only the new copy inherits the reading end, as
// descriptor kHandOffDescriptor, and finds its number in the environment variable
// TRADESHELL_HANDOFF_FD. The new copy reads it once, bounded by kMaxHandOffSize, and closes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell {

class TDataProvider;

inline constexpr int kHandOffDescriptor = 3;
inline constexpr const char* kHandOffVariable = "TRADESHELL_HANDOFF_FD";
// Far below a pipe's buffer, so that the parent writes it whole before the child runs.
inline constexpr size_t kMaxHandOffSize = 1024;

// The reading end of a close-on-exec pipe that holds the secret, the writing end already closed;
// -1 with error set when the secret is longer than kMaxHandOffSize or the pipe failed.
int MakeHandOffPipe(std::string_view secret, std::string* error = nullptr);

// The secret handed to this process, taken once: the descriptor the variable names is read to its
// end and closed, and the variable removed. None when nothing was handed over, when the descriptor
// is no pipe, or when it holds more than kMaxHandOffSize bytes. Call it early in the start-up,
// before other threads run (it changes the environment).
std::optional<std::string> TakeHandedOffSecret();

// The start-up's step: a handed-over password becomes the data store's "Trade.PWD". False when
// none was handed over. The first form takes it now; the second stores one taken earlier (the
// program takes it before any thread runs and stores it once the data store exists).
bool RestoreTraderPassword(TDataProvider& store);
bool RestoreTraderPassword(TDataProvider& store, std::optional<std::string> password);

} // namespace tradeshell
