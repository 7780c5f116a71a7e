// Runs the real tradeshell-probe program against an installation folder in a temporary folder and
// reads back its JSON lines, its standard error and its exit status.
#pragma once

#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::test {

using TJsonLine = nlohmann::json;

struct TProbeResult {
    int Status = -1; // exit status; -1 when it did not exit normally
    std::vector<TJsonLine> Lines;
    std::string Stdout, Stderr;

    // The lines whose "event" is the given one, in order.
    std::vector<TJsonLine> Events(const std::string& event) const
    {
        std::vector<TJsonLine> found;
        for (const TJsonLine& line : Lines)
            if (line.value("event", "") == event) found.push_back(line);
        return found;
    }
    // The codes of the state lines, in order.
    std::vector<int> StateCodes() const
    {
        std::vector<int> codes;
        for (const TJsonLine& line : Events("state")) codes.push_back(line["code"].get<int>());
        return codes;
    }
};

// A port on 127.0.0.1 where nothing listens: a connect there is refused at once.
inline int RefusingPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A Host element for 127.0.0.1.
inline std::string ProbeHost(int port, const std::string& way = "")
{
    return "<Host WAY=\"" + way + "\" IP=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\"/>";
}

// An installation: a Network.xml in GBK with one entry "交易服务器" of Kind "Trade" (or the kind
// given), with the given attributes and Host elements.
class TProbeInstallation {
public:
    explicit TProbeInstallation(const std::string& hosts, const std::string& attributes = "",
                                const std::string& kind = "Trade")
        : m_kind(kind)
    {
        m_dir.WriteGbk("Network.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Network>\n"
                                      "  <Server Kind=\"" +
                                          kind + "\" Name=\"交易服务器\" " + attributes + ">" + hosts +
                                          "</Server>\n</Network>\n");
    }
    const TTempDir& Dir() const { return m_dir; }

    // Runs the probe on this folder; args come after PROGRAM_DIR and KIND.
    TProbeResult Probe(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {m_dir.Dir(), m_kind});
        return RunProbe(args, m_dir);
    }

    // Runs the probe with exactly these arguments; its output goes to files in dir.
    static TProbeResult RunProbe(std::vector<std::string> args, const TTempDir& dir)
    {
        std::vector<char*> argv;
        std::string program = TRADESHELL_PROBE;
        argv.push_back(program.data());
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = dir.PathOf("probe-stdout.txt"), err = dir.PathOf("probe-stderr.txt");
        TProbeResult result;
        const pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Only a guard against a hung program; a normal run ends by its own bounds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        ReadFileBytes(out, result.Stdout);
        ReadFileBytes(err, result.Stderr);
        std::istringstream lines(result.Stdout);
        for (std::string line; std::getline(lines, line);) {
            TJsonLine parsed = TJsonLine::parse(line, nullptr, false);
            result.Lines.push_back(parsed.is_discarded() ? TJsonLine{{"unparsed", line}} : parsed);
        }
        return result;
    }

private:
    std::string m_kind;
    TTempDir m_dir;
};

// The hexadecimal form the probe writes bodies in.
inline std::string HexOf(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 0x0F];
    }
    return text;
}

} // namespace tradeshell::test
