// Starting a new copy of the program and ending this one: re-login, a change of skin, an expired
// login and the order-mode switch all end the run this way.
//
// The program file is the one this process was started from, resolved at start: after an update
// has replaced the file, /proc/self/exe would name the old, deleted one. It is the name the program
// was started by, never the target of a link: an installed program runs through a link in each
// user's own program folder, and that folder, not the installation, is the program folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell {

class TSysLog;

// Sets the program file from argv[0], made absolute against the current folder without following
// links. A bare name is looked up in PATH as a shell finds it; an empty one, or a bare name PATH does
// not hold, falls back to /proc/self/exe as read when the process started.
// Call it early in main, before anything changes the current folder.
void SetProgramFile(const std::string& argv0);

// The program file: the one set above, or else /proc/self/exe as read when the process started.
std::string ProgramFile();

// Starts programFile with the parameters as a detached process: a session of its own, default
// signal handling, and no descriptor of this process beyond standard input, output and error.
// A handOff descriptor (0 or more, see startup/SecretHandOff.h) is the one exception: the new
// process gets it as descriptor 3, named by TRADESHELL_HANDOFF_FD in its environment.
// Does not wait for it. False when it could not be started; error then holds the reason.
bool SpawnDetached(const std::string& programFile, const std::vector<std::string>& parameters,
                   std::string* error = nullptr, int handOff = -1);

// Starts the program file again with the parameters, writes the log's pending entries to disk and
// ends the process at once with exit code 0 (no destructors, no atexit handlers, nothing saved).
// A failed start is logged and the process still ends. log may be null.
void RestartProgram(const std::vector<std::string>& parameters, TSysLog* log);
// The same, handing secret to the new copy over a pipe only it inherits (startup/SecretHandOff.h).
// A secret that cannot be handed over is logged; the new copy then starts without it.
void RestartProgramHandingOff(const std::vector<std::string>& parameters, std::string_view secret, TSysLog* log);

// How RestartProgram ends the process; LeaveProcess (startup/WayOut.h) by default. Tests install a
// function that records the code and returns, so that RestartProgram returns too. An empty function
// restores LeaveProcess. Returns the previous one.
using TProcessExit = std::function<void(int exitCode)>;
TProcessExit SetProcessExit(TProcessExit exitFunction);

} // namespace tradeshell
