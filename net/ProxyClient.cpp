/*
 * Opens TCP connections to a target either directly or through a proxy. Apply turns the settings
 * into one way of connecting, and OpenConnection follows it: it connects to the proxy, then runs
 * one handshake on that same socket (SOCKS 4, 4A, 5 or HTTP CONNECT) naming the real target. Each
 * handshake reads the proxy's success answer exactly to its end, because the next byte on the
 * socket already belongs to the target. Refusals, malformed answers and lost connections during a
 * handshake surface as ESocketError of kind ProxyFailed, while other socket errors pass through
 * unchanged.
 */
#include "net/ProxyClient.h"

#include "text/IniFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <mutex>

namespace tradeshell {

namespace {

[[noreturn]] void RaiseProxyFailed(const std::string& text)
{
    throw ESocketError(TSocketErrorKind::ProxyFailed, text);
}

// A broken connection during a negotiation is the proxy's failure; a time-out or our own Close
// keep their kinds.
bool IsBrokenConnection(const ESocketError& e)
{
    return e.Kind() == TSocketErrorKind::ClosedByPeer || e.Kind() == TSocketErrorKind::Socket;
}

// A host name goes into a request as it stands, so it must not carry blanks or control bytes that
// could end or extend the request.
void CheckTargetHost(const std::string& host)
{
    // The upper limit also lets the length fit the single length byte of a SOCKS 5 request.
    bool valid = !host.empty() && host.size() <= 255;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fail
    // the first comparison, so names with non-ASCII bytes would be rejected.
    for (unsigned char c : host) valid = valid && c > 0x20 && c != 0x7F;
    if (!valid) throw ESocketError(TSocketErrorKind::ConnectFailed, "Invalid host name to connect to");
}

void CheckTargetPort(int32_t port)
{
    if (port < 1 || port > 65535)
        throw ESocketError(TSocketErrorKind::ConnectFailed, "Invalid port " + std::to_string(port));
}

// True only for a full dotted quad; a short form such as "10.1" counts as a host name. The address
// comes out in network byte order, so callers append its bytes to a request as they are.
bool ParseIPv4(const std::string& host, in_addr& address)
{
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool ParseIPv6(const std::string& host, in6_addr& address)
{
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// High byte first, as the SOCKS requests need it: port 443 is 0x01BB and goes out as 0x01, 0xBB.
void AppendPort(std::string& out, int32_t port)
{
    out += char((port >> 8) & 0xFF);
    out += char(port & 0xFF);
}

// The proxy's side of a negotiation step: reads and writes whose broken connection becomes
// ProxyFailed with the protocol's name.
class TNegotiation {
public:
    // Keeps a reference and a bare pointer, so the socket and the protocol text must outlive this
    // object; the callers pass string literals.
    TNegotiation(TSocket& socket, const char* protocol) : m_socket(socket), m_protocol(protocol) {}

    void Send(const std::string& bytes)
    {
        try {
            m_socket.WriteAll(bytes.data(), bytes.size());
        } catch (const ESocketError& e) {
            if (!IsBrokenConnection(e)) throw;
            Fail(std::string("connection lost: ") + e.what());
        }
    }

    // Asks for exactly size bytes, so that nothing following the reply is taken off the socket.
    std::string Receive(size_t size)
    {
        std::string bytes(size, '\0');
        try {
            m_socket.ReadExact(bytes.data(), size);
        } catch (const ESocketError& e) {
            if (!IsBrokenConnection(e)) throw;
            Fail(std::string("connection lost: ") + e.what());
        }
        return bytes;
    }

    [[noreturn]] void Fail(const std::string& reason) const { RaiseProxyFailed(std::string(m_protocol) + " proxy: " + reason); }

private:
    TSocket& m_socket;
    const char* m_protocol;
};

// Code 90, the grant, is handled by the caller before it asks for a text.
const char* Socks4ReplyText(unsigned char code)
{
    switch (code) {
    case 91: return "request rejected or failed";
    case 92: return "request rejected: the proxy cannot reach the client's identd";
    case 93: return "request rejected: the identd reported a different user id";
    default: return "unknown reply";
    }
}

// One request and one 8-byte reply. sendName selects 4A, where a name travels to the proxy
// unresolved; an IPv4 literal produces the same plain SOCKS 4 request either way.
void NegotiateSocks4(TSocket& socket, const std::string& host, int32_t port, const std::string& userId, bool sendName,
                     const TDeadline& deadline)
{
    TNegotiation talk(socket, sendName ? "SOCKS4A" : "SOCKS4");
    // A NUL ends the user id in the request, so one inside it would cut the field short and shift
    // what follows.
    if (userId.find('\0') != std::string::npos) talk.Fail("the user name holds a NUL byte");

    std::string request("\x04\x01", 2);
    AppendPort(request, port);
    in_addr address{};
    const bool numeric = ParseIPv4(host, address);
    if (numeric || !sendName) {
        if (!numeric) {
            // SOCKS 4 carries IPv4 only: the name is resolved here.
            const auto addresses = ResolveHost(host, port, AF_INET, deadline);
            address = reinterpret_cast<const sockaddr_in*>(&addresses.front().storage)->sin_addr;
        }
        request.append(reinterpret_cast<const char*>(&address), 4);
        request += userId;
        request += '\0';
    } else {
        // The explicit count is needed: the literal starts with NUL and would otherwise append
        // nothing.
        request.append("\0\0\0\x01", 4); // 0.0.0.x: the name follows
        request += userId;
        request += '\0';
        request += host;
        request += '\0';
    }
    talk.Send(request);

    // All 8 bytes are read although just the first two are examined; the rest would otherwise be
    // mistaken for the target's first data.
    const std::string reply = talk.Receive(8);
    // The reply's version byte is 0, not the 4 that the request carried.
    if (reply[0] != 0) talk.Fail("not a SOCKS 4 reply");
    const auto code = static_cast<unsigned char>(reply[1]);
    if (code != 90) talk.Fail(Socks4ReplyText(code));
}

const char* Socks5ReplyText(unsigned char code)
{
    switch (code) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "TTL expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return "unknown reply";
    }
}

// Up to three exchanges, in fixed order: the choice of a method, the login if the proxy chose it,
// then the connect request. A host name is passed on for the proxy to resolve.
void NegotiateSocks5(TSocket& socket, const std::string& host, int32_t port, bool authenticate,
                     const std::string& username, const std::string& password)
{
    TNegotiation talk(socket, "SOCKS5");
    // Both lengths are sent as one byte each; 256 would wrap to 0 and garble the login.
    if (authenticate && (username.size() > 255 || password.size() > 255))
        talk.Fail("the user name or the password is longer than 255 bytes");

    // With credentials both methods are offered: a proxy that needs none may still choose none.
    talk.Send(authenticate ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3));
    const std::string choice = talk.Receive(2);
    if (choice[0] != 5) talk.Fail("not a SOCKS 5 reply");
    // Without the unsigned cast 0xFF would compare as -1 where char is signed, and a plain refusal
    // would be reported as a method that was not offered.
    const auto method = static_cast<unsigned char>(choice[1]);
    // Method 2 counts only when it was offered; without credentials it falls through to the last
    // branch and fails there.
    if (method == 0x02 && authenticate) {
        std::string login("\x01", 1);
        login += char(username.size());
        login += username;
        login += char(password.size());
        login += password;
        talk.Send(login);
        const std::string status = talk.Receive(2);
        if (status[1] != 0) talk.Fail("user name or password rejected");
    } else if (method == 0xFF) {
        talk.Fail(authenticate ? "none of the offered authentication methods is accepted"
                               : "the proxy demands authentication");
    } else if (method != 0x00) {
        talk.Fail("the proxy chose an authentication method that was not offered");
    }

    std::string request("\x05\x01\x00", 3);
    in_addr v4{};
    in6_addr v6{};
    if (ParseIPv4(host, v4)) {
        request += '\x01';
        request.append(reinterpret_cast<const char*>(&v4), 4);
    } else if (ParseIPv6(host, v6)) {
        request += '\x04';
        request.append(reinterpret_cast<const char*>(&v6), 16);
    } else {
        request += '\x03';
        // Fits one byte because OpenConnection has passed the host through CheckTargetHost, which
        // allows at most 255.
        request += char(host.size());
        request += host;
    }
    AppendPort(request, port);
    talk.Send(request);

    // The fourth byte gives the address type, so the length of the remainder is unknown until
    // these four are in.
    const std::string reply = talk.Receive(4);
    if (reply[0] != 5) talk.Fail("not a SOCKS 5 reply");
    const auto code = static_cast<unsigned char>(reply[1]);
    if (code != 0) talk.Fail(Socks5ReplyText(code));
    // The bound address follows; its size depends on its type.
    switch (reply[3]) {
    // The address and its two port bytes are read just to be discarded; left on the socket, they
    // would look like data from the target.
    case 0x01: talk.Receive(4 + 2); break;
    case 0x04: talk.Receive(16 + 2); break;
    // A name is preceded by its length byte. The unsigned cast keeps a length of 200 from turning
    // into -56 where char is signed.
    case 0x03: talk.Receive(static_cast<unsigned char>(talk.Receive(1)[0]) + 2u); break;
    default: talk.Fail("unknown address type in the reply");
    }
}

// The status code of an HTTP status line ("HTTP/1.1 200 Connection established"), or -1.
int StatusCode(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0) return -1;
    const size_t space = line.find(' ');
    // Three characters must follow the blank: in "HTTP/1.1 200" the blank is at 8 and the size is
    // 12, which just passes.
    if (space == std::string::npos || line.size() < space + 4) return -1;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        code = code * 10 + (line[i] - '0');
    }
    // The code must end the line or be followed by a blank, so "2000" is not read as 200.
    if (line.size() > space + 4 && line[space + 4] != ' ') return -1;
    return code;
}

} // namespace

