// The proxy answers a link reads while it opens a connection through a proxy: SOCKS 4 and 4A
// replies, SOCKS 5 method choices, authentication status and replies, and the HTTP CONNECT
// answer's header. The real client (TProxyTCPClient) connects to a loopback server that sends the
// input's bytes and then ends the stream. The first byte chooses the proxy and the target; the
// rest is the answer. A negotiation either fails with an ESocketError or succeeds, and then the
// connection yields exactly the bytes that follow the answer: nothing of the tunnel is consumed.
#include "LoopbackListener.h"

#include "net/ProxyClient.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

using namespace tradeshell;

namespace {

fuzz::TLoopbackListener* g_listener = nullptr;

struct TWay {
    int32_t type;
    bool authenticate;
};
constexpr TWay kWays[] = {{kSocks4, false}, {kSocks4, true},  {kSocks4A, false}, {kSocks5, false},
                          {kSocks5, true},  {kHttpTunnel, false}};
// Numeric targets only where the way would otherwise resolve the name itself (SOCKS 4).
constexpr const char* kTargets[] = {"127.0.0.1", "trade.example", "::1"};

// Where the negotiation's answer ends in the bytes, or npos when they end first.
size_t AnswerLength(int32_t type, bool authenticate, std::string_view answer)
{
    const size_t npos = std::string_view::npos;
    if (type == kSocks4 || type == kSocks4A) return answer.size() >= 8 ? 8 : npos;
    if (type == kSocks5) {
        size_t at = 2;
        if (answer.size() < at) return npos;
        if (uint8_t(answer[1]) == 2 && authenticate) at += 2;
        if (answer.size() < at + 4) return npos;
        switch (uint8_t(answer[at + 3])) {
        case 1: at += 4 + 6; break;
        case 4: at += 4 + 18; break;
        case 3:
            if (answer.size() < at + 5) return npos;
            at += 4 + 1 + uint8_t(answer[at + 4]) + 2;
            break;
        default: return npos;
        }
        return answer.size() >= at ? at : npos;
    }
    // HTTP: the header ends with an empty line, a line end being LF or CR LF.
    for (size_t i = 0; i < answer.size(); ++i) {
        if (answer[i] != '\n') continue;
        if (i + 1 < answer.size() && answer[i + 1] == '\n') return i + 2;
        if (i + 2 < answer.size() && answer[i + 1] == '\r' && answer[i + 2] == '\n') return i + 3;
    }
    return npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_listener = new fuzz::TLoopbackListener;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const TWay way = kWays[(data[0] & 0x0F) % std::size(kWays)];
    const char* target = way.type == kSocks4 ? kTargets[0] : kTargets[(data[0] >> 4) % std::size(kTargets)];
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

    std::thread server([answer] {
        const int fd = g_listener->Accept();
        if (fd < 0) return;
        fuzz::SendAll(fd, answer.data(), answer.size());
        ::shutdown(fd, SHUT_WR);
        fuzz::DrainUntilClosed(fd);
        ::close(fd);
    });

    TSocksParam settings;
    settings.UseSocks = true;
    settings.SocksType = way.type;
    settings.SocksHost = "127.0.0.1";
    settings.SocksPort = g_listener->Port();
    settings.SocksAuth = way.authenticate;
    settings.SocksUsername = "trader";
    settings.SocksPassword = "secret";
    std::string rest;
    bool connected = false;
    {
        TProxyTCPClient client(settings);
        try {
            client.Connect(target, 7001, 5000);
            connected = true;
            char buffer[4096];
            for (;;) rest.append(buffer, client.ReadSome(buffer, sizeof buffer));
        } catch (const ESocketError& e) {
            // A refusal, a broken answer or, after a success, the end of the stream.
            if (connected && e.Kind() != TSocketErrorKind::ClosedByPeer) __builtin_trap();
        }
        client.Close();
    }
    server.join();
    if (connected) {
        const size_t used = AnswerLength(way.type, way.authenticate, answer);
        if (used == std::string_view::npos || answer.substr(used) != rest) __builtin_trap();
    }
    return 0;
}
