// The real tradeshell embedded in a host program's window under a virtual X server (Xvfb with
// openbox): the test plays the host, with an X11 window of its own (xcb) and an endpoint of the
// command channel under that window's id, and starts the program with TRADESHELL_HOST_WINDOW.
#include "ProgramRun.h"

#include "support/PeerProgram.h"
#include "support/VirtualDisplay.h"

#include "startup/gui/Framework.h"
#include "startup/gui/HostWindow.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <regex>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

// The line in the program's standard error that the tests wait for before they look at anything
// that needs a finished start.
constexpr char kShown[] = "main window shown";

// A virtual X server with a window manager, a copy of the sample installation and a private
// runtime folder.
class VirtualDisplayProgramTest : public ::testing::Test {
protected:
    // A skip or fatal failure inside Start returns only from Start, so it has to be asked for
    // here. The program path keeps its closing "/", which TProgramRun needs to append the file
    // name.
    void SetUp() override
    {
        m_x.Start(m_dir);
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir.PathOf("client/");
        CopySampleInstallation(m_program);
        m_folder = m_dir.PathOf("runtime/tradeshell/");
        fs::create_directories(m_folder);
        // Both folders are cut down to owner-only access, replacing whatever the umask left,
        // because the program refuses a runtime folder that others may read.
        fs::permissions(m_dir.PathOf("runtime"), fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
    }

    TTempDir m_dir;
    TVirtualDisplay m_x;
    std::string m_program, m_folder;
};

// Plays the host inside the test process: one X connection owns the host window, m_host receives
// and sends the command texts, and m_run is the shell as a child process. The tests compare what
// the X server reports, what the host received and what the shell wrote to standard error.
class EmbeddedX11Test : public VirtualDisplayProgramTest {
protected:
    void SetUp() override
    {
        VirtualDisplayProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;

        m_connection = xcb_connect(m_x.display.c_str(), nullptr);
        // xcb_connect returns a connection object even when it fails, so the error state has to be
        // asked for separately.
        ASSERT_EQ(xcb_connection_has_error(m_connection), 0);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_hostWindow = xcb_generate_id(m_connection);
        // The 640 by 480 given here is the size the first test expects the shell's window to take.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_hostWindow, screen->root, 0, 0, 640, 480, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_hostWindow);
        // xcb only buffers requests. Without the flush the shell could be started with the id of a
        // window the server has not created yet.
        xcb_flush(m_connection);
        // The endpoint is opened before any shell starts, so that the shell's first announcement
        // finds a receiver.
        m_host = std::make_unique<TPeerProgram>(m_folder, m_x.display, intptr_t(m_hostWindow));
        ASSERT_TRUE(m_host->Opened());
    }
    void TearDown() override
    {
        // The shell goes first, killed if it still runs, while its host still exists. Closing the
        // connection then destroys the host window, and the server stops last. The null check
        // covers a SetUp that ended early, since TearDown runs then too.
        m_run.reset();
        m_host.reset();
        if (m_connection) xcb_disconnect(m_connection);
        m_x.Stop();
    }

    void StartShell()
    {
        // TProgramRun adds its defaults only where a name is absent, so "xcb" given here wins over
        // "offscreen".
        m_run = std::make_unique<TProgramRun>(
            m_program, std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                                          {"DISPLAY", m_x.display},
                                                          {"HOME", m_dir.Dir()},
                                                          {"XDG_RUNTIME_DIR", m_dir.PathOf("runtime")},
                                                          {"TRADESHELL_HOST_WINDOW", std::to_string(m_hostWindow)}});
    }

