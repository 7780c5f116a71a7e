// No password in the clear anywhere a session leaves its traces. The real tradeshell runs on a copy
// of the demo installation against tradeshell-sim --demo, through a SOCKS 5 proxy that asks for a
// user name and password, with the debug sink and every packet trace on. The plug-in
// SecretSteps.so logs the demo account T004 in through the login window, locks and unlocks the
// screen, opens the IM conversation and switches the order mode, which starts the program again
// with the password handed over; the test speaks to the main window as a peer on the command
// channel, and the probe opens the links with the same Proxy.ini. Then every output is searched for the trader's password, its
// digest (which logs in on its own: the server takes it as the password) and the proxy's password.
//
// Not searched, because they hold the secrets by design: the data store in memory, the login packet
// and the SOCKS negotiation on the wire (to the server and the proxy, which must get them),
// Proxy.ini (where the proxy's password is configured) and the plug-in's SecretSteps.txt.
// Not seen: anything the session never writes out (memory, the X selection, a core dump), and
// what the main window sends a host in embedded mode, which needs an X server.
#include "SecretScan.h"

#include "demo_e2e/DemoInstallation.h"
#include "support/PeerProgram.h"
#include "support/ProxyPeers.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"
#include "support/WaitFor.h"

#include "remote/commands/EndpointList.h"
#include "remote/commands/SendCopyData.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kTraderID[] = "T004";
constexpr char kTraderPassword[] = "密Qz7#vL9x$Wk2R钥";
constexpr char kTraderDigest[] = "53FF5A3B63B996AFA71F2CEFADCCBE7A";
constexpr char kProxyUser[] = "relay-user";
constexpr char kProxyPassword[] = "Px9-kR2#wQ7vZm4";
// Every protocol id of the demo, so that every packet is traced, header and body.
constexpr char kEveryDemoId[] = "1001,1002,1003,1101,1102,1103,1201,1202,1301,2001,2002,2003,F201,F105";
// A peer's window handle on the command channel.
constexpr intptr_t kPeerHandle = 4242;

std::string FileBytes(const std::string& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

// The demo installation with the driving plug-in, Network.xml on the simulator's ports with every
// trace on, Proxy.ini through the proxy, and an updater that records its command line and
// environment as the program started it.
void InstallClient(const std::string& folder, const TSimProcess& sim, int proxyPort)
{
    ASSERT_NO_FATAL_FAILURE(InstallDemoClient(folder, sim, SECRET_STEPS_PLUGIN));
    WriteText(folder + "SecretSteps.txt", std::string(kTraderID) + "\n" + kTraderPassword + "\n");
    std::string network = FileBytes(folder + "Network.xml");
    const std::string traces = std::string(" Debug=\"True\" DebugFilter=\"") + kEveryDemoId + "\"";
    network = Replaced(network, "<Trade Kind=", "<Trade" + traces + " Kind=");
    network = Replaced(network, "<Market Kind=", "<Market" + traces + " Kind=");
    WriteText(folder + "Network.xml", network);

    WriteText(folder + "Proxy.ini", "[SocksParam]\r\nUseSocks=1\r\nSocksType=2\r\nSocksHost=127.0.0.1\r\nSocksPort=" +
                                        std::to_string(proxyPort) + "\r\nSocksAuth=1\r\nSocksUsername=" + kProxyUser +
                                        "\r\nSocksPassword=" + kProxyPassword + "\r\n");

    WriteText(folder + "Update", "#!/bin/sh\n"
                                 "dir=$(dirname \"$0\")\n"
                                 "cat /proc/$$/cmdline > \"$dir/updater.tmp\"\n"
                                 "mv \"$dir/updater.tmp\" \"$dir/updater-$$.cmdline\"\n"
                                 "cat /proc/$$/environ > \"$dir/updater.tmp\"\n"
                                 "mv \"$dir/updater.tmp\" \"$dir/updater-$$.environ\"\n");
    fs::permissions(folder + "Update", fs::perms::owner_all);
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& start)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with(start)) files.push_back(entry.path().string());
    return files;
}

