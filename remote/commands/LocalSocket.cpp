/*
 * Wraps the socket calls so that descriptors have one owner and interrupted connects and sends are
 * retried. Failures reach the caller as an errno value, an empty result or an unset errno-style
 * return, never as an exception raised here on purpose.
 */
#include "LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tradeshell {

TFd& TFd::operator=(TFd&& other) noexcept
{
    // Release empties other before Reset closes the descriptor held here, so no descriptor has two
    // owners.
    if (this != &other) Reset(other.Release());
    return *this;
}

int TFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void TFd::Reset(int fd)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

size_t MaxLocalSocketPath() { return sizeof(sockaddr_un::sun_path) - 1; }

bool MakeLocalAddress(const std::string& path, sockaddr_un& address)
{
    if (path.size() > MaxLocalSocketPath()) return false;
    // Zeroing supplies the NUL after the path, which the memcpy below does not copy.
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

TFd NewLocalSocket() { return TFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

int ConnectLocal(int fd, const std::string& path)
{
    sockaddr_un address;
    if (!MakeLocalAddress(path, address)) return ENAMETOOLONG;
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

std::optional<TPeerCredentials> PeerCredentials(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0)
        return std::nullopt;
    return TPeerCredentials {credentials.pid, credentials.uid};
}

long SendSome(int fd, const char* data, size_t size)
{
    ssize_t sent;
    // The count may be less than size; the caller must send the rest.
    do sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return long(sent);
}

} // namespace tradeshell