TProxyTCPClient::TProxyTCPClient(const std::string& programDir)
{
    // Held until the settings are copied into this object, since ReadSocksParam fills the
    // process-wide settings in place and another thread must not do so halfway through Apply.
    std::lock_guard guard(SocksParamLock());
    TSocksParam& param = ProcessSocksParam();
    // The file name is appended directly, so programDir has to end with its separator.
    ReadSocksParam(programDir + "Proxy.ini", param);
    Apply(param);
}

TProxyTCPClient::TProxyTCPClient(const TSocksParam& settings)
{
    Apply(settings);
}

void TProxyTCPClient::Apply(const TSocksParam& settings)
{
    // Checked before anything is assigned, so a refused change leaves the former settings whole.
    if (IsConnected()) throw ESocketError(TSocketErrorKind::Socket, "The proxy of an open connection cannot change");
    // Stays Direct when the proxy is switched off or its type is none of the four below.
    m_way = TProxyWay::Direct;
    if (settings.UseSocks) {
        switch (settings.SocksType) {
        case kSocks4: m_way = TProxyWay::Socks4; break;
        case kSocks4A: m_way = TProxyWay::Socks4A; break;
        case kSocks5: m_way = TProxyWay::Socks5; break;
        case kHttpTunnel: m_way = TProxyWay::HttpTunnel; break;
        default: break;
        }
    }
    m_proxyHost = TrimBlanks(settings.SocksHost);
    m_proxyPort = settings.SocksPort;
    m_authenticate = settings.SocksAuth;
    m_username = settings.SocksUsername;
    m_password = TrimBlanks(settings.SocksPassword);
}