// The processes running the program file, other than those in known.
std::vector<pid_t> OtherCopies(const std::string& programFile, const std::vector<pid_t>& known)
{
    std::vector<pid_t> copies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        std::error_code linkError;
        if (fs::read_symlink(entry.path() / "exe", linkError).string() != programFile) continue;
        if (std::find(known.begin(), known.end(), pid) == known.end()) copies.push_back(pid);
    }
    return copies;
}

// The commands a host or companion window sends the main window, to the handle sender.
std::vector<std::string> PeerCommands(intptr_t sender)
{
    return {"<Trader><Order action=\"MainWndHandle\" mainHandle=\"" + std::to_string(sender) + "\"/></Trader>",
            "<Trader><Order action=\"SetCurrentSecurity\" stkLabel=\"SHcu2603\"/></Trader>",
            "<Trader><Order action=\"SendPrice\" stkLabel=\"cu2603\" bid=\"72440\" ask=\"72450\"/></Trader>",
            "<Trader><Order action=\"SpiritHide\"/></Trader>", "<Trader><Order action=\"SpiritShow\"/></Trader>"};
}

// The main window's endpoint, once the program listens on it.
std::optional<TEndpointInfo> MainWindowEndpoint(const std::string& runtimeFolder, pid_t programPid)
{
    std::optional<TEndpointInfo> window;
    EXPECT_TRUE(WaitFor([&] {
        for (const TEndpointInfo& endpoint : ListEndpoints(runtimeFolder))
            if (endpoint.pid == programPid) window = endpoint;
        return window.has_value();
    })) << "the main window's endpoint did not appear";
    return window;
}

// What a companion window receives on the command channel while it speaks to the main window: the
// texts sent to it and the answers to its own commands.
std::string SpeakAsPeer(const std::string& runtimeFolder, pid_t programPid)
{
    const std::optional<TEndpointInfo> window = MainWindowEndpoint(runtimeFolder, programPid);
    if (!window) return {};

    std::string traffic;
    TCommandEndpoint self([&](intptr_t sender, std::string_view text) {
        traffic += std::to_string(sender) + ":" + std::string(text) + "\n";
    });
    std::string error;
    EXPECT_TRUE(self.Open(runtimeFolder, window->display, kPeerHandle, error)) << error;
    for (const std::string& command : PeerCommands(kPeerHandle)) {
        const TCopyDataResult result = SendCopyData(window->handle, command, self);
        EXPECT_EQ(result.status, TCopyDataStatus::Answered) << command << ": " << result.error;
        traffic += "answer " + std::to_string(result.answer) + "\n";
    }
    return traffic;
}

struct TProbeRun {
    std::string out, err;
    int status = -1;
};

TProbeRun RunProbe(const std::string& folder, const std::string& kind, const TTempDir& dir)
{
    const std::string out = dir.PathOf("probe-" + kind + ".out"), err = dir.PathOf("probe-" + kind + ".err");
    std::vector<std::string> args = {TRADESHELL_PROBE, folder, kind, "--duration", "0"};
    if (kind == "Trade") args.insert(args.end(), {"--request", "0x1002:"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"TRADESHELL_DEBUG=1"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TRADESHELL_DEBUG=")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    TProbeRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int raw = 0;
        waitpid(pid, &raw, 0);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = FileBytes(out);
    run.err = FileBytes(err);
    return run;
}

// Where the main window lives: on its own (the offscreen platform), or embedded in a host's window
// on a virtual X server, where the host is the peer on the command channel and receives what the
// window sends it.
struct THost {
    std::map<std::string, std::string> environment; // for the program
    TPeerProgram* peer = nullptr;
    intptr_t handle = 0; // the peer's
};

class SecretsInTheClear : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.PathOf("runtime/tradeshell"));
        fs::permissions(m_dir.PathOf("runtime"), fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(m_dir.PathOf("runtime/tradeshell"), fs::perms::owner_all, fs::perm_options::replace);
    }
    std::string RuntimeFolder() const { return m_dir.PathOf("runtime/tradeshell/"); }

    void RunSession(const THost& host);

    TTempDir m_dir;
};

