// TProxyTCPClient: the connection a link opens to a server, directly or through a proxy (SOCKS 4,
// 4A, 5, or an HTTP CONNECT tunnel), as Proxy.ini in the program folder says. The proxy's
// negotiation is part of Connect and bounded by the same time-out; once connected the client is a
// plain TSocket.
#pragma once

#include "net/ProxySettings.h"
#include "net/Socket.h"

#include <cstdint>
#include <string>

namespace tradeshell {

enum class TProxyWay : uint8_t { Direct, Socks4, Socks4A, Socks5, HttpTunnel };

class TProxyTCPClient : public TSocket {
public:
    // Reads programDir + "Proxy.ini" into the process-wide record and applies it, both under
    // SocksParamLock(), so that two links creating connections at once never mix their reads.
    explicit TProxyTCPClient(const std::string& programDir);
    // Uses the settings as given, without reading a file.
    explicit TProxyTCPClient(const TSocksParam& settings);

    // Takes over the settings; only while not connected (Socket error otherwise). UseSocks with
    // SocksType 0, 1, 2 gives SOCKS 4, 4A, 5, with 3 the HTTP tunnel, with any other value a direct
    // connection. The user name and password serve SOCKS only: an HTTP proxy never gets them.
    void Apply(const TSocksParam& settings);

    TProxyWay Way() const { return m_way; }
    const std::string& ProxyHost() const { return m_proxyHost; } // trimmed
    int32_t ProxyPort() const { return m_proxyPort; }
    bool Authenticates() const { return m_authenticate; }
    const std::string& Username() const { return m_username; }

protected:
    void OpenConnection(const std::string& host, int32_t port) override;

private:
    TProxyWay m_way = TProxyWay::Direct;
    std::string m_proxyHost;
    int32_t m_proxyPort = 0;
    bool m_authenticate = false;
    std::string m_username;
    std::string m_password; // trimmed; never part of an error text
};

// The HTTP CONNECT tunnel, opened on a socket that is already connected to the proxy.
class THttpProxyIOHandler {
public:
    // Sends "CONNECT host:port HTTP/1.1" with its Host line and reads the answer's header up to the
    // blank line (CR LF or LF line ends), one byte at a time so that nothing of the tunnel's data is
    // consumed. A failed write raises "HTTP proxy send error", a read that does not return one byte
    // "HTTP proxy recv error", an answer whose status is not 2xx a refusal: all ProxyFailed.
    static void OpenTunnel(TSocket& socket, const std::string& host, int32_t port);

    // The request text for host:port (an IPv6 address is written in brackets).
    static std::string RequestText(const std::string& host, int32_t port);
};

} // namespace tradeshell
