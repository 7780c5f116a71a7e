// The Debian packages for real: built from this build folder with cpack, installed with apt on this
// machine, started from their desktop entries under a virtual X server, upgraded and purged; the
// same for a firm's package made with tradeshell-pack. Needs root and dpkg; everything installed is
// purged again, also when a check fails.
#include "support/ShellCommand.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"
#include "support/WaitFor.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tradeshell::test;

namespace {

constexpr char kLib[] = "/usr/lib/tradeshell";
constexpr char kDemoInstallation[] = "/usr/lib/tradeshell/installations/demo";
constexpr char kFirm[] = "acme-client";
// SetUp skips the test when any of these is installed, and TearDown purges those it finds. A
// package that a new test installs must be added here, or it stays on the machine.
const std::vector<std::string> kAllPackages = {kFirm, "tradeshell-demo", "tradeshell-sdk-dev", "tradeshell"};
// Written as Demo.ini and later compared byte for byte, so both sides use this one constant.
constexpr char kAutoLogin[] = "[Login]\r\nAutoTraderID=T001\r\nAutoPassword=888888\r\n";

// The next version: the last number one higher.
std::string NextVersion(const std::string& version)
{
    // For example 1.4.9 becomes "1.4." plus 10, so 1.4.10. Without a dot rfind gives npos, npos +
    // 1 is 0, and the whole text counts as the number: 7 becomes 8.
    const size_t dot = version.rfind('.');
    return version.substr(0, dot + 1) + std::to_string(std::stoi(version.substr(dot + 1)) + 1);
}

bool Installed(const std::string& package)
{
    // The exit code is that of grep, the last command of the pipe. A package that was removed but
    // left its configuration has another status text and does not count; for an unknown package
    // dpkg-query prints nothing to match.
    return std::system(("dpkg-query -W -f='${Status}' " + package + " 2>/dev/null | grep -q 'install ok installed'")
                           .c_str()) == 0;
}

// The command of a desktop entry's Exec line, its program found in /usr/bin.
std::vector<std::string> ExecCommand(const std::string& desktopFile)
{
    std::ifstream in(desktopFile);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests only the start of the line. The first Exec line is used, and
        // later ones, such as those of extra actions, are not reached.
        if (line.rfind("Exec=", 0) != 0) continue;
        std::vector<std::string> words;
        // Words are split at white space only, without regard to quotes. "Exec=prog -a" gives
        // /usr/bin/prog and -a; a program that already has a slash in its name stays as it is.
        std::istringstream split(line.substr(5));
        for (std::string word; split >> word;) words.push_back(word);
        if (!words.empty() && words[0].find('/') == std::string::npos) words[0] = "/usr/bin/" + words[0];
        return words;
    }
    // A file that is missing or has no Exec line gives an empty command, which
    // StartFromDesktopEntry reports as a failure.
    return {};
}

// The packages of both versions, made once for the whole program.
struct TPackages {
    // The packages live in this folder, so they last until TearDownTestSuite drops the record.
    TTempDir dir;
    std::string version = TRADESHELL_VERSION, next = NextVersion(TRADESHELL_VERSION);
    std::string Deb(const std::string& package, const std::string& v) const
    {
        // Each version has its own folder, for example 1.4.9/tradeshell_1.4.9_amd64.deb. The name
        // has to match what cpack writes for the amd64 architecture.
        return dir.PathOf(v + "/" + package + "_" + v + "_amd64.deb");
    }
};

class PackagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Leaves s_packages null. SetUp skips every test under the same two conditions, so no test
        // body uses the null pointer; keep the conditions the same in both places.
        if (geteuid() != 0 || access("/usr/bin/dpkg", X_OK) != 0) return;
        s_packages = std::make_unique<TPackages>();
        for (const std::string& v : {s_packages->version, s_packages->next}) {
            // Both versions come from the same build, and only CPACK_PACKAGE_VERSION differs. An
            // upgrade therefore changes the version and nothing else.
            const std::string command = std::string("cpack --config '") + TRADESHELL_BUILD_DIR +
                                        "/CPackConfig.cmake' -B '" + s_packages->dir.PathOf(v) +
                                        "' -D CPACK_PACKAGE_VERSION=" + v;
            // Stops at the first failure with s_built false. SetUp then fails each test and prints
            // the output of both runs.
            s_built = RunShell(command, s_packages->dir.PathOf("cpack-" + v + ".txt")) == 0;
            if (!s_built) return;
        }
    }
    static void TearDownTestSuite() { s_packages.reset(); }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown still
        // runs. All skips therefore come before m_purgeAtEnd is set.
        if (geteuid() != 0) GTEST_SKIP() << "installing packages needs root";
        if (access("/usr/bin/dpkg", X_OK) != 0) GTEST_SKIP() << "dpkg is missing: not a Debian system";
        for (const std::string& package : kAllPackages)
            if (Installed(package))
                GTEST_SKIP() << package << " is installed on this machine; the test would replace it";
        ASSERT_TRUE(s_built) << ReadWholeFile(s_packages->dir.PathOf("cpack-" + s_packages->version + ".txt"))
                             << ReadWholeFile(s_packages->dir.PathOf("cpack-" + s_packages->next + ".txt"));
        // From here on the packages are known to have been absent, so whatever TearDown finds was
        // installed by the test. Set any earlier, a skipped test would purge the machine's own
        // packages.
        m_purgeAtEnd = true;
        fs::create_directories(m_dir.PathOf("home"));
        fs::create_directories(m_dir.PathOf("run"));
        // The folder serves as XDG_RUNTIME_DIR, which must be open to its owner only, mode 0700.
        fs::permissions(m_dir.PathOf("run"), fs::perms::owner_all);
        // A fatal failure inside a helper only leaves that helper. This wrapper, used throughout
        // the file, makes it end the caller as well.
        ASSERT_NO_FATAL_FAILURE(m_display.Start(m_dir));
    }
    void TearDown() override
    {
        // Comes before the early return, so the display is stopped for skipped tests too.
        m_display.Stop();
        if (!m_purgeAtEnd) return;
        // Asks again what is installed, as the test may have purged some or all of its packages
        // itself, or failed halfway through.
        std::string present;
        for (const std::string& package : kAllPackages)
            if (Installed(package)) present += " " + package;
        if (!present.empty()) Apt("purge" + present);
        // What no package owns (a program that wrote into its installation) goes too.
        if (fs::exists(kLib)) {
            ADD_FAILURE() << "files nobody installed were left in " << kLib;
            fs::remove_all(kLib);
        }
    }

    // apt-get, waiting for the package lock when other installs run.
    int Apt(const std::string& arguments)
    {
        // Noninteractive with -y, so no question can stall the test, and up to 600 seconds of
        // waiting for the lock. Each call writes its output to apt.txt, which the callers print on
        // failure.
        return RunShell("DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends " +
                         arguments,
                     m_dir.PathOf("apt.txt"));
    }
    void Install(const std::vector<std::string>& debs)
    {
        // All files go into one apt-get call, so packages that depend on each other are resolved
        // together, whatever their order in the list.
        std::string files;
        for (const std::string& deb : debs) files += " '" + deb + "'";
        ASSERT_EQ(Apt("install" + files), 0) << ReadWholeFile(m_dir.PathOf("apt.txt"));
    }
    void Purge(const std::string& packages) { ASSERT_EQ(Apt("purge " + packages), 0) << ReadWholeFile(m_dir.PathOf("apt.txt")); }

    fs::path UserFolder(const std::string& installation) const
    {
        // This is the default data folder below HOME. It applies because StartFromDesktopEntry
        // passes an empty XDG_DATA_HOME, which counts as not set.
        return fs::path(m_dir.PathOf("home/.local/share/tradeshell")) / installation;
    }

    // Starts the desktop entry's command as the user, waits for the line (the main window's by
    // default) on the debug sink and ends it again.
    void StartFromDesktopEntry(const std::string& desktopFile, const std::string& awaited = "main window shown")
    {
        const std::vector<std::string> command = ExecCommand(desktopFile);
        ASSERT_FALSE(command.empty()) << desktopFile << " has no Exec line";
        // Each start gets its own output file. With a shared one, the wait below could find the
        // awaited line of an earlier start.
        const std::string output = m_dir.PathOf("client-" + std::to_string(++m_starts) + ".txt");
        // The environment points the program at the virtual display and at a home folder inside
        // m_dir, so the real user's data is not used. TRADESHELL_DEBUG=1 goes with the lines
        // awaited below.
        TProcess client(command,
                        {"DISPLAY=" + m_display.display, "HOME=" + m_dir.PathOf("home"), "XDG_DATA_HOME=",
                         "XDG_RUNTIME_DIR=" + m_dir.PathOf("run"), "QT_QPA_PLATFORM=xcb", "TRADESHELL_DEBUG=1"},
                        output);
        ASSERT_TRUE(client.Started());
        // The lines are looked for in the error output, in the file ending in .err. The result is
        // kept and asserted only after Stop, so the client is ended on success and on time-out
        // alike.
        const bool shown = WaitFor([&] { return ReadWholeFile(output + ".err").find(awaited) != std::string::npos; }, 90s);
        client.Stop();
        ASSERT_TRUE(shown) << command[0] << " never wrote \"" << awaited << "\":\n" << ReadWholeFile(output + ".err");
    }

    // What the user leaves in the folder, which no upgrade may touch.
    static void LeaveUserFiles(const fs::path& folder)
    {
        // Appends to the Custom.ini that is already there, so this must run after a first start of
        // the client. The two markers are files that the program does not know.
        WriteWholeFile(folder / "Custom.ini", ReadWholeFile(folder / "Custom.ini") + "[Test]\r\nMarker=kept\r\n");
        WriteWholeFile(folder / "Logs/marker.log", "kept");
        WriteWholeFile(folder / "Users/T001/marker.txt", "kept");
    }
    static void ExpectUserFiles(const fs::path& folder)
    {
        EXPECT_NE(ReadWholeFile(folder / "Custom.ini").find("Marker=kept"), std::string::npos);
        EXPECT_EQ(ReadWholeFile(folder / "Logs/marker.log"), "kept");
        EXPECT_EQ(ReadWholeFile(folder / "Users/T001/marker.txt"), "kept");
        // Demo.ini is written by the tests before the first start, as a plain file where the
        // folder would otherwise hold a link into the installation.
        EXPECT_EQ(ReadWholeFile(folder / "Demo.ini"), kAutoLogin) << "the user's own file in place of a link stays";
    }
    // A link to a file an older version had, and a link the user removed: both put right by an update.
    static void DisturbLinks(const fs::path& folder, const std::string& installation)
    {
        // The target does not exist in the installation, so the link dangles, as it would after an
        // update that dropped the file.
        fs::create_symlink(installation + "/Gone.ini", folder / "Gone.ini");
        fs::remove(folder / "Message.ini");
    }
    static void ExpectLinksPutRight(const fs::path& folder, const std::string& installation)
    {
        // is_symlink looks at the link itself. fs::exists would follow it and report a dangling
        // link as absent, so a leftover would go unnoticed.
        EXPECT_FALSE(fs::is_symlink(folder / "Gone.ini"));
        EXPECT_EQ(fs::read_symlink(folder / "Message.ini"), installation + "/Message.ini");
    }
    static void ExpectAssembled(const fs::path& folder, const std::string& installation, const std::string& stamp)
    {
        // read_symlink gives the text of the link and throws when the path is not one, so these
        // lines check both that it is a link and where it points.
        EXPECT_EQ(fs::read_symlink(folder / "tradeshell"), std::string(kLib) + "/tradeshell");
        EXPECT_EQ(fs::read_symlink(folder / "SysModule.so"), installation + "/SysModule.so");
        EXPECT_EQ(fs::read_symlink(folder / "Modules/Quotes/Quotes.so"), installation + "/Modules/Quotes/Quotes.so");
        // is_directory follows links, so the second half is needed to show that Modules is a real
        // folder whose files are linked one by one.
        EXPECT_TRUE(fs::is_directory(folder / "Modules") && !fs::is_symlink(folder / "Modules"));
        // symlink_status does not follow links. With plain is_regular_file, a link to the
        // installed Config.ini would pass as well.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "Config.ini"))) << "a copy the program may write";
        // The stamp is the program's version, a slash and the installation's version, for example
        // 1.4.9/1.0, so a change of either one shows.
        EXPECT_EQ(ReadWholeFile(folder / ".installation/version"), stamp + "\n");
        // marker.log is left out because LeaveUserFiles wrote it. Counting it would let the check
        // pass after an upgrade even if the program logged nothing.
        bool programLog = false;
        for (const auto& entry : fs::directory_iterator(folder / "Logs"))
            programLog = programLog || (entry.path().extension() == ".log" && entry.path().filename() != "marker.log");
        EXPECT_TRUE(programLog) << "the program writes its log into the user's folder";
    }

    // The two static members are shared by the tests of the suite, so cpack runs once for them
    // all. The members after them are new for each test.
    static std::unique_ptr<TPackages> s_packages;
    static bool s_built;
    TTempDir m_dir;
    TVirtualDisplay m_display;
    bool m_purgeAtEnd = false;
    int m_starts = 0;
};