void SecretsInTheClear::RunSession(const THost& host)
{
    TProxyPeer proxy;
    ASSERT_EQ(proxy.StartMicrosocks(kProxyUser, kProxyPassword), "");
    TSimProcess sim({"--demo", "--trade", "0", "--trade", "0", "--market", "0", "--seed", "11", "--tick-ms", "200",
                     "--news-ms", "1000"});
    ASSERT_TRUE(sim.Started()) << sim.Stderr();
    const TTempDir& dir = m_dir;
    const std::string folder = dir.PathOf("client/");
    ASSERT_NO_FATAL_FAILURE(InstallClient(folder, sim, proxy.Port()));

    const fs::file_time_type installed = fs::file_time_type::clock::now();
    std::map<std::string, std::string> sources; // what is searched, by where it comes from
    std::map<std::string, std::string> environment = host.environment;
    environment["XDG_RUNTIME_DIR"] = dir.PathOf("runtime");
    TProgramRun program(folder, environment);
    // The restarted copy writes to the same standard error: every step of both is in one file.
    auto reached = [&](const std::string& step) {
        return WaitFor([&] { return program.Stderr().find("secret step: " + step + "\n") != std::string::npos; }, 60s);
    };
    auto steps = [&] {
        const std::string output = program.Stderr();
        std::string lines;
        for (size_t at = output.find("secret step: "); at != std::string::npos; at = output.find("secret step: ", at + 1))
            lines += output.substr(at, output.find('\n', at) + 1 - at);
        return "--- steps reached:\n" + lines + "--- log:\n" + program.LogText() + "--- simulator:\n" + sim.Stderr() +
               "--- proxy:\n" + proxy.Log();
    };
    ASSERT_TRUE(reached("unlocked")) << steps();
    ASSERT_TRUE(reached("IM shown")) << steps();
    ASSERT_TRUE(reached("waiting for the peer")) << steps();
    sources["the first copy's environment"] = FileBytes("/proc/" + std::to_string(program.Pid()) + "/environ");
    sources["the first copy's command line"] = FileBytes("/proc/" + std::to_string(program.Pid()) + "/cmdline");
    if (host.peer) {
        const std::optional<TEndpointInfo> window = MainWindowEndpoint(RuntimeFolder(), program.Pid());
        ASSERT_TRUE(window);
        for (const std::string& command : PeerCommands(host.handle)) host.peer->Send(window->handle, command);
        EXPECT_TRUE(WaitFor([&] { return host.peer->AllAnswered(); }));
    } else {
        sources["the command channel as a companion window received it"] = SpeakAsPeer(RuntimeFolder(), program.Pid());
    }
    WriteText(folder + "PeerDone", "");

    ASSERT_TRUE(reached("restarted copy unlocked")) << steps();
    const std::string programFile = folder + "tradeshell";
    std::vector<pid_t> restarted;
    ASSERT_TRUE(WaitFor([&] { return !(restarted = OtherCopies(programFile, {program.Pid()})).empty(); }))
        << "no restarted copy runs";
    for (pid_t copy : restarted) {
        const std::string proc = "/proc/" + std::to_string(copy) + "/";
        sources["the restarted copy's command line"] += FileBytes(proc + "cmdline");
        sources["the restarted copy's environment"] += FileBytes(proc + "environ");
    }
    // Each copy starts the updater once its main window shows.
    EXPECT_TRUE(WaitFor([&] { return FilesStartingWith(folder, "updater-").size() == 4; }))
        << "updater records: " << FilesStartingWith(folder, "updater-").size();
    for (const std::string& record : FilesStartingWith(folder, "updater-"))
        sources["the updater's " + std::string(record.ends_with(".cmdline") ? "command line" : "environment") + " (" +
                fs::path(record).filename().string() + ")"] = FileBytes(record);
    for (pid_t copy : restarted) kill(copy, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return OtherCopies(programFile, {program.Pid()}).empty(); })) << "the restarted copy stays";
    EXPECT_EQ(program.WaitExit(), 0);
    sources["the debug sink of both copies (standard error)"] = program.Stderr();
    if (host.peer) {
        for (const std::string& text : host.peer->Received())
            sources["the command channel as the host received it"] += text + "\n";
        EXPECT_NE(sources["the command channel as the host received it"].find("SendMsgHandle"), std::string::npos);
    }

    for (const std::string kind : {"Trade", "Market"}) {
        const TProbeRun probe = RunProbe(folder, kind, dir);
        EXPECT_EQ(probe.status, 0) << probe.out << probe.err;
        sources["the probe's output (" + kind + ")"] = probe.out;
        sources["the probe's debug sink (" + kind + ")"] = probe.err;
    }
    // The logs, and every other file the session wrote in the installation (settings kept for
    // the next start, the remembered login), but the two that hold the secrets as their input.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (!entry.is_regular_file() || entry.last_write_time() < installed || name == "SecretSteps.txt" ||
            name == "Proxy.ini" || name == "PeerDone" || name.starts_with("updater-") || name.starts_with("stderr-"))
            continue;
        sources[name] = FileBytes(entry.path().string());
    }

    // The sources hold what they should: the traces were on and both links went through the proxy.
    const std::string& debug = sources["the debug sink of both copies (standard error)"];
    EXPECT_NE(debug.find("[Trade Write]"), std::string::npos);
    EXPECT_NE(debug.find("[Market  Read]"), std::string::npos);
    EXPECT_NE(sources["the probe's output (Trade)"].find("\"connected\":true"), std::string::npos);
    EXPECT_FALSE(FilesStartingWith(folder + "Logs", "").empty());

    TSecretScan scan;
    scan.AddText("the trader's password", kTraderPassword);
    scan.AddDigest("the trader's password digest", kTraderDigest);
    scan.AddText("the proxy's password", kProxyPassword);
    std::vector<std::string> finds;
    for (const auto& [where, bytes] : sources) {
        std::printf("searched %s: %zu bytes\n", where.c_str(), bytes.size());
        for (std::string& find : scan.Scan(where, bytes)) finds.push_back(std::move(find));
    }
    std::string report;
    for (const std::string& find : finds) report += find + "\n";
    EXPECT_TRUE(finds.empty()) << report;
}

TEST_F(SecretsInTheClear, NoPasswordInTheLogsTracesChannelOrTheProcessesAProxiedSessionStarts)
{
    RunSession({});
}

// The same session embedded in a host program's window: the host hears of the window's handle and
// its showing and hiding, and speaks to it.
TEST_F(SecretsInTheClear, NorInWhatTheWindowSendsItsHostWhenEmbedded)
{
    TVirtualDisplay x;
    x.Start(m_dir);
    if (IsSkipped() || HasFatalFailure()) return;
    xcb_connection_t* connection = xcb_connect(x.display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1024, 768, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    {
        TPeerProgram peer(RuntimeFolder(), x.display, intptr_t(window));
        ASSERT_TRUE(peer.Opened());
        RunSession({{{"QT_QPA_PLATFORM", "xcb"},
                     {"DISPLAY", x.display},
                     {"HOME", m_dir.Dir()},
                     {"TRADESHELL_HOST_WINDOW", std::to_string(window)}},
                    &peer, intptr_t(window)});
    }
    xcb_disconnect(connection);
    x.Stop();
}

} // namespace
} // namespace tradeshell::test