    // The handles the host was sent in "SendMsgHandle" texts, in order.
    std::vector<intptr_t> AnnouncedHandles() const
    {
        // A received text starts with the sender's number and a colon. For example, "77:" followed
        // by an order with handle "77" counts, while "78:" with handle "77" does not. The uneven
        // spaces are part of the expected text.
        static const std::regex handle(R"re(^(\d+):<Trader><Order action = "SendMsgHandle"  handle= "(\d+)" /></Trader>$)re");
        std::vector<intptr_t> handles;
        for (const std::string& text : m_host->Received()) {
            std::smatch match;
            // The sender is the window it announces.
            if (std::regex_match(text, match, handle) && match[1] == match[2]) handles.push_back(std::stoll(match[2]));
        }
        return handles;
    }
    // Waits up to 30 seconds for the first announcement. The expectation does not stop the test,
    // so a caller must check for 0 before using the handle.
    intptr_t ShellWindow()
    {
        EXPECT_TRUE(WaitFor([&] { return !AnnouncedHandles().empty(); }, 30s)) << m_run->Stderr();
        const auto handles = AnnouncedHandles();
        return handles.empty() ? 0 : handles.front();
    }
    // Gives 0 when the server has no answer, for instance because the window is gone. The reply is
    // allocated by xcb and belongs to the caller; freeing a null one is harmless.
    xcb_window_t ParentOf(xcb_window_t window) const
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        std::free(tree);
        return parent;
    }
    // Gives 0 by 0 when the window cannot be queried, so a polling caller simply tries again.
    std::pair<int, int> SizeOf(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const std::pair<int, int> size = geometry ? std::pair<int, int>(geometry->width, geometry->height)
                                                  : std::pair<int, int>(0, 0);
        std::free(geometry);
        return size;
    }
    void ResizeHost(uint32_t width, uint32_t height)
    {
        // The values must follow the order of the mask's bits, in which width comes before height.
        const uint32_t values[] = {width, height};
        xcb_configure_window(m_connection, m_hostWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_hostWindow = 0;
    std::unique_ptr<TPeerProgram> m_host;
    std::unique_ptr<TProgramRun> m_run;
};

TEST_F(EmbeddedX11Test, LivesInTheHostWindowFollowsItsSizeAndLeavesOnReleaseWithSpiritClosed)
{
    StartShell();
    const intptr_t shell = ShellWindow();
    ASSERT_NE(shell, 0);
    ASSERT_TRUE(m_run->WaitForText(kShown)) << m_run->Stderr();
    // The shell's window is a direct child of the host's, with no window manager frame between
    // them.
    EXPECT_EQ(ParentOf(xcb_window_t(shell)), m_hostWindow);
    // Sizes are polled, because the shell follows the host in its own process and at its own time.
    EXPECT_TRUE(WaitFor([&] { return SizeOf(xcb_window_t(shell)) == std::pair(640, 480); }, 30s));
    ResizeHost(900, 300);
    EXPECT_TRUE(WaitFor([&] { return SizeOf(xcb_window_t(shell)) == std::pair(900, 300); }, 30s))
        << SizeOf(xcb_window_t(shell)).first << "x" << SizeOf(xcb_window_t(shell)).second;
    EXPECT_TRUE(std::regex_search(m_run->Stderr(), std::regex("SYS Main window embedded title \"     【[^】\n]+】  Ver:\\d+\\.\\d+\\.\\d+\\.\\d+\"")))
        << m_run->Stderr();
    // The display's leading colon is dropped: display ":99" and handle 77 give "cmd-_99-77".
    const std::string endpoint = m_folder + "cmd-" + "_" + m_x.display.substr(1) + "-" + std::to_string(shell);
    EXPECT_TRUE(fs::exists(endpoint));

    m_host->Send(shell, R"(<Trader><Order action="Release"/></Trader>)");
    ASSERT_TRUE(m_run->WaitForText("message box shown: question: ")) << m_run->Stderr();
    // The confirmation's default button is OK.
    ASSERT_TRUE(WaitFor([&] {
        // The key is pressed again on each round, since a press made before the box has the
        // keyboard focus would be lost. The round ends once the program says it is leaving.
        RunProgram({m_x.xdotool, "key", "Return"}, m_x.display, m_dir.PathOf("xdotool.txt"));
        return m_run->Stderr().find("leaving the process") != std::string::npos;
    }, 30s)) << m_run->Stderr();
    EXPECT_EQ(m_run->WaitExit(), 0);
    // Read after the process has ended, so the shell can add nothing behind this text.
    EXPECT_EQ(m_host->Received().back(),
              std::to_string(shell) + R"(:<Trader><Order action = "SpiritClosed"/></Trader>)");
    EXPECT_NE(m_run->Stderr().find("leaving the process: Tfrm_Main.FormClose, exit code 0"), std::string::npos);
    EXPECT_FALSE(fs::exists(endpoint)) << "the way out removes the endpoint";
}

TEST_F(EmbeddedX11Test, TheHostWindowGoingEndsTheShell)
{
    StartShell();
    ASSERT_TRUE(m_run->WaitForText(kShown)) << m_run->Stderr();
    // Destroying a window also destroys its children, so the shell loses its own window together
    // with the host's and must still end with code 0.
    xcb_destroy_window(m_connection, m_hostWindow);
    xcb_flush(m_connection);
    EXPECT_EQ(m_run->WaitExit(), 0);
    EXPECT_NE(m_run->Stderr().find("leaving the process: host window destroyed, exit code 0"), std::string::npos)
        << m_run->Stderr();
}

// The host answers the shell's announcement with its own "MainWndHandle" from inside its handler,
// while the shell still waits for the announcement's answer: each waits on the other at once.
TEST_F(EmbeddedX11Test, HostAndShellSendingToEachOtherAtOnceDoNotDeadlock)
{
    const intptr_t host = intptr_t(m_hostWindow);
    auto replied = std::make_shared<std::atomic<bool>>(false); // the reply is copied for each call
    m_host->SetReply([host, replied](intptr_t sender, const std::string&) -> std::optional<std::pair<intptr_t, std::string>> {
        // exchange gives the old value: false on the first text, which is answered, and true from
        // then on. Without this the shell's second announcement would be answered with another
        // "MainWndHandle", and so on.
        if (replied->exchange(true)) return std::nullopt;
        return std::pair(sender, R"(<Trader><Order action="MainWndHandle" mainHandle=")" + std::to_string(host) +
                                     R"("/></Trader>)");
    });
    StartShell();
    ASSERT_TRUE(m_run->WaitForText(kShown)) << m_run->Stderr();
    // The announcement, and the answer to the host's "MainWndHandle" given inside it.
    ASSERT_TRUE(WaitFor([&] { return AnnouncedHandles().size() == 2; }, 30s)) << m_run->Stderr();
    // The host sent one text of its own, and it was answered rather than timed out.
    EXPECT_EQ(m_host->Statuses(), std::vector<TCopyDataStatus>{TCopyDataStatus::Answered});
    EXPECT_EQ(m_run->Stderr().find("未送达"), std::string::npos) << m_run->Stderr();
    EXPECT_NE(m_run->Stderr().find("SYS Command \"MainWndHandle\" from " + std::to_string(host) + ": accepted"),
              std::string::npos);
    EXPECT_EQ(m_run->Stop(), 0);
}