std::unique_ptr<TPackages> PackagesTest::s_packages;
bool PackagesTest::s_built = false;

} // namespace

TEST_F(PackagesTest, InstallStartUpgradeAndPurgeTheDemo)
{
    const TPackages& p = *s_packages;
    // The three packages are installed together, so the dependency of the -dev package on the
    // program is met by a file from the same call.
    ASSERT_NO_FATAL_FAILURE(Install({p.Deb("tradeshell", p.version), p.Deb("tradeshell-sdk-dev", p.version),
                                     p.Deb("tradeshell-demo", p.version)}));
    EXPECT_TRUE(fs::is_regular_file("/usr/share/icons/hicolor/48x48/apps/tradeshell.png"));
    EXPECT_TRUE(fs::is_regular_file("/usr/include/tradeshell/module.h"));
    // The SDK on /usr serves a module that calls the business services: it finds the package without a
    // prefix path and links the program's library; the -dev package depends on the program.
    EXPECT_TRUE(fs::is_regular_file("/usr/include/tradeshell/remote/DataServiceProxy.h"));
    const std::string module = m_dir.PathOf("remote-module");
    // The && makes the command fail when either configuring or building fails, and the output of
    // the run is printed then.
    EXPECT_EQ(RunShell(std::string("{ cmake -S '") + TRADESHELL_SOURCE + "/tests/sdk/remote-module' -B '" + module +
                           "' && cmake --build '" + module + "'; }",
                       m_dir.PathOf("remote-module.txt")),
              0)
        << ReadWholeFile(m_dir.PathOf("remote-module.txt"));
    // The -x demands that the whole dependency line matches, so the -dev package must name exactly
    // this version of the program and nothing further.
    EXPECT_EQ(RunShell("dpkg-query -W -f='${Depends}' tradeshell-sdk-dev | grep -qx 'tradeshell (= " + p.version + ")'",
                       m_dir.PathOf("depends.txt")),
              0);
    if (access("/usr/bin/appstreamcli", X_OK) == 0) {
        EXPECT_EQ(RunShell("appstreamcli validate --no-net /usr/share/metainfo/org.tradeshell.tradeshell.metainfo.xml",
                        m_dir.PathOf("appstream.txt")),
                  0)
            << ReadWholeFile(m_dir.PathOf("appstream.txt"));
    }

    // The shell's own entry starts the default installation, which has no system module.
    ASSERT_NO_FATAL_FAILURE(StartFromDesktopEntry("/usr/share/applications/tradeshell.desktop",
                                                  "message box shown: error: 初始化系统失败"));
    // Even a start that ends in the error box has assembled the user's folder, with links into the
    // default installation.
    EXPECT_EQ(fs::read_symlink(UserFolder("default") / "Skins/Skin.xml"),
              std::string(kLib) + "/installations/default/Skins/Skin.xml");

    const fs::path folder = UserFolder("demo");
    // Must be written before the first start, so that the client finds the user's file in place
    // when it assembles the folder.
    WriteWholeFile(folder / "Demo.ini", kAutoLogin); // the demo logs in by itself
    ASSERT_NO_FATAL_FAILURE(StartFromDesktopEntry("/usr/share/applications/tradeshell-demo.desktop"));
    ExpectAssembled(folder, kDemoInstallation, p.version + "/" + p.version);
    // In contrast to the firm's test below, where Network.xml stays a link, the demo start leaves
    // a file of its own here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "Network.xml"))) << "pointed at the demo market";

    // The order matters: the user's files and the disturbed links come after the first start and
    // before the upgrade. The next start is what has to bring the folder up to date, so the checks
    // follow it.
    LeaveUserFiles(folder);
    DisturbLinks(folder, kDemoInstallation);
    ASSERT_NO_FATAL_FAILURE(Install({p.Deb("tradeshell", p.next), p.Deb("tradeshell-sdk-dev", p.next),
                                     p.Deb("tradeshell-demo", p.next)}));
    ASSERT_NO_FATAL_FAILURE(StartFromDesktopEntry("/usr/share/applications/tradeshell-demo.desktop"));
    // Both halves of the stamp move to the next version, as the program and the demo are upgraded
    // together.
    ExpectAssembled(folder, kDemoInstallation, p.next + "/" + p.next);
    ExpectUserFiles(folder);
    ExpectLinksPutRight(folder, kDemoInstallation);

    ASSERT_NO_FATAL_FAILURE(Purge("tradeshell-demo tradeshell-sdk-dev tradeshell"));
    // No installation may leave anything below kLib. TearDown checks the same, but removes what it
    // finds.
    EXPECT_FALSE(fs::exists(kLib));
    EXPECT_FALSE(fs::exists("/usr/bin/tradeshell"));
    EXPECT_FALSE(fs::exists("/usr/share/applications/tradeshell-demo.desktop"));
    // A purge covers what the packages own; the user's folder must survive it untouched.
    ExpectUserFiles(folder);
}

