// The launcher on installations in a temporary folder (TRADESHELL_LIB_DIR): how it assembles a
// user's program folder, brings it up to date and refuses what it cannot start.
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace tradeshell::test;

namespace {

// Runs the launcher script in a shell and checks the program folder it leaves behind. SetUp lays
// out two installations, "default" and "acme", and a small script that takes the program's place.
// Launch points HOME, XDG_DATA_HOME and TRADESHELL_LIB_DIR into m_dir, so a run works on the
// temporary folder and not on the real user's; Output then gives what the launcher printed, and
// Folder the place to look in. A test that needs a newer installation changes the files between
// two launches.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program: writes how it was started, so that the test sees its file name and folder.
        m_dir.WriteBytes("lib/tradeshell", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >\"$(dirname \"$0\")/started.txt\"\n");
        // The program is executed through a link, and the execute bit that counts is the one on
        // this target file.
        chmod(m_dir.PathOf("lib/tradeshell").c_str(), 0755);
        Write("default", ".version", "7");
        // Config.ini is in both installations, so its text shows which one won; Skins/Skin.xml is
        // only in the default one and has to come through from there.
        Write("default", "Config.ini", "default config");
        Write("default", "Skins/Skin.xml", "default skin");
        Write("acme", ".version", "1");
        Write("acme", "Config.ini", "acme config 1");
        Write("acme", "Custom.ini", "acme custom");
        Write("acme", "Proxy.ini", "acme proxy");
        Write("acme", "Users/Skin.ini", "acme users skin");
        Write("acme", "Modules/Quotes/Quotes.so", "module");
        Write("acme", "Message.ini", "messages");
        Write("acme", "Old.ini", "only in version 1");
        fs::create_directories(m_dir.PathOf("home"));
    }

    void Write(const std::string& installation, const std::string& file, const std::string& text)
    {
        m_dir.WriteBytes("lib/installations/" + installation + "/" + file, text);
    }
    std::string Installed(const std::string& installation, const std::string& file) const
    {
        return m_dir.PathOf("lib/installations/" + installation + "/" + file);
    }
    // The arguments go into the command unquoted, so the caller quotes what needs it. An empty
    // dataHome sets XDG_DATA_HOME to an empty string, which also hides a value from the
    // environment the tests run in.
    int Launch(const std::string& arguments, const std::string& dataHome = "")
    {
        return RunShell("HOME='" + m_dir.PathOf("home") + "' XDG_DATA_HOME='" + dataHome + "' TRADESHELL_LIB_DIR='" +
                            m_dir.PathOf("lib") + "' '" + TRADESHELL_SOURCE + "/packaging/launcher/tradeshell' " +
                            arguments,
                        m_dir.PathOf("launcher.txt"));
    }
    std::string Output() const { return ReadWholeFile(m_dir.PathOf("launcher.txt")); }
    fs::path Folder() const { return m_dir.PathOf("home/.local/share/tradeshell/acme"); }

    TTempDir m_dir;
};

} // namespace

