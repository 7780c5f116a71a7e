// The local command channel's frames fed to a real endpoint over a real Unix-domain socket in a
// temporary runtime folder, in the chunks the input chooses. Frames whose sender handle is the
// endpoint's own pass the sender check, so their texts reach the handler, which reads them as the
// main window does. Whatever arrives, the endpoint answers, drops or closes; it never crashes,
// hangs or holds more than one message per connection.
#include "Chunks.h"
#include "CommandTexts.h"

#include "remote/commands/CommandEndpoint.h"
#include "remote/commands/CommandFrame.h"
#include "support/TempDir.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tradeshell;

namespace {

constexpr intptr_t kHandle = 4242;

struct TFixture {
    test::TTempDir folder;
    TCommandEndpoint endpoint{[](intptr_t, std::string_view text) { fuzz::ReadCommandText(text); }};
};

TFixture* g_fixture = nullptr;

int ConnectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect to the endpoint");
        std::abort();
    }
    return fd;
}

// Serves what is pending; with waitMs, first waits that long for the endpoint to have work.
void Serve(int waitMs = 0)
{
    pollfd ready{g_fixture->endpoint.Descriptor(), POLLIN, 0};
    if (::poll(&ready, 1, waitMs) > 0) g_fixture->endpoint.ServeReady();
}

// Reads the answers that came; false once the endpoint closed the connection.
bool DrainAnswers(int fd)
{
    char answers[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, answers, sizeof answers, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fixture = new TFixture;
    std::string error;
    if (!g_fixture->endpoint.Open(g_fixture->folder.Dir(), "fuzz", kHandle, error)) {
        std::fprintf(stderr, "cannot open the endpoint: %s\n", error.c_str());
        std::abort();
    }
    std::atexit([] { delete g_fixture; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::TChunkedInput input = fuzz::SplitIntoChunks(data, size);
    const int fd = ConnectTo(g_fixture->endpoint.Path());
    Serve(1000); // accept
    bool open = true;
    for (std::string_view chunk : input.chunks) {
        while (open && !chunk.empty()) {
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) chunk.remove_prefix(size_t(n));
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) open = false;
            Serve();
            open = open && DrainAnswers(fd);
        }
    }
    // The end of the stream: the endpoint sees it and drops the connection.
    ::shutdown(fd, SHUT_WR);
    for (int i = 0; open && i < 1000; ++i) {
        Serve(5);
        open = DrainAnswers(fd);
    }
    ::close(fd);
    if (open) {
        std::fprintf(stderr, "the endpoint kept a connection whose peer had ended\n");
        std::abort();
    }
    return 0;
}
