/*
 * Carries out one run in the chosen mode. Run makes the signals readable first, finds the runtime
 * folder and passes it to the mode's method. The sending path opens its endpoint, announces itself
 * if asked, sends the text and may then wait in Stay; the host path makes its window, opens the
 * endpoint under the window's id, and only then starts the program and loops until it ends. Texts
 * that come in reach Print through the endpoint's callback, and failures are reported on m_err.
 */
#include "SendSession.h"

#include "ReceivedLine.h"

#include "remote/commands/EndpointList.h"
#include "remote/commands/SendCopyData.h"
#include "startup/RuntimeFolder.h"
#include "text/Encoding.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tradeshell {

namespace {

using TClock = std::chrono::steady_clock;

// How long the host's program has to end after the host passed it a signal.
constexpr auto kChildGrace = std::chrono::seconds(5);

// The usage text in SendOptions.cpp spells this name out too, so a change has to be made in both
// places.
constexpr const char* kHostWindowVariable = "TRADESHELL_HOST_WINDOW";

// Only digits are inserted, so nothing needs XML escaping, and pure ASCII has the same bytes in
// GBK, so the result can go to Send without conversion.
std::string PeerAnnouncement(intptr_t ownHandle)
{
    return "<Trader><Order action=\"MainWndHandle\" mainHandle=\"" + std::to_string(ownHandle) + "\"/></Trader>";
}

// -1 lets poll wait without limit. Rounding up matters: with 0.4 ms left it gives 1, where
// rounding down would give 0 and make the loop spin until the deadline. A deadline already past
// gives 0.
int PollTimeout(const std::optional<TClock::time_point>& until)
{
    if (!until) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - TClock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

// Both callbacks hold this, and m_options is a reference: the session must stay at its address,
// and the options must outlive it.
TSendSession::TSendSession(const TSendOptions& options, FILE* out, FILE* err)
    : m_options(options), m_out(out), m_err(err),
      m_endpoint([this](intptr_t sender, std::string_view text) { Received(sender, text); },
                 [this](const std::string& message) { std::fprintf(m_err, "tradeshell-send: %s\n", message.c_str()); })
{
}

int TSendSession::Run()
{
    std::string error;
    // Comes before any child is started, so that the SIGCHLD of a program that ends at once waits
    // in the descriptor and wakes the loop in Host.
    if (!m_signals.Open(error)) return Fail(error);
    const TRuntimeFolder folder = FindRuntimeFolder();
    if (folder.path.empty()) return Fail(folder.error);
    switch (m_options.Mode) {
    case TSendOptions::TMode::List: return List(folder.path);
    case TSendOptions::TMode::Host: return Host(folder.path);
    case TSendOptions::TMode::Send: break;
    }
    return SendAndStay(folder.path);
}

int TSendSession::List(const std::string& folder)
{
    const std::vector<TEndpointInfo> endpoints = ListEndpoints(folder);
    std::fprintf(m_out, "%-12s %-20s %s\n", "handle", "display", "pid");
    for (const TEndpointInfo& endpoint : endpoints)
        std::fprintf(m_out, "%-12ld %-20s %s\n", long(endpoint.handle),
                     endpoint.display.empty() ? "-" : endpoint.display.c_str(),
                     endpoint.pid > 0 ? std::to_string(endpoint.pid).c_str() : "?");
    std::fflush(m_out);
    // An empty list is still a success. The note goes to m_err, so that m_out holds nothing but
    // the table.
    if (endpoints.empty()) std::fprintf(m_err, "tradeshell-send: no endpoint is open in %s\n", folder.c_str());
    return kSendAnswered;
}

int TSendSession::SendAndStay(const std::string& folder)
{
    const std::string display = Display();
    std::string ignored; // no X server: the handle is a number instead
    if (!display.empty()) m_window = TXcbWindow::Create(display, TXcbWindow::TKind::Hidden, ignored);
    // Process 4321 without a window gets 1073741824 + 4321 = 1073746145. A window is kept in
    // m_window, because its id is taken only as long as its connection is open.
    const intptr_t handle = m_window ? intptr_t(m_window->Id()) : kWindowlessHandleBase + ::getpid();
    if (!OpenEndpoint(folder, handle)) return kSendFailed;
    Print("handle " + std::to_string(handle));

    const std::string target = std::to_string(m_options.Target);
    // A failed announcement ends the run before TEXT is sent.
    if (m_options.Peer && !Send(PeerAnnouncement(handle), "announced to " + target, "cannot announce to " + target))
        return kSendFailed;
    if (m_options.Text && !Send(Utf8ToGb18030(*m_options.Text), "sent to " + target, "cannot send to " + target))
        return kSendFailed;
    return m_options.Stay ? Stay() : kSendAnswered;
}

int TSendSession::Stay()
{
    for (;;) {
        pollfd fds[2] = {{m_endpoint.Descriptor(), POLLIN, 0}, {m_signals.Descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return Fail(std::string("poll: ") + std::strerror(errno));
        // The revents fields start at 0 and stay so when a signal interrupts poll, so that round
        // serves nothing.
        if (fds[0].revents) m_endpoint.ServeReady();
        // Empties the descriptor; a SIGCHLD is read and dropped.
        while (const auto signal = m_signals.Take())
            if (*signal == SIGINT || *signal == SIGTERM) return kSendAnswered;
    }
}

int TSendSession::Host(const std::string& folder)
{
    const std::string display = Display();
    std::string error;
    if (display.empty()) return Fail("--host needs an X display: set DISPLAY or give --display");
    m_window = TXcbWindow::Create(display, TXcbWindow::TKind::Host, error);
    if (!m_window) return Fail("--host needs an X display: " + error);
    const std::string window = std::to_string(m_window->Id());
    Print("window " + window);
    // The endpoint is open before the program starts, so the program can address the window id as
    // soon as it reads it.
    if (!OpenEndpoint(folder, intptr_t(m_window->Id()))) return kSendFailed;
    if (!m_options.Program.empty() && !m_child.Start(m_options.Program, kHostWindowVariable, window, error))
        return Fail(error);

    // Once the program is told to end (a signal, the X server gone), it has kChildGrace to do so.
    std::optional<TClock::time_point> killAt;
    // The deadline is set by the first call only: a second Ctrl-C is passed on to the program but
    // does not give it more time.
    auto endChild = [&](int signal) {
        m_child.Signal(signal);
        if (!killAt) killAt = TClock::now() + kChildGrace;
    };
    int xDescriptor = m_window->Descriptor();
    for (;;) {
        pollfd fds[3] = {{m_endpoint.Descriptor(), POLLIN, 0},
                         {m_signals.Descriptor(), POLLIN, 0},
                         {xDescriptor, POLLIN, 0}};
        if (::poll(fds, 3, PollTimeout(killAt)) < 0 && errno != EINTR)
            return Fail(std::string("poll: ") + std::strerror(errno));
        if (fds[0].revents) m_endpoint.ServeReady();
        if (fds[2].revents && !m_window->DrainEvents()) {
            std::fprintf(m_err, "tradeshell-send: the connection to the X server was lost\n");
            // poll skips negative descriptors. The lost connection would otherwise stay readable
            // and wake the loop without pause while the program is ending.
            xDescriptor = -1;
            if (!m_child.Running()) return kSendFailed;
            endChild(SIGTERM);
        }
        while (const auto signal = m_signals.Take()) {
            // SIGCHLD has done its work by waking poll; Reap below picks up the status.
            if (*signal != SIGINT && *signal != SIGTERM) continue;
            if (!m_child.Running()) return kSendAnswered;
            endChild(*signal);
        }
        if (const auto status = m_child.Reap()) return *status;
        if (killAt && TClock::now() >= *killAt) {
            std::fprintf(m_err, "tradeshell-send: %s did not end; killing it\n", m_options.Program[0].c_str());
            m_child.Signal(SIGKILL);
            // Moves the deadline on, so that the kill and its message are not repeated in each
            // round until the program is reaped.
            killAt = TClock::now() + kChildGrace;
        }
    }
}

bool TSendSession::OpenEndpoint(const std::string& folder, intptr_t handle)
{
    std::string error;
    if (m_endpoint.Open(folder, Display(), handle, error)) return true;
    Fail(error);
    return false;
}

// The text must already be in GBK. Success means that an answer came, whatever its value; the
// value is only printed.
bool TSendSession::Send(const std::string& gbkText, const std::string& done, const std::string& failed)
{
    const TCopyDataResult result =
        SendCopyData(m_options.Target, gbkText, m_endpoint, m_options.TimeoutMs.value_or(kSendDeadlineMs));
    if (result.status != TCopyDataStatus::Answered) {
        Fail(failed + ": " + result.error);
        return false;
    }
    Print(done + ": answer " + std::to_string(result.answer));
    return true;
}

void TSendSession::Received(intptr_t sender, std::string_view text)
{
    // The time is that of serving the text here, not of its sending.
    Print(ReceivedLine(std::chrono::system_clock::now(), sender, text));
}

std::string TSendSession::Display() const
{
    // A --display given as an empty string still wins over the environment; the sending modes then
    // use a number as their handle.
    if (m_options.Display) return *m_options.Display;
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

void TSendSession::Print(const std::string& line)
{
    std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out); // whoever reads the lines waits for them one by one
}

// Returns the failure status, so that a mode can report and leave in one statement; OpenEndpoint
// and Send ignore it and return false.
int TSendSession::Fail(const std::string& message)
{
    std::fprintf(m_err, "tradeshell-send: %s\n", message.c_str());
    return kSendFailed;
}

} // namespace tradeshell
