// The few Unix-domain socket steps the command channel is made of: every socket non-blocking and
// close-on-exec, connects that never wait, and the kernel's word on who is at the other end.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace tradeshell {

// Owns one descriptor and closes it.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : m_fd(fd) {}
    TFd(TFd&& other) noexcept : m_fd(other.Release()) {}
    TFd& operator=(TFd&& other) noexcept;
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// The longest socket path the kernel takes (sockaddr_un's sun_path without its NUL).
size_t MaxLocalSocketPath();

// The address of a socket path; false when the path is too long for it.
bool MakeLocalAddress(const std::string& path, sockaddr_un& address);

// A non-blocking, close-on-exec stream socket; invalid (errno set) when none can be made.
TFd NewLocalSocket();

// Connects without waiting. 0 when connected; otherwise the errno: ECONNREFUSED for a socket no
// one listens on, ENOENT for no socket, EAGAIN when the listener's queue is full.
int ConnectLocal(int fd, const std::string& path);

struct TPeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
// SO_PEERCRED: the process at the other end of a connection as it was when the connection was
// made (for a connection to a listening socket, the process that listens).
std::optional<TPeerCredentials> PeerCredentials(int fd);

// Sends without waiting and without SIGPIPE; the count sent, or -1 with errno.
long SendSome(int fd, const char* data, size_t size);

} // namespace tradeshell
