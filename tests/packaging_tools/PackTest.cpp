// tradeshell-pack on a firm's folder in a temporary folder: the package it makes (read back with
// dpkg-deb) and the input it refuses. Needs no root: dpkg-deb makes root-owned packages as any user.
#include "support/ShellCommand.h"
#include "support/TempDir.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tradeshell::test;

namespace {

// Packs a small firm's folder with tradeshell-pack and checks the package or the refusal. SetUp
// fills firm/ with files that belong in the package and some that must stay out of it. Pack runs
// the tool with out/ as its target, and Deb asks dpkg-deb about the result. Deb looks for the
// fixed file name acme-client_2.1_all.deb, so it needs a successful Pack with kNamed first.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps gtest from running the test body, so no test meets a folder that
        // was not filled.
        if (access("/usr/bin/dpkg-deb", X_OK) != 0) GTEST_SKIP() << "dpkg-deb is missing: not a Debian system";
        // The file is written in GB18030 while the tests look for the title in UTF-8, so the tool
        // has to convert it on the way into the control and desktop files.
        m_dir.WriteBytes("firm/Config.ini", tradeshell::Utf8ToGb18030("[system]\r\nAppTitle = 艾克米交易\r\n"));
        m_dir.WriteBytes("firm/Modules/Quotes/Quotes.ini", "[Quotes]\r\n");
        m_dir.WriteBytes("firm/Logs/20261221.log", "a test run's log");
        m_dir.WriteBytes("firm/tradeshell", "a program file left in the folder");
        m_dir.WriteBytes("firm/tradeshell.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // The target counts from the link's own folder: seen from firm/Modules, ../Config.ini is
        // firm/Config.ini, which is still inside.
        fs::create_symlink("../Config.ini", m_dir.PathOf("firm/Modules/Config.ini"));
        fs::create_directories(m_dir.PathOf("out"));
    }

    int Pack(const std::string& arguments)
    {
        return RunShell(std::string("'") + TRADESHELL_SOURCE + "/tools/pack/tradeshell-pack' '" + m_dir.PathOf("firm") +
                            "' --output '" + m_dir.PathOf("out") + "' " + arguments,
                        m_dir.PathOf("pack.txt"));
    }
    std::string Output() const { return ReadWholeFile(m_dir.PathOf("pack.txt")); }
    std::string Deb(const std::string& what)
    {
        RunShell("dpkg-deb " + what + " '" + m_dir.PathOf("out/acme-client_2.1_all.deb") + "'", m_dir.PathOf("deb.txt"));
        return ReadWholeFile(m_dir.PathOf("deb.txt"));
    }

    TTempDir m_dir;
};

// Without the single quotes the shell would take the < and > of the address as redirections.
constexpr char kNamed[] = "--name acme-client --version 2.1 --maintainer 'Acme IT <it@acme.example>'";

} // namespace