void TProxyTCPClient::OpenConnection(const std::string& host, int32_t port)
{
    if (m_way == TProxyWay::Direct) {
        OpenTcp(host, port);
        return;
    }
    // Host and port are checked before the proxy is contacted, so an unusable target costs no
    // connection. The handshakes rely on both checks and do not repeat them.
    CheckTargetHost(host);
    CheckTargetPort(port);
    OpenTcp(m_proxyHost, m_proxyPort);
    // The conditional yields a temporary string, which this reference keeps alive to the end of
    // the function. Without authentication the SOCKS 4 user id is empty.
    const std::string& userId = m_authenticate ? m_username : std::string();
    switch (m_way) {
    case TProxyWay::Socks4: NegotiateSocks4(*this, host, port, userId, false, ConnectDeadline()); break;
    case TProxyWay::Socks4A: NegotiateSocks4(*this, host, port, userId, true, ConnectDeadline()); break;
    case TProxyWay::Socks5: NegotiateSocks5(*this, host, port, m_authenticate, m_username, m_password); break;
    case TProxyWay::HttpTunnel: THttpProxyIOHandler::OpenTunnel(*this, host, port); break;
    case TProxyWay::Direct: break;
    }
}

std::string THttpProxyIOHandler::RequestText(const std::string& host, int32_t port)
{
    // A colon marks an IPv6 literal, which needs brackets to keep its colons apart from the
    // port's: "::1" and 443 give "[::1]:443".
    const std::string target =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    return "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
}

