/*
 * Checks how an endpoint's socket file is named, claimed, listed and given up, working on real
 * files in a temporary folder. Display and handle make the file name, the folder in front of it
 * makes the path, and Open is expected to claim that path only when it is free or holds a dead
 * socket of the same user. Several cases look at the disk before and after Open or Close, so that
 * a file wrongly removed or replaced is noticed. ListEndpoints goes the other way and gets display
 * and handle back from the names it finds.
 */
#include "ChannelTestSupport.h"

#include "remote/commands/EndpointList.h"
#include "remote/commands/EndpointName.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

constexpr intptr_t kHandle = 4242;

// Closing a bound Unix socket does not remove its file, so dropping the returned descriptor leaves
// a name that nobody listens at.
void LeaveDeadSocket(const std::string& path) { BindLocal(path); }

TEST(EndpointName, NamesCarryTheDisplayMadeSafeAndTheHandle)
{
    EXPECT_EQ(EndpointFileName(":0", 123), "cmd-_0-123");
    EXPECT_EQ(EndpointFileName("host.example:1.0", 5), "cmd-host.example_1.0-5");
    // Dots stay, while both slashes and the hyphen become underscores. A slash would lead into
    // another folder, and a hyphen separates the fields of the name.
    EXPECT_EQ(EndpointFileName("../x/-y", 5), "cmd-.._x__y-5");
    const auto parsed = ParseEndpointFileName("cmd-_1.0-77");
    ASSERT_TRUE(parsed);
    // Parsing returns the display in its safe form; the colon of ":1.0" cannot be recovered from
    // the underscore.
    EXPECT_EQ(parsed->display, "_1.0");
    EXPECT_EQ(parsed->handle, 77);
    // Refused in turn: no handle, zero, a negative one, trailing text, a leading zero, a display
    // with an unsafe character, another prefix and a missing display.
    for (const char* other :
         {"cmd-_0-", "cmd-_0-0", "cmd-_0--5", "cmd-_0-5x", "cmd-_0-05", "cmd-a:b-5", "lock-_0-5", "cmd-5"})
        EXPECT_FALSE(ParseEndpointFileName(other)) << other;
}

TEST(EndpointName, APathLongerThanASocketAddressIsRefusedWithAMessage)
{
    std::string error;
    // The folder takes 106 bytes and would fit by itself; "cmd-_0-1" adds 8, which makes 114 and
    // passes the limit of 107.
    const std::string folder = "/tmp/" + std::string(100, 'f') + "/";
    EXPECT_EQ(EndpointPath(folder, ":0", 1, error), "");
    EXPECT_NE(error.find("长度超过107字节"), std::string::npos) << error;
    TCommandEndpoint endpoint {{}};
    error.clear();
    EXPECT_FALSE(endpoint.Open(folder, ":0", 1, error));
    EXPECT_NE(error.find("长度超过"), std::string::npos) << error;
}

