// One run of tradeshell-send: opens the program's own endpoint, sends to a shell's endpoint,
// prints what comes in, plays a host program or lists the endpoints, as the options say. Single
// threaded: the endpoint, the X connection, the signals and the child are served from one poll loop.
#pragma once

#include "ChildProgram.h"
#include "SendOptions.h"
#include "SignalWaiter.h"
#include "XcbWindow.h"

#include "remote/commands/CommandEndpoint.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tradeshell {

// Without an X server the own handle is this plus the process id: X resource ids use 29 bits, so
// no window id is ever as large, and process ids are unique among running processes.
inline constexpr intptr_t kWindowlessHandleBase = intptr_t(1) << 30;

class TSendSession {
public:
    TSendSession(const TSendOptions& options, FILE* out, FILE* err);
    // The exit status.
    int Run();

private:
    int List(const std::string& folder);
    int SendAndStay(const std::string& folder);
    int Host(const std::string& folder);
    int Stay();

    bool OpenEndpoint(const std::string& folder, intptr_t handle);
    bool Send(const std::string& gbkText, const std::string& done, const std::string& failed);
    void Received(intptr_t sender, std::string_view text);
    std::string Display() const;

    void Print(const std::string& line);
    int Fail(const std::string& message);

    const TSendOptions& m_options;
    FILE* m_out;
    FILE* m_err;
    TSignalWaiter m_signals;
    std::unique_ptr<TXcbWindow> m_window;
    TChildProgram m_child;
    TCommandEndpoint m_endpoint;
};

} // namespace tradeshell