void THttpProxyIOHandler::OpenTunnel(TSocket& socket, const std::string& host, int32_t port)
{
    const std::string request = RequestText(host, port);
    try {
        socket.WriteAll(request.data(), request.size());
    } catch (const ESocketError& e) {
        if (!IsBrokenConnection(e)) throw;
        RaiseProxyFailed("HTTP proxy send error");
    }

    // Up to the blank line: state 1 after CR, 2 after a line end, 3 after CR at a line start.
    std::string statusLine;
    bool inStatusLine = true;
    int state = 0;
    for (bool ended = false; !ended;) {
        char c = 0;
        size_t n = 0;
        try {
            // One byte at a time, because a larger read could run past the blank line and swallow
            // the first bytes of the tunnel.
            n = socket.ReadSome(&c, 1);
        } catch (const ESocketError& e) {
            // A broken connection leaves n at 0 and so ends in the same error as a read that
            // returned nothing.
            if (!IsBrokenConnection(e)) throw;
        }
        if (n != 1) RaiseProxyFailed("HTTP proxy recv error");

        if (inStatusLine) {
            // Header lines after the first are skipped, and the text is capped at 64 characters,
            // ample for the status code near its start.
            if (c == '\r' || c == '\n') inStatusLine = false;
            else if (statusLine.size() < 64) statusLine += c;
        }
        // Bare line feeds are accepted too: CR LF CR LF runs through 1, 2, 3 and ends, while LF LF
        // goes to 2 and ends. Any other character at a line start returns to 0.
        switch (state) {
        case 0: state = c == '\r' ? 1 : c == '\n' ? 2 : 0; break;
        case 1: state = c == '\n' ? 2 : 0; break;
        case 2:
            if (c == '\r') state = 3;
            else if (c == '\n') ended = true;
            else state = 0;
            break;
        case 3:
            if (c == '\n') ended = true;
            else state = 0;
            break;
        }
    }

    const int status = StatusCode(statusLine);
    if (status == 407)
        RaiseProxyFailed("HTTP proxy refused the tunnel: it demands authentication (status 407)");
    // Any 2xx status opens the tunnel. The -1 of an unreadable status line also lands here and
    // gets its own text.
    if (status < 200 || status > 299)
        RaiseProxyFailed(status < 0 ? std::string("HTTP proxy refused the tunnel: no valid status line")
                                    : "HTTP proxy refused the tunnel (status " + std::to_string(status) + ")");
}

} // namespace tradeshell