TEST_F(PackagesTest, AFirmsPackageFromACopyOfTheDemoInstallation)
{
    const TPackages& p = *s_packages;
    ASSERT_NO_FATAL_FAILURE(Install({p.Deb("tradeshell", p.version), p.Deb("tradeshell-sdk-dev", p.version)}));

    // The firm's folder: the demo installation, its own title, its servers (the demo market here).
    const fs::path firm = m_dir.PathOf("firm");
    // Unpacks the package without installing it. The demo serves only as a template here and must
    // not be on the machine beside the firm's package.
    ASSERT_EQ(RunShell("dpkg-deb -x '" + p.Deb("tradeshell-demo", p.version) + "' '" + m_dir.PathOf("demo-deb") + "'",
                    m_dir.PathOf("extract.txt")),
              0);
    fs::copy(m_dir.PathOf("demo-deb") + kDemoInstallation, firm, fs::copy_options::recursive);
    // Port 0 lets the system choose free ports, so the test does not collide with servers already
    // running. The process belongs to this scope and so runs through both starts of the client.
    TProcess market({"/usr/bin/tradeshell-sim", "--demo", "--trade", "0", "--trade", "0", "--market", "0"}, {},
                    m_dir.PathOf("sim.txt"));
    std::vector<std::string> ports;
    // Each round reads the whole file again, so the list is cleared first. All three ports must be
    // there, since the output may be read while the simulator is still writing it.
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = ReadWholeFile(m_dir.PathOf("sim.txt"));
        static const std::regex port("\"port\":([0-9]+)");
        ports.clear();
        for (std::sregex_iterator it(text.begin(), text.end(), port), end; it != end; ++it) ports.push_back((*it)[1]);
        return ports.size() == 3;
    }));
    std::string network = ReadWholeFile(firm / "Network.xml");
    // The ports written in the demo's Network.xml are exchanged for the real ones, in the order of
    // the output: two trade servers, then the market. If the first reported port is 40001, every
    // 17001 becomes 40001.
    for (auto [from, to] : {std::pair{"17001", ports[0]}, {"17002", ports[1]}, {"17101", ports[2]}})
        network = std::regex_replace(network, std::regex(from), to);
    WriteWholeFile(firm / "Network.xml", network);
    const std::string config = ReadWholeFile(firm / "Config.ini");
    // The file is GB18030, so the new title is converted before it goes in. The pattern itself is
    // plain ASCII and stops before the line end, which keeps the \r\n.
    WriteWholeFile(firm / "Config.ini",
              std::regex_replace(config, std::regex("AppTitle=[^\r\n]*"), tradeshell::Utf8ToGb18030("AppTitle=艾克米交易")));

    // Two versions from the same folder, so the later upgrade changes only the version of the
    // firm's package.
    for (const std::string& v : {std::string("1.0"), std::string("1.1")})
        ASSERT_EQ(RunShell("/usr/bin/tradeshell-pack '" + firm.string() + "' --name " + kFirm + " --version " + v +
                            " --output '" + m_dir.PathOf("firm-debs") + "' --maintainer 'Acme IT <it@acme.example>'",
                        m_dir.PathOf("pack.txt")),
                  0)
            << ReadWholeFile(m_dir.PathOf("pack.txt"));
    const std::string firmDeb = m_dir.PathOf("firm-debs/acme-client_");
    ASSERT_NO_FATAL_FAILURE(Install({firmDeb + "1.0_amd64.deb"}));
    const std::string desktop = std::string("/usr/share/applications/") + kFirm + ".desktop";
    // The title went in as GB18030 but is expected here as UTF-8, so tradeshell-pack has to
    // convert it for the desktop entry.
    EXPECT_NE(ReadWholeFile(desktop).find("Name=艾克米交易\n"), std::string::npos) << ReadWholeFile(desktop);

    const std::string installation = std::string(kLib) + "/installations/" + kFirm;
    const fs::path folder = UserFolder(kFirm);
    WriteWholeFile(folder / "Demo.ini", kAutoLogin);
    ASSERT_NO_FATAL_FAILURE(StartFromDesktopEntry(desktop));
    // The program's half of the stamp stays the same through this test; only the half after the
    // slash goes from 1.0 to 1.1.
    const std::string defaultStamp = p.version + "/";
    ExpectAssembled(folder, installation, defaultStamp + "1.0");
    // The firm's Network.xml already names its servers, so the user's folder keeps the link, and a
    // new package can bring new addresses.
    EXPECT_EQ(fs::read_symlink(folder / "Network.xml"), installation + "/Network.xml");

    LeaveUserFiles(folder);
    DisturbLinks(folder, installation);
    // Only the firm's package is upgraded, while the program stays at its version. That alone must
    // change the stamp and repair the links.
    ASSERT_NO_FATAL_FAILURE(Install({firmDeb + "1.1_amd64.deb"}));
    ASSERT_NO_FATAL_FAILURE(StartFromDesktopEntry(desktop));
    ExpectAssembled(folder, installation, defaultStamp + "1.1");
    ExpectUserFiles(folder);
    ExpectLinksPutRight(folder, installation);

    // Purges the firm's package only. The shell and the -dev package are left for TearDown.
    ASSERT_NO_FATAL_FAILURE(Purge(kFirm));
    EXPECT_FALSE(fs::exists(installation));
    EXPECT_FALSE(fs::exists(std::string("/usr/bin/") + kFirm));
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_TRUE(fs::exists("/usr/bin/tradeshell")) << "the shell stays";
    ExpectUserFiles(folder);
}