TEST_F(LauncherTest, AssemblesTheUsersFolderAndStartsTheProgramFromIt)
{
    ASSERT_EQ(Launch("--installation acme 1 'trader 01'"), 0) << Output();
    // The script writes started.txt beside its own $0; a launcher that resolved the link first
    // would leave it in lib instead.
    const fs::path folder = Folder();
    // Started by the link's path, with the parameters as given.
    EXPECT_EQ(ReadWholeFile(folder / "started.txt"), (folder / "tradeshell").string() + "\n1\ntrader 01\n");
    EXPECT_EQ(fs::read_symlink(folder / "tradeshell"), m_dir.PathOf("lib/tradeshell"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // Links to the installed files, the named installation over the default one.
    EXPECT_EQ(fs::read_symlink(folder / "Modules/Quotes/Quotes.so"), Installed("acme", "Modules/Quotes/Quotes.so"));
    EXPECT_EQ(fs::read_symlink(folder / "Skins/Skin.xml"), Installed("default", "Skins/Skin.xml"));
    // Folders are real and only files are links, so the user's own files can lie beside installed
    // ones without landing in the installation.
    EXPECT_FALSE(fs::is_symlink(folder / "Modules"));
    // Copies of what the program writes.
    for (const char* copied : {"Config.ini", "Custom.ini", "Proxy.ini", "Users/Skin.ini"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / copied))) << copied;
    EXPECT_EQ(ReadWholeFile(folder / "Config.ini"), "acme config 1");
    EXPECT_TRUE(fs::is_directory(folder / "Logs"));
    EXPECT_FALSE(fs::exists(folder / ".version"));
    // The default installation's version comes first, then the named one's: 7 and 1.
    EXPECT_EQ(ReadWholeFile(folder / ".installation/version"), "7/1\n");
}

TEST_F(LauncherTest, ANewVersionUpdatesTheFolderAndKeepsWhatIsTheUsers)
{
    ASSERT_EQ(Launch("--installation acme --prepare"), 0) << Output();
    const fs::path folder = Folder();
    EXPECT_EQ(Output(), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "started.txt")) << "--prepare starts nothing";
    for (const char* mine : {"Custom.ini", "Proxy.ini", "Users/Skin.ini", "Logs/day.log", "Users/T001/Login.ini"})
        WriteWholeFile(folder / mine, "mine");
    fs::remove(folder / "Skins/Skin.xml");
    // Writing to Message.ini directly would follow the link and change the installed file; the
    // rename replaces the link itself.
    WriteWholeFile(folder / "Message.ini.tmp", "own messages");
    fs::rename(folder / "Message.ini.tmp", folder / "Message.ini"); // the user's file in place of a link

    Write("acme", ".version", "2");
    Write("acme", "Config.ini", "acme config 2");
    Write("acme", "Custom.ini", "acme custom 2");
    Write("acme", "Modules/News/News.so", "new module");
    fs::remove(Installed("acme", "Old.ini"));
    ASSERT_EQ(Launch("--installation=acme --prepare"), 0) << Output();

    for (const char* mine : {"Custom.ini", "Proxy.ini", "Users/Skin.ini", "Logs/day.log", "Users/T001/Login.ini"})
        EXPECT_EQ(ReadWholeFile(folder / mine), "mine") << mine;
    EXPECT_EQ(ReadWholeFile(folder / "Message.ini"), "own messages");
    // Config.ini is a copy like Custom.ini, but a new version replaces it.
    EXPECT_EQ(ReadWholeFile(folder / "Config.ini"), "acme config 2");
    EXPECT_EQ(fs::read_symlink(folder / "Modules/News/News.so"), Installed("acme", "Modules/News/News.so"));
    EXPECT_EQ(fs::read_symlink(folder / "Skins/Skin.xml"), Installed("default", "Skins/Skin.xml"));
    // symlink_status looks at the link itself. A plain exists on the path would follow a leftover
    // link to the removed target and report false, hiding the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Old.ini"))) << "a file the installation dropped goes";
    EXPECT_EQ(ReadWholeFile(folder / ".installation/version"), "7/2\n");
}

TEST_F(LauncherTest, TheDataFolderIsXdgDataHomeWhenItIsAbsolute)
{
    ASSERT_EQ(Launch("--installation acme --prepare", m_dir.PathOf("data")), 0) << Output();
    EXPECT_EQ(Output(), m_dir.PathOf("data/tradeshell/acme") + "\n");
    // A relative value is passed over, and the folder is the one under HOME again.
    ASSERT_EQ(Launch("--installation acme --prepare", "relative/data"), 0) << Output();
    EXPECT_EQ(Output(), Folder().string() + "\n");
}

TEST_F(LauncherTest, RefusesWhatItCannotStart)
{
    // The quotes in the third case hand over an empty name, which ends with status 1; leaving the
    // name out altogether, as in the last check, ends with 2.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--installation ../acme", "\"../acme\" is not an installation name"},
        {"--installation Acme", "\"Acme\" is not an installation name"},
        {"--installation ''", "\"\" is not an installation name"},
        {"--installation other", "no installation \"other\" in " + m_dir.PathOf("lib/installations")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Launch(c.arguments), 1) << c.arguments;
        EXPECT_EQ(Output(), "tradeshell: " + c.message + "\n") << c.arguments;
    }
    // A refusal comes before any folder is made, so a mistyped name leaves nothing in the user's
    // home.
    EXPECT_FALSE(fs::exists(m_dir.PathOf("home/.local/share/tradeshell")));
    EXPECT_EQ(Launch("--installation"), 2);
}
