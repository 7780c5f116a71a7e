// Starts the real tradeshell-sim program and talks to it over real sockets on 127.0.0.1, building and
// reading frames byte by byte so that the tests check the wire formats independently of the program.
#pragma once

#include "support/TempDir.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tradeshell::test {

struct TSimListener {
    std::string Kind;
    uint16_t Port = 0;
};

class TSimProcess {
public:
    // Runs the program with args; a scenario text is written to a GBK file and passed with --scenario.
    explicit TSimProcess(std::vector<std::string> args, std::optional<std::string> scenario = {})
    {
        if (scenario) {
            m_dir.WriteGbk("scenario.txt", *scenario);
            args.push_back("--scenario");
            args.push_back(m_dir.PathOf("scenario.txt"));
        }
        size_t expected = 0;
        for (const auto& a : args) expected += a == "--trade" || a == "--market";

        std::vector<char*> argv;
        std::string program = TRADESHELL_SIM;
        argv.push_back(program.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        int err = open(m_dir.PathOf("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            dup2(err, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err);
        FILE* lines = fdopen(out[0], "r");
        char line[256];
        while (m_listeners.size() < expected && lines && std::fgets(line, sizeof line, lines)) {
            char kind[16] = "";
            unsigned port = 0;
            if (std::sscanf(line, "{\"kind\":\"%15[a-z]\",\"port\":%u}", kind, &port) == 2)
                m_listeners.push_back({kind, uint16_t(port)});
        }
        if (lines) std::fclose(lines);
    }
    ~TSimProcess() { Stop(); }

    bool Started() const { return m_pid > 0 && !m_listeners.empty(); }
    const std::vector<TSimListener>& Listeners() const { return m_listeners; }
    uint16_t Port(size_t i = 0) const { return i < m_listeners.size() ? m_listeners[i].Port : 0; }

    // Asks the program to end; returns its exit status (-1 when it did not exit normally).
    int Stop()
    {
        if (m_pid > 0 && !m_waited) kill(m_pid, SIGTERM);
        return Wait();
    }
    int Wait()
    {
        if (m_pid > 0 && !m_waited) {
            int raw = 0;
            waitpid(m_pid, &raw, 0);
            m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            m_waited = true;
        }
        return m_status;
    }
    // What the program wrote to standard error; complete once it has ended.
    std::string Stderr() const { return m_dir.ReadBytes("stderr.txt"); }
    const TTempDir& Dir() const { return m_dir; }

private:
    TTempDir m_dir;
    pid_t m_pid = -1;
    bool m_waited = false;
    int m_status = -1;
    std::vector<TSimListener> m_listeners;
};

// How a connection ended as the client saw it.
enum class TEnd { Open, Eof, Reset, Other };

class TSimClient {
public:
    explicit TSimClient(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~TSimClient()
    {
        if (m_fd >= 0) close(m_fd);
    }
    TSimClient(const TSimClient&) = delete;
    TSimClient& operator=(const TSimClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    void Send(std::string_view bytes)
    {
        while (m_fd >= 0 && !bytes.empty()) {
            ssize_t n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(size_t(n));
        }
    }
    // Up to n bytes: fewer only when the connection ended (see End) or nothing came for a long while,
    // which only guards against hanging on a broken program.
    std::string Read(size_t n)
    {
        std::string bytes;
        while (bytes.size() < n && m_fd >= 0 && m_end == TEnd::Open) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) break;
            char buffer[65536];
            ssize_t got = recv(m_fd, buffer, std::min(sizeof buffer, n - bytes.size()), 0);
            if (got > 0) bytes.append(buffer, size_t(got));
            else if (got == 0) m_end = TEnd::Eof;
            else m_end = errno == ECONNRESET ? TEnd::Reset : TEnd::Other;
        }
        return bytes;
    }
    // Everything until the program ends the connection.
    std::string ReadToEnd()
    {
        std::string bytes;
        while (m_end == TEnd::Open && m_fd >= 0) {
            std::string more = Read(65536);
            if (more.empty() && m_end == TEnd::Open) break;
            bytes += more;
        }
        return bytes;
    }
    TEnd End() const { return m_end; }

private:
    int m_fd = -1;
    TEnd m_end = TEnd::Open;
};

inline uint16_t BigEndian16(std::string_view b, size_t at)
{
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}
inline uint16_t LittleEndian16(std::string_view b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
inline uint64_t LittleEndian64(std::string_view b, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// A trade frame as the shell writes it: the 32-byte header with DataSize and ProtocolID big-endian.
inline std::string TradeFrame(uint16_t id, std::string_view body, std::string_view trader = "", uint8_t sign = 0)
{
    std::string h(32, '\0');
    h[0] = char(body.size() >> 8);
    h[1] = char(body.size() & 0xFF);
    h[2] = char(id >> 8);
    h[3] = char(id & 0xFF);
    h.replace(4, 5, "00000");
    h[9] = 'N';
    h[10] = char(sign);
    h[11] = '0';
    h.replace(16, trader.size(), trader);
    return h + std::string(body);
}

struct TTradeFrame {
    std::string Header; // 32 bytes as received
    std::string Body;
    bool Complete = false;
    uint16_t Id() const { return BigEndian16(Header, 2); }
    uint16_t Size() const { return BigEndian16(Header, 0); }
    std::string Code() const { return Header.substr(4, 5); }
    char More() const { return Header[9]; }
};

inline TTradeFrame ReadTrade(TSimClient& client)
{
    TTradeFrame f;
    f.Header = client.Read(32);
    if (f.Header.size() < 32) return f;
    f.Body = client.Read(f.Size());
    f.Complete = f.Body.size() == f.Size();
    return f;
}

// A market frame as the shell writes it: 8-byte header, byte 5 = 0x0A.
inline std::string MarketFrame(uint16_t id, std::string_view body, uint16_t word = 0, uint8_t flags = 0x0A)
{
    const char h[8] = {char(body.size() & 0xFF), char(body.size() >> 8), char(id & 0xFF), char(id >> 8), 0,
                       char(flags), char(word & 0xFF), char(word >> 8)};
    return std::string(h, 8) + std::string(body);
}

struct TMarketFrame {
    std::string Header; // 8 bytes as received
    std::string Body;
    bool Complete = false;
    uint16_t Size() const { return LittleEndian16(Header, 0); }
    uint16_t Id() const { return LittleEndian16(Header, 2); }
    uint8_t Byte4() const { return uint8_t(Header[4]); }
    uint8_t Flags() const { return uint8_t(Header[5]); }
    uint16_t Word() const { return LittleEndian16(Header, 6); }
};

inline TMarketFrame ReadMarket(TSimClient& client)
{
    TMarketFrame f;
    f.Header = client.Read(8);
    if (f.Header.size() < 8) return f;
    f.Body = client.Read(f.Size());
    f.Complete = f.Body.size() == f.Size();
    return f;
}

// The bytes the program generates for sized bodies: 'A'..'Z' repeating.
inline std::string Pattern(size_t size, size_t offset = 0)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char('A' + (offset + i) % 26);
    return s;
}

} // namespace tradeshell::test