// Debian's own checker: no errors on any package (warnings are allowed and listed by hand).
TEST_F(PackagesTest, LintianFindsNoErrors)
{
    if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed (tools/setup.sh package)";
#ifdef TRADESHELL_SANITIZED_BUILD
    // Such a build's programs carry the sanitizer runtime's run path, which no shipped package has;
    // lintian judges the packages of the release build.
    GTEST_SKIP() << "the packages of a sanitizer build are not the ones shipped";
#endif
    const TPackages& p = *s_packages;
    // Only an extraction folder; this test installs nothing and hands the package files straight
    // to lintian.
    const fs::path demo = m_dir.PathOf("demo-deb");
    ASSERT_EQ(RunShell("dpkg-deb -x '" + p.Deb("tradeshell-demo", p.version) + "' '" + demo.string() + "'",
                    m_dir.PathOf("extract.txt")),
              0);
    // Runs the tool from the source tree, because no package is installed that would provide it in
    // /usr/bin. kDemoInstallation starts with a slash, so it can be appended directly to the
    // extraction folder.
    ASSERT_EQ(RunShell(std::string("'") + TRADESHELL_SOURCE + "/tools/pack/tradeshell-pack' '" + demo.string() +
                        kDemoInstallation + "' --name acme-client --version 1.0 --output '" + m_dir.PathOf("firm") +
                        "' --maintainer 'Acme IT <it@acme.example>'",
                    m_dir.PathOf("pack.txt")),
              0)
        << ReadWholeFile(m_dir.PathOf("pack.txt"));
    // EXPECT lets the loop go on after a failure, so one run reports on all four packages, each
    // with its own lintian output.
    for (const std::string& deb : {p.Deb("tradeshell", p.version), p.Deb("tradeshell-sdk-dev", p.version),
                                   p.Deb("tradeshell-demo", p.version), m_dir.PathOf("firm/acme-client_1.0_amd64.deb")})
        EXPECT_EQ(RunShell("lintian --fail-on error '" + deb + "'", m_dir.PathOf("lintian.txt")), 0)
            << deb << ":\n" << ReadWholeFile(m_dir.PathOf("lintian.txt"));
}