// Calls the window functions in the test's own process; no shell is started here.
TEST_F(EmbeddedX11Test, TheHostWindowIsAWindowOfThisDisplayAndItsTopMostAncestorIsBelowTheRoot)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_window_t parent = m_hostWindow;
    std::vector<xcb_window_t> nested;
    // Builds host, first child, second child, so the search from the innermost window has to climb
    // two levels to reach the host.
    for (int level = 0; level < 2; ++level) {
        nested.push_back(xcb_generate_id(m_connection));
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, nested.back(), parent, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        parent = nested.back();
    }
    xcb_flush(m_connection);
    // Once openbox manages the host window it sits in a frame of openbox's, which is not the host's.
    ASSERT_TRUE(WaitFor([&] {
        // WM_STATE is set by the window manager once it manages the window. Until the parent is
        // also no longer the root, the check could not tell the host window from the frame around
        // it.
        RunProgram({m_x.xprop, "-id", std::to_string(m_hostWindow), "WM_STATE"}, m_x.display, m_dir.PathOf("state.txt"));
        return m_dir.ReadBytes("state.txt").find("window state:") != std::string::npos &&
               ParentOf(m_hostWindow) != screen->root;
    })) << m_dir.ReadBytes("state.txt");
    const char* previous = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer getenv gave. Afterwards previous serves
    // only to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    // The functions under test run in this process, whose own DISPLAY need not be the virtual one.
    setenv("DISPLAY", m_x.display.c_str(), 1);

    const THostWindow inner = FindHostWindow(std::to_string(nested.back()).c_str());
    EXPECT_EQ(inner.window, intptr_t(nested.back()));
    // The climb stops at the host window and leaves out the frame that openbox put above it.
    EXPECT_EQ(inner.topMost, intptr_t(m_hostWindow));
    EXPECT_EQ(TopMostAncestor(intptr_t(m_hostWindow)), intptr_t(m_hostWindow));
    EXPECT_EQ(TopMostAncestor(0), 0);
    struct TRefusal {
        std::string value;
        const char* problem;
    };
    // One value for each kind of refusal: an id no window was created under, the root window,
    // digits followed by letters, and a negative number.
    for (const TRefusal& refusal : {TRefusal{std::to_string(m_hostWindow + 1000), "不是本显示器的窗口"},
                                    TRefusal{std::to_string(screen->root), "是根窗口"}, TRefusal{"12ab", "不是窗口号"},
                                    TRefusal{"-5", "不是窗口号"}}) {
        const THostWindow refused = FindHostWindow(refusal.value.c_str());
        EXPECT_EQ(refused.window, 0) << refusal.value;
        EXPECT_NE(refused.problem.find(refusal.problem), std::string::npos) << refused.problem;
    }
    // An unset variable is the ordinary start without a host, so it gives no window and no problem
    // text either.
    EXPECT_EQ(FindHostWindow(nullptr).problem, "");
    EXPECT_EQ(FindHostWindow("").window, 0);

    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(EmbeddedX11Test, AValueThatIsNoWindowIsLoggedAndTheShellStartsOnItsOwn)
{
    // Built by hand because StartShell passes the real window. The id 1000 higher belongs to no
    // window, while the host's endpoint stays open to show that nothing is sent to it.
    m_run = std::make_unique<TProgramRun>(
        m_program, std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                                      {"DISPLAY", m_x.display},
                                                      {"HOME", m_dir.Dir()},
                                                      {"XDG_RUNTIME_DIR", m_dir.PathOf("runtime")},
                                                      {"TRADESHELL_HOST_WINDOW", std::to_string(m_hostWindow + 1000)}});
    ASSERT_TRUE(m_run->WaitForText(kShown)) << m_run->Stderr();
    EXPECT_NE(m_run->Stderr().find("SYS Main window shown: fmWorkArea"), std::string::npos) << m_run->Stderr();
    EXPECT_TRUE(m_host->Received().empty());
    EXPECT_EQ(m_run->Stop(), 0);
    // Read after the stop; the log names the refused value and the reason.
    EXPECT_NE(m_run->LogText().find("宿主窗口[" + std::to_string(m_hostWindow + 1000) + "]不是本显示器的窗口"),
              std::string::npos)
        << m_run->LogText();
}

