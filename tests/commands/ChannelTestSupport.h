// Endpoints and raw peers for the command channel's tests: an endpoint served on a thread of its
// own, blocking raw clients that write whatever bytes a test wants, and the runtime folder in a
// temporary folder.
#pragma once

#include "remote/commands/CommandEndpoint.h"
#include "remote/commands/CommandFrame.h"
#include "remote/commands/LocalSocket.h"
#include "support/TempDir.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tradeshell::test {

inline constexpr const char* kDisplay = ":7";

inline sockaddr_un LocalAddress(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A blocking socket bound at path, listening when backlog > 0. Closing one that does not listen
// leaves a dead name behind, as a process that died does.
inline TFd BindLocal(const std::string& path, int backlog = 0)
{
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = LocalAddress(path);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (backlog > 0 && ::listen(fd.Get(), backlog) != 0))
        throw std::runtime_error("cannot bind " + path);
    return fd;
}

struct TReceivedCommand {
    intptr_t sender;
    std::string text;
    bool operator==(const TReceivedCommand&) const = default;
};

// What an endpoint's handler and diagnostic callback saw; shared with the serving thread.
class TChannelRecord {
public:
    void AddCommand(intptr_t sender, std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back({sender, std::string(text)});
    }
    void AddDiagnostic(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        m_diagnostics.push_back(line);
    }
    std::vector<TReceivedCommand> Commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    std::vector<std::string> Diagnostics() const
    {
        std::lock_guard lock(m_mutex);
        return m_diagnostics;
    }
    size_t DiagnosticsWith(std::string_view part) const
    {
        size_t count = 0;
        for (const std::string& line : Diagnostics()) count += line.find(part) != std::string::npos;
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<TReceivedCommand> m_commands;
    std::vector<std::string> m_diagnostics;
};

// An endpoint opened, served and closed on a thread of its own. The extra handler runs after the
// command was recorded, on that thread, with the endpoint (to send from it).
class TServedEndpoint {
public:
    using TExtraHandler = std::function<void(TCommandEndpoint&, intptr_t, std::string_view)>;

    TServedEndpoint(const std::string& folder, intptr_t handle, TChannelLimits limits = {}, TExtraHandler extra = {})
        : m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        std::promise<std::string> opened;
        std::future<std::string> result = opened.get_future();
        m_thread = std::thread([this, folder, handle, limits, extra, &opened] {
            TCommandEndpoint endpoint(
                [this, &endpoint, extra](intptr_t sender, std::string_view text) {
                    record.AddCommand(sender, text);
                    if (extra) extra(endpoint, sender, text);
                },
                [this](const std::string& line) { record.AddDiagnostic(line); }, limits);
            std::string error;
            if (!endpoint.Open(folder, kDisplay, handle, error)) {
                opened.set_value(error.empty() ? "?" : error);
                return;
            }
            m_path = endpoint.Path();
            opened.set_value({});
            for (;;) {
                pollfd fds[2] = {{endpoint.Descriptor(), POLLIN, 0}, {m_stop, POLLIN, 0}};
                ::poll(fds, 2, -1);
                if (fds[1].revents) break;
                endpoint.ServeReady();
            }
        });
        const std::string error = result.get();
        if (!error.empty()) {
            m_thread.join();
            ::close(m_stop);
            throw std::runtime_error(error);
        }
    }
    ~TServedEndpoint()
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_stop);
    }
    const std::string& Path() const { return m_path; }

    TChannelRecord record;

private:
    int m_stop;
    std::string m_path;
    std::thread m_thread;
};

// A blocking client connection whose reads give up after two seconds.
class TRawPeer {
public:
    explicit TRawPeer(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = LocalAddress(path);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to " + path);
        timeval timeout {2, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~TRawPeer() { ::close(m_fd); }
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;

    void Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return; // the endpoint closed: what it read is what the test checks
            bytes.remove_prefix(size_t(n));
        }
    }
    // The next answer; empty when the connection closed or nothing came within the read time-out.
    std::optional<int64_t> ReadAnswer()
    {
        char bytes[kCommandAnswerSize];
        size_t got = 0;
        while (got < sizeof bytes) {
            const ssize_t n = ::recv(m_fd, bytes + got, sizeof bytes - got, 0);
            if (n <= 0) return std::nullopt;
            got += size_t(n);
        }
        return DecodeCommandAnswer(bytes);
    }
    // True when the endpoint closed the connection (within the read time-out).
    bool Closed()
    {
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// A message with any tag and length field, the bytes as given.
inline std::string RawMessage(uint32_t tag, uint32_t length, std::string_view bytes, intptr_t sender)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out += char((tag >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) out += char((length >> (8 * i)) & 0xFF);
    out.append(bytes);
    for (int i = 0; i < 8; ++i) out += char((uint64_t(sender) >> (8 * i)) & 0xFF);
    return out;
}

// Serves the endpoints on this thread until done() holds; false when it did not within timeoutMs.
inline bool ServeUntil(std::vector<TCommandEndpoint*> endpoints, const std::function<bool()>& done,
                       int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::vector<pollfd> fds;
        for (TCommandEndpoint* endpoint : endpoints) fds.push_back({endpoint->Descriptor(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 20);
        for (TCommandEndpoint* endpoint : endpoints) endpoint->ServeReady();
    }
    return true;
}

// The number of descriptors this process holds open.
inline size_t OpenDescriptorCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

} // namespace tradeshell::test
