/*
 * Opens loopback listeners, writes whole buffers and ends connections, reporting failure through
 * return values. WriteAll sleeps in poll on the socket and the given latches, so SignalLatch on
 * another thread can end its wait. No function here reads a latch's counter, so a signal lasts
 * until the descriptor is closed.
 */
#include "SimSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tradeshell::sim {

// boundPort is written only on success, and the caller owns the returned descriptor.
int ListenOnLoopback(uint16_t port, uint16_t& boundPort, std::string& error)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Lets a port be bound again while its old connections are still in TIME_WAIT, as after an
    // outage.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Read errno before close, which may change it.
        error = std::strerror(errno);
        close(fd);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return fd;
}

int MakeLatch() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void SignalLatch(int latch)
{
    uint64_t one = 1;
    // A full counter is still readable, which is all a latch needs.
    [[maybe_unused]] ssize_t n = write(latch, &one, sizeof one);
}

bool IsSignalled(int latch)
{
    pollfd p{latch, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Latches are looked at only when the socket has no room, and at most three are watched. When this
// returns false, part of the data may already be sent, so the stream can stop inside a frame.
bool WriteAll(int fd, const char* data, size_t size, std::initializer_list<int> latches)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would kill the process. If 60000 of 100000 bytes are taken, the loop goes on with the
        // other 40000.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd waits[4];
        nfds_t count = 0;
        waits[count++] = {fd, POLLOUT, 0};
        for (int latch : latches)
            if (count < 4) waits[count++] = {latch, POLLIN, 0};
        if (poll(waits, count, -1) < 0 && errno != EINTR) return false;
        for (nfds_t i = 1; i < count; ++i)
            if (waits[i].revents) return false;
        if (waits[0].revents & (POLLERR | POLLNVAL)) return false;
    }
    return true;
}

void CloseWithReset(int fd)
{
    // The first value turns lingering on, the second sets its time to zero.
    linger noLinger{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    close(fd);
}

std::string PeerName(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace tradeshell::sim