TEST_F(PackTest, MakesAPackageOfTheInstallationThatDependsOnTheShell)
{
    ASSERT_EQ(Pack(kNamed), 0) << Output();
    EXPECT_EQ(Output(), m_dir.PathOf("out/acme-client_2.1_all.deb") + "\n");
    const std::string control = Deb("-f");
    // The newline closes the value: a version 2.1.1 would not match "Version: 2.1\n".
    for (const char* line : {"Package: acme-client\n", "Version: 2.1\n", "Architecture: all\n", "Depends: tradeshell\n",
                             "Maintainer: Acme IT <it@acme.example>\n", "Section: misc\n", "Priority: optional\n",
                             "Description: 艾克米交易 trading client\n"})
        EXPECT_NE(control.find(line), std::string::npos) << line << " in\n" << control;

    // The listing has one line per entry with the path after a blank, so the blank in front and
    // the newline behind make the checks below match whole paths.
    const std::string contents = Deb("-c");
    const std::string installation = "./usr/lib/tradeshell/installations/acme-client/";
    for (const std::string& file : {installation + "Config.ini", installation + ".version",
                                    installation + "Modules/Quotes/Quotes.ini", std::string("./usr/bin/acme-client"),
                                    std::string("./usr/share/applications/acme-client.desktop"),
                                    std::string("./usr/share/icons/hicolor/scalable/apps/acme-client.svg")})
        EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << file << " in\n" << contents;
    // A link inside the folder goes in as the file; what the program writes and its file stay out.
    EXPECT_NE(contents.find("-rw-r--r-- root/root"), std::string::npos);
    EXPECT_NE(contents.find(" " + installation + "Modules/Config.ini\n"), std::string::npos);
    // dpkg-deb lists a symbolic link as "name -> target", so no arrow means that no link got in.
    EXPECT_EQ(contents.find(" -> "), std::string::npos) << contents;
    EXPECT_EQ(contents.find("Logs"), std::string::npos) << contents;
    EXPECT_EQ(contents.find(installation + "tradeshell\n"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("rw-rw"), std::string::npos) << "read-only for users:\n" << contents;

    // Unpacking with -x installs nothing, which is why it works without root.
    RunShell("dpkg-deb -x '" + m_dir.PathOf("out/acme-client_2.1_all.deb") + "' '" + m_dir.PathOf("root") + "'",
             m_dir.PathOf("x.txt"));
    const std::string desktop = ReadWholeFile(m_dir.PathOf("root/usr/share/applications/acme-client.desktop"));
    EXPECT_NE(desktop.find("\nName=艾克米交易\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nExec=acme-client\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=acme-client\n"), std::string::npos) << desktop;
    EXPECT_NE(ReadWholeFile(m_dir.PathOf("root/usr/bin/acme-client"))
                  .find("exec /usr/bin/tradeshell --installation acme-client \"$@\"\n"),
              std::string::npos);
    EXPECT_EQ(ReadWholeFile(m_dir.PathOf("root/usr/lib/tradeshell/installations/acme-client/.version")), "2.1\n");
}

TEST_F(PackTest, RefusesUnsafeInputWithAClearMessage)
{
    // link and target stay empty in the cases that are about the arguments alone.
    const struct {
        std::string arguments, message;
        std::string link = {}, target = {};
    } cases[] = {
        {"--name Acme --version 1 --maintainer 'A <a@b.example>'", "\"Acme\" is not a Debian package name"},
        {"--name 'a b' --version 1 --maintainer 'A <a@b.example>'", "\"a b\" is not a Debian package name"},
        {"--name ../x --version 1 --maintainer 'A <a@b.example>'", "\"../x\" is not a Debian package name"},
        {"--name tradeshell --version 1 --maintainer 'A <a@b.example>'", "\"tradeshell\" belongs to tradeshell's own"},
        {"--name acme --version x1 --maintainer 'A <a@b.example>'", "\"x1\" is not a Debian version"},
        {"--name acme --version 1 --maintainer root", "\"root\" is not of the form NAME <ADDRESS>"},
        {"--name acme --version 1 --maintainer 'A <a@b.example>'", "the link Skins points out of the folder", "Skins",
         "/etc"},
        {"--name acme --version 1 --maintainer 'A <a@b.example>'", "the link Users/passwd points out of the folder",
         "Users/passwd", "../../../../../../../etc/passwd"},
        {"--name acme --version 1 --maintainer 'A <a@b.example>'", "the link Modules/Again does not point to a file",
         "Modules/Again", "../Modules"},
        {"--name acme --version 1 --maintainer 'A <a@b.example>'", "the link Loop leads nowhere (to Loop)", "Loop",
         "Loop"},
    };
    // The cases share one firm folder, so a case takes its link away again at the end; left there,
    // the Skins link would be found by the cases after it too.
    for (const auto& c : cases) {
        const fs::path link = m_dir.PathOf("firm/" + c.link);
        if (!c.link.empty()) {
            fs::create_directories(link.parent_path());
            // The target need not exist when the link is made, so Loop can point to itself.
            fs::create_symlink(c.target, link);
        }
        EXPECT_EQ(Pack(c.arguments), 1) << c.arguments;
        EXPECT_NE(Output().find("tradeshell-pack: " + c.message), std::string::npos) << Output();
        // A refusal must not leave a half-made package behind.
        EXPECT_TRUE(fs::is_empty(m_dir.PathOf("out"))) << c.arguments;
        if (!c.link.empty()) fs::remove(link);
    }
    // This comes last because the folder stays without its Config.ini from here on. The arguments
    // are the ones that succeed in the first test, so only the missing file can be the reason.
    fs::remove(m_dir.PathOf("firm/Config.ini"));
    EXPECT_EQ(Pack(kNamed), 1);
    EXPECT_NE(Output().find("has no Config.ini: not an installation folder"), std::string::npos) << Output();
}
