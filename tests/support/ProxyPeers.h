// Real proxy programs for the socket tests, each started on a free 127.0.0.1 port with its own
// configuration in a temporary folder and stopped by its pid: dante (SOCKS 4 and 5), microsocks
// (SOCKS 5, optionally with user name and password), tinyproxy (HTTP CONNECT, optionally demanding
// Basic credentials) and a small IO::Socket::Socks server in Perl (SOCKS 4A and 5, logging every
// request it gets). A Start function returns an empty text on success, otherwise why the peer did
// not start, naming the Debian package to install when the program is missing.
#pragma once

#include "support/FindProgram.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tradeshell::test {

// A port that was free a moment ago on 127.0.0.1.
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

inline bool LoopbackPortAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class TProxyPeer {
public:
    TProxyPeer() = default;
    ~TProxyPeer() { Stop(); }
    TProxyPeer(const TProxyPeer&) = delete;
    TProxyPeer& operator=(const TProxyPeer&) = delete;

    int Port() const { return m_port; }
    // What the peer wrote to its standard output and error so far.
    std::string Log() const { return m_dir.Exists("peer.log") ? m_dir.ReadBytes("peer.log") : std::string(); }

    std::string StartDante()
    {
        return Start("danted", "dante-server", [this](int port) {
            m_dir.WriteBytes("danted.conf", "logoutput: stderr\n"
                                            "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
                                            "external: 127.0.0.1\n"
                                            "clientmethod: none\n"
                                            "socksmethod: none\n"
                                            "user.privileged: root\n"
                                            "user.unprivileged: nobody\n"
                                            "client pass {\n  from: 127.0.0.1/32 to: 0.0.0.0/0\n}\n"
                                            "socks pass {\n  from: 127.0.0.1/32 to: 0.0.0.0/0\n}\n");
            return std::vector<std::string>{"-f", m_dir.PathOf("danted.conf"), "-p", m_dir.PathOf("danted.pid")};
        });
    }

    std::string StartMicrosocks(const std::string& user = "", const std::string& password = "")
    {
        return Start("microsocks", "microsocks", [&](int port) {
            std::vector<std::string> args{"-i", "127.0.0.1", "-p", std::to_string(port)};
            if (!user.empty()) args.insert(args.end(), {"-u", user, "-P", password});
            return args;
        });
    }

    std::string StartTinyproxy(const std::string& user = "", const std::string& password = "")
    {
        return Start("tinyproxy", "tinyproxy", [&](int port) {
            std::string conf = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 60\n"
                               "MaxClients 20\nAllow 127.0.0.1\nLogLevel Info\n";
            if (!user.empty()) conf += "BasicAuth " + user + " " + password + "\n";
            m_dir.WriteBytes("tinyproxy.conf", conf);
            return std::vector<std::string>{"-d", "-c", m_dir.PathOf("tinyproxy.conf")};
        });
    }

    // Serves one client at a time; logs "request version=V type=T host=H port=P" for each, where
    // type 1 is an IPv4 address, 3 a host name and 4 an IPv6 address as the client sent it.
    std::string StartPerlSocks()
    {
        m_dir.WriteBytes("socks.pl", R"PERL(use strict;
use warnings;
use IO::Socket::Socks qw(:constants $SOCKS_ERROR);
use IO::Socket::INET;
use IO::Select;

my ($port) = @ARGV;
$| = 1;
my $server = IO::Socket::Socks->new(ProxyAddr => '127.0.0.1', ProxyPort => $port, Listen => 5,
    SocksVersion => [4, 5], SocksResolve => 1, ReuseAddr => 1) or die "cannot listen: $SOCKS_ERROR\n";
while (1) {
    my $client = $server->accept() or next;
    my ($cmd, $host, $dport, $type) = @{$client->command()};
    my $version = $client->version;
    print "request version=$version type=$type host=$host port=$dport\n";
    my $target = IO::Socket::INET->new(PeerAddr => $host, PeerPort => $dport, Timeout => 5);
    if (!$target) {
        $client->command_reply($version == 4 ? REQUEST_FAILED : REPLY_HOST_UNREACHABLE, '0.0.0.0', 0);
        close $client;
        next;
    }
    $client->command_reply($version == 4 ? REQUEST_GRANTED : REPLY_SUCCESS, $target->sockhost, $target->sockport);
    my $select = IO::Select->new($client, $target);
    RELAY: while (1) {
        for my $from ($select->can_read()) {
            my $to = $from == $client ? $target : $client;
            my $n = sysread($from, my $buffer, 65536);
            last RELAY unless $n;
            syswrite($to, $buffer) or last RELAY;
        }
    }
    close $target;
    close $client;
}
)PERL");
        if (system("perl -MIO::Socket::Socks -e 1 >/dev/null 2>&1") != 0)
            return "perl cannot load IO::Socket::Socks: install the Debian package libio-socket-socks-perl";
        return Start("perl", "perl", [this](int port) {
            return std::vector<std::string>{m_dir.PathOf("socks.pl"), std::to_string(port)};
        });
    }

    // SIGTERM, then SIGKILL when the peer has not ended within five seconds.
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    template <typename TArgs>
    std::string Start(const std::string& program, const std::string& package, TArgs makeArgs)
    {
        const std::string path = FindProgram(program);
        if (path.empty()) return program + " not found: install the Debian package " + package;
        std::string why;
        // A free port may be taken again before the peer binds it: then the peer ends and we retry.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int port = FreeLoopbackPort();
            std::vector<std::string> args = makeArgs(port);
            args.insert(args.begin(), path);
            why = Spawn(args);
            if (!why.empty()) return why;
            if (WaitUntilListening(port)) {
                m_port = port;
                return {};
            }
            Stop();
            why = program + " (package " + package + ") did not start listening:\n" + Log();
        }
        return why;
    }

    std::string Spawn(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string log = m_dir.PathOf("peer.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
            return "cannot start " + args[0];
        }
        return {};
    }

    bool WaitUntilListening(int port)
    {
        for (int i = 0; i < 500; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            if (LoopbackPortAccepts(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TTempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace tradeshell::test