// The whole chain from a shell prompt: tradeshell-send plays the host and starts the real program in
// its window; a second tradeshell-send announces itself as the shell's peer and hides it; the host
// hears the shell's texts; --list names the shell's endpoint.
class SendHostsTheShellTest : public VirtualDisplayProgramTest {
protected:
    // TRADESHELL_DEBUG turns on the lines on standard error, among them the "leaving the process"
    // that the test looks for at the end.
    std::vector<std::string> Environment() const
    {
        return {"DISPLAY=" + m_x.display, "HOME=" + m_dir.Dir(), "XDG_RUNTIME_DIR=" + m_dir.PathOf("runtime"),
                "QT_QPA_PLATFORM=xcb", "TRADESHELL_DEBUG=1"};
    }
    // The shell's handle from the "SendMsgHandle" text the host printed; 0 until it came.
    intptr_t AnnouncedShell() const
    {
        // Searched for rather than matched whole, since the file holds everything the host has
        // printed so far.
        static const std::regex announced(R"re(action = "SendMsgHandle"  handle= "(\d+)")re");
        std::smatch match;
        const std::string out = m_dir.ReadBytes("host.txt");
        return std::regex_search(out, match, announced) ? std::stoll(match[1]) : 0;
    }
    // Runs one command to its end and returns what it printed. Each call in the test names its own
    // output file, so the host's running output is not overwritten; errors go to the same name
    // with ".err".
    std::string Run(const std::vector<std::string>& arguments, const char* output)
    {
        std::vector<std::string> argv{TRADESHELL_SEND};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        TProcess send(argv, Environment(), m_dir.PathOf(output));
        EXPECT_EQ(send.Wait(30s), 0) << m_dir.ReadBytes(std::string(output) + ".err");
        return m_dir.ReadBytes(output);
    }
};

TEST_F(SendHostsTheShellTest, AHostAndACompanionDriveTheEmbeddedShellFromThePrompt)
{
    // What follows "--" is the program that the host starts in its window. It keeps running in the
    // background while the other commands run.
    TProcess host({TRADESHELL_SEND, "--host", "--", m_program + "tradeshell"}, Environment(), m_dir.PathOf("host.txt"));
    ASSERT_TRUE(WaitFor([&] { return AnnouncedShell() != 0; }, 30s))
        << m_dir.ReadBytes("host.txt") << m_dir.ReadBytes("host.txt.err");
    const std::string shell = std::to_string(AnnouncedShell());

    EXPECT_NE(Run({"--list"}, "list.txt").find(shell), std::string::npos);
    const std::string sent =
        Run({"--peer", shell, R"(<Trader><Order action="SpiritHide"/></Trader>)"}, "peer.txt");
    EXPECT_NE(sent.find("sent to " + shell + ": answer 0"), std::string::npos) << sent;
    // The host hears of the hiding through its own channel, not through the companion's answer, so
    // its output is polled.
    EXPECT_TRUE(WaitFor([&] { return m_dir.ReadBytes("host.txt").find(R"(action = "SpiritStation" value = "0")") != std::string::npos; }, 30s))
        << m_dir.ReadBytes("host.txt") << m_dir.ReadBytes("host.txt.err");

    // The host passes SIGTERM on; the shell ends its own way, with its endpoint.
    host.Stop();
    EXPECT_NE(m_dir.ReadBytes("host.txt.err").find("leaving the process"), std::string::npos)
        << m_dir.ReadBytes("host.txt.err");
    // The handle was listed while the shell ran; its absence now shows that the endpoint went with
    // the shell.
    EXPECT_EQ(Run({"--list"}, "list-after.txt").find(shell), std::string::npos);
}

} // namespace
} // namespace tradeshell::test