TEST(EndpointOpening, ADeadSocketIsTakenOverAndClosingRemovesTheName)
{
    TTempDir folder;
    std::string error;
    const std::string path = EndpointPath(folder.Dir(), kDisplay, kHandle, error);
    LeaveDeadSocket(path);
    {
        TCommandEndpoint endpoint {{}};
        ASSERT_TRUE(endpoint.Open(folder.Dir(), kDisplay, kHandle, error)) << error;
        EXPECT_EQ(endpoint.Path(), path);
        TRawPeer peer(path); // it listens
    }
    // Nothing here calls Close, so the destructor at the end of the block has to remove the name.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(EndpointOpening, ANameThatIsNoDeadSocketOfThisUserIsLeftAloneAndReported)
{
    struct TCase {
        const char* name;
        std::function<int(const std::string& path, const TTempDir& folder)> make; // a descriptor to close, or -1
        const char* reason;
    };
    const TCase cases[] = {
        {"regular file", [](const std::string& path, const TTempDir&) {
             std::ofstream(path) << "keep";
             return -1;
         }, "不是套接字"},
        {"symbolic link to a dead socket",
         [](const std::string& path, const TTempDir& folder) {
             // The link's target could be taken over if it were named directly, so this row passes
             // only when the path itself is examined and not what it points to.
             LeaveDeadSocket(folder.PathOf("elsewhere"));
             std::filesystem::create_symlink(folder.PathOf("elsewhere"), path);
             return -1;
         },
         "不是套接字"},
        {"folder", [](const std::string& path, const TTempDir&) {
             std::filesystem::create_directory(path);
             return -1;
         }, "不是套接字"},
        {"another user's dead socket",
         [](const std::string& path, const TTempDir&) {
             LeaveDeadSocket(path);
             if (::lchown(path.c_str(), 65534, 65534) != 0) throw std::runtime_error("lchown needs root");
             return -1;
         },
         "属于其他用户"},
        {"a live endpoint",
         [](const std::string& path, const TTempDir&) { return BindLocal(path, 4).Release(); },
         "正由进程"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user needs root; without it this row is skipped and the others
        // still run.
        if (std::string_view(c.name) == "another user's dead socket" && geteuid() != 0) continue;
        TTempDir folder;
        std::string error;
        const std::string path = EndpointPath(folder.Dir(), kDisplay, kHandle, error);
        // Keeps the listening socket of the live row open until the row ends; the other rows
        // return -1 because they have nothing to hold.
        const TFd live(c.make(path, folder));
        const bool linkTarget = folder.Exists("elsewhere");
        // lstat describes a link itself, so the inode comparison below also notices a link that
        // was replaced.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        TCommandEndpoint endpoint {{}};
        EXPECT_FALSE(endpoint.Open(folder.Dir(), kDisplay, kHandle, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "removed";
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        if (linkTarget) {
            EXPECT_TRUE(std::filesystem::is_socket(folder.PathOf("elsewhere"))) << "the link was followed";
        }
    }
}

TEST(EndpointOpening, ASecondEndpointOfTheSameHandleIsRefusedAndTheFirstKeepsItsName)
{
    TTempDir folder;
    std::string error;
    TCommandEndpoint first {{}}, second {{}};
    ASSERT_TRUE(first.Open(folder.Dir(), kDisplay, kHandle, error)) << error;
    EXPECT_FALSE(second.Open(folder.Dir(), kDisplay, kHandle, error));
    EXPECT_NE(error.find("正由进程" + std::to_string(getpid()) + "使用"), std::string::npos) << error;
    // Closing an endpoint that failed to open must not remove the name, which belongs to the first
    // one; the connection made next shows that it still listens.
    second.Close();
    TRawPeer stillThere(first.Path());
    // The same handle on another display is another window.
    EXPECT_TRUE(second.Open(folder.Dir(), ":8", kHandle, error)) << error;
}

TEST(EndpointOpening, ClosingLeavesAFileThatReplacedTheSocketInPlace)
{
    TTempDir folder;
    std::string error;
    TCommandEndpoint endpoint {{}};
    ASSERT_TRUE(endpoint.Open(folder.Dir(), kDisplay, kHandle, error)) << error;
    // The path now holds a file the endpoint did not create, so Close may not go by the name alone
    // when it cleans up.
    std::filesystem::remove(endpoint.Path());
    std::ofstream(endpoint.Path()) << "someone else's";
    endpoint.Close();
    EXPECT_TRUE(std::filesystem::is_regular_file(endpoint.Path()));
}

TEST(EndpointList, ListsTheLiveEndpointsWithTheirProcessAndSkipsTheRest)
{
    TTempDir folder;
    std::string error;
    TCommandEndpoint a {{}}, b {{}};
    ASSERT_TRUE(a.Open(folder.Dir(), ":1", 20, error)) << error;
    ASSERT_TRUE(b.Open(folder.Dir(), ":0", 300, error)) << error;
    // Three entries that must not be listed: a dead socket with a valid name, a regular file with
    // a valid name, and a socket whose name does not parse.
    LeaveDeadSocket(EndpointPath(folder.Dir(), ":0", 5, error));
    folder.WriteBytes("cmd-_0-6", "not a socket");
    LeaveDeadSocket(folder.PathOf("other-socket"));

    const std::vector<TEndpointInfo> found = ListEndpoints(folder.Dir());
    ASSERT_EQ(found.size(), 2u);
    // b was opened last and has the larger handle, yet it comes first: "_0" sorts before "_1".
    EXPECT_EQ(found[0].path, b.Path());
    EXPECT_EQ(found[0].display, "_0");
    EXPECT_EQ(found[0].handle, 300);
    EXPECT_EQ(found[1].display, "_1");
    EXPECT_EQ(found[1].handle, 20);
    for (const TEndpointInfo& info : found) EXPECT_EQ(info.pid, getpid());
}

} // namespace
} // namespace tradeshell::test
