// The lock screen under a real X server: Xvfb with openbox as the window manager, the lock in a
// child process on the xcb platform, and real key events sent with xdotool (XTest). Shows that the
// lock window grabs the keyboard, so that the window manager's Alt+Tab, Alt+F4 and friends never
// act, that the lock's filter swallows them, that the right Windows key and the password get
// through, and that the grab moves to the error box and comes back.
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tradeshell::test;

std::vector<std::string> Lines(const TTempDir& dir, const std::string& file)
{
    std::vector<std::string> lines;
    if (!dir.Exists(file)) return lines;
    std::istringstream in(dir.ReadBytes(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string LastHolder(const std::vector<std::string>& lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->starts_with("holder ")) return *line;
    return {};
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Lines of the child starting with word and the keysym (hexadecimal, as the child writes it).
bool HasKey(const std::vector<std::string>& lines, const std::string& word, uint32_t keysym)
{
    std::ostringstream prefix;
    prefix << word << ' ' << std::hex << keysym;
    for (const std::string& line : lines)
        if (line == prefix.str() || line.starts_with(prefix.str() + ' ')) return true;
    return false;
}

class LockX11Test : public ::testing::Test {
protected:
    void SetUp() override { m_x.Start(m_dir); }
    void TearDown() override
    {
        m_child.reset();
        m_x.Stop();
    }

    void StartLock()
    {
        m_child = std::make_unique<TProcess>(
            std::vector<std::string>{SHELL_LOCK_CHILD, m_dir.Dir()},
            std::vector<std::string>{"DISPLAY=" + m_x.display, "QT_QPA_PLATFORM=xcb", "HOME=" + m_dir.Dir()},
            m_dir.PathOf("child.txt"));
        ASSERT_TRUE(m_child->Started());
    }
    std::vector<std::string> Child() const { return Lines(m_dir, "child.txt"); }
    bool ChildSaid(const std::string& line) const { return HasLine(Child(), line); }
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv{m_x.xdotool, "key", "--delay", "40"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunProgram(argv, m_x.display, m_dir.PathOf("xdotool.txt")), 0) << m_dir.ReadBytes("xdotool.txt");
    }

    TTempDir m_dir;
    TVirtualDisplay m_x;
    std::unique_ptr<TProcess> m_child;
};

} // namespace

TEST_F(LockX11Test, GrabsTheKeyboardSwallowsTheSwitchKeysAndLetsThePasswordThrough)
{
    StartLock();
    ASSERT_TRUE(WaitFor([&] { return ChildSaid("grabbed"); }))
        << m_dir.ReadBytes("child.txt") << m_dir.ReadBytes("child.txt.err");

    Keys({"alt+Tab", "alt+F4", "ctrl+Escape", "alt+Escape", "ctrl+space", "Super_L", "Print", "Super_R", "alt+space"});
    // A wrong password: the error box takes the grab; Enter there closes it and the grab comes back.
    Keys({"w", "Return"});
    ASSERT_TRUE(WaitFor([&] { return ChildSaid("holder tradeshell::Tfrm_Dialog"); })) << m_dir.ReadBytes("child.txt");
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return LastHolder(Child()) == "holder tradeshell::TfrmLockScreen"; }))
        << m_dir.ReadBytes("child.txt");
    Keys({"p", "a", "s", "s", "1", "Return"});
    EXPECT_EQ(m_child->Wait(30s), 3) << m_dir.ReadBytes("child.txt") << m_dir.ReadBytes("child.txt.err");

    const auto lines = Child();
    EXPECT_TRUE(HasLine(lines, "unlocked")) << m_dir.ReadBytes("child.txt");
    // Every key came to the process: the window manager got none of them.
    for (uint32_t keysym : {0xFF09u, 0xFFC1u, 0xFF1Bu, 0x20u, 0xFFEBu, 0xFF61u, 0xFFECu}) {
        SCOPED_TRACE(keysym);
        EXPECT_TRUE(HasKey(lines, "seen", keysym));
    }
    // The filter let none of the switch keys through; the right Windows key and Alt+Space did.
    for (uint32_t keysym : {0xFF09u, 0xFFC1u, 0xFF1Bu, 0xFFEBu, 0xFF61u, 0xFFE9u}) {
        SCOPED_TRACE(keysym);
        EXPECT_FALSE(HasKey(lines, "passed", keysym));
    }
    EXPECT_TRUE(HasKey(lines, "passed", 0xFFECu));
    EXPECT_TRUE(HasKey(lines, "passed", 0x70u)) << "p of the password";
}
