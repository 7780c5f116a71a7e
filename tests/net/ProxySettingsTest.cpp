/*
 * These tests check how the Proxy.ini of a folder becomes the settings of a TProxyTCPClient. Each
 * test writes the file into its own temporary folder, then constructs a client on that folder or
 * calls ReadSocksParam on the path, and compares the result. The state behind them is one
 * process-wide record, ProcessSocksParam(), which is guarded by SocksParamLock(). That is why the
 * table test fills it with stale values first and the last test constructs clients on two threads
 * at once.
 */
#include "net/ProxyClient.h"
#include "net/ProxySettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

using test::TTempDir;

TEST(ProxySettingsTest, ProxyIniTable)
{
    // One row is a file and what a read of it must give. The password is compared in the two
    // TSocksParam records further down, while the other columns are compared on the client.
    struct TCase {
        const char* name;
        const char* ini; // nullptr: no Proxy.ini at all
        TProxyWay way;
        const char* host;
        int32_t port;
        bool auth;
        const char* user;
        const char* password;
    };
    // UseSocks and SocksType together decide the way, while host and port are read in either case.
    // In the "not used" row UseSocks=0 gives Direct, yet SocksHost=proxy still arrives as the
    // host. The credentials need both UseSocks=1 and SocksAuth=1; otherwise they are expected
    // empty.
    const TCase cases[] = {
        {"missing file", nullptr, TProxyWay::Direct, "127.0.0.1", 1080, false, "", ""},
        {"empty section", "[SocksParam]\r\n", TProxyWay::Direct, "127.0.0.1", 1080, false, "", ""},
        {"not used", "[SocksParam]\r\nUseSocks=0\r\nSocksType=0\r\nSocksHost=proxy\r\n", TProxyWay::Direct, "proxy",
         1080, false, "", ""},
        {"SOCKS 4", "[SocksParam]\r\nUseSocks=1\r\nSocksType=0\r\n", TProxyWay::Socks4, "127.0.0.1", 1080, false, "", ""},
        {"SOCKS 4A", "[SocksParam]\r\nUseSocks=1\r\nSocksType=1\r\n", TProxyWay::Socks4A, "127.0.0.1", 1080, false, "",
         ""},
        {"type 7 is SOCKS 5", "[SocksParam]\r\nUseSocks=1\r\nSocksType=7\r\nSocksHost=10.1.2.3\r\nSocksPort=1081\r\n",
         TProxyWay::Socks5, "10.1.2.3", 1081, false, "", ""},
        {"default type is SOCKS 5", "[SocksParam]\r\nUseSocks=1\r\n", TProxyWay::Socks5, "127.0.0.1", 1080, false, "",
         ""},
        {"HTTP with empty host", "[SocksParam]\r\nUseSocks=1\r\nSocksType=3\r\nSocksHost=\r\n", TProxyWay::HttpTunnel,
         "127.0.0.1", 1080, false, "", ""},
        {"blank host", "[SocksParam]\r\nUseSocks=1\r\nSocksType=3\r\nSocksHost=   \r\n", TProxyWay::HttpTunnel,
         "127.0.0.1", 1080, false, "", ""},
        {"negative type connects directly", "[SocksParam]\r\nUseSocks=1\r\nSocksType=-1\r\n", TProxyWay::Direct,
         "127.0.0.1", 1080, false, "", ""},
        {"credentials", "[SocksParam]\r\nUseSocks=1\r\nSocksAuth=1\r\nSocksUsername=alice\r\nSocksPassword= s3cret \r\n",
         TProxyWay::Socks5, "127.0.0.1", 1080, true, "alice", "s3cret"},
        {"credentials without UseSocks are not read",
         "[SocksParam]\r\nUseSocks=0\r\nSocksAuth=1\r\nSocksUsername=alice\r\nSocksPassword=s3cret\r\n",
         TProxyWay::Direct, "127.0.0.1", 1080, true, "", ""},
        {"credentials without SocksAuth are not read",
         "[SocksParam]\r\nUseSocks=1\r\nSocksAuth=0\r\nSocksUsername=alice\r\nSocksPassword=s3cret\r\n",
         TProxyWay::Socks5, "127.0.0.1", 1080, false, "", ""},
        {"unreadable numbers give defaults", "[socksparam]\r\nusesocks=1\r\nSocksType=x\r\nSocksPort=abc\r\n",
         TProxyWay::Socks5, "127.0.0.1", 1080, false, "", ""},
    };
    // Each row gets a new folder, so the row without a file cannot find the one written for an
    // earlier row.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        if (c.ini) dir.WriteBytes("Proxy.ini", c.ini);
        // A previous read's credentials must not survive into this one.
        {
            // The guard ends with this block, before the client is constructed, so this thread
            // does not hold the lock during the client's own read.
            std::lock_guard guard(SocksParamLock());
            ProcessSocksParam().SocksUsername = "stale";
            ProcessSocksParam().SocksPassword = "stale";
        }
        TProxyTCPClient client(dir.Dir());
        EXPECT_EQ(client.Way(), c.way);
        EXPECT_EQ(client.ProxyHost(), c.host);
        EXPECT_EQ(client.ProxyPort(), c.port);
        EXPECT_EQ(client.Authenticates(), c.auth);
        EXPECT_EQ(client.Username(), c.user);

        // A second read, straight into a local record. It starts with a stale password, so the
        // rows that expect "" prove that ReadSocksParam clears the field and does not merely leave
        // it alone.
        TSocksParam read;
        read.SocksPassword = "stale";
        ReadSocksParam(dir.PathOf("Proxy.ini"), read);
        EXPECT_EQ(read.SocksPassword, c.password);
        // The client's constructor must have replaced "stale" in the shared record too, even for a
        // missing file.
        std::lock_guard guard(SocksParamLock());
        EXPECT_EQ(ProcessSocksParam().SocksPassword, c.password);
    }
}

TEST(ProxySettingsTest, TypeFourAndAboveReadAsSocks5)
{
    TTempDir dir;
    // Any type from 4 up is stored as kSocks5 itself, not as the number in the file. UseSocks is
    // absent here because the type is read without it. These files end their lines with a bare \n,
    // which must read like the \r\n of the table.
    for (const char* type : {"4", "5", "255", "1000"}) {
        dir.WriteBytes("Proxy.ini", std::string("[SocksParam]\nSocksType=") + type + "\n");
        TSocksParam param;
        ReadSocksParam(dir.PathOf("Proxy.ini"), param);
        EXPECT_EQ(param.SocksType, kSocks5) << type;
    }
}

TEST(ProxySettingsTest, EveryNewClientReadsTheFileAgain)
{
    TTempDir dir;
    dir.WriteBytes("Proxy.ini", "[SocksParam]\nUseSocks=1\nSocksType=0\n");
    TProxyTCPClient first(dir.Dir());
    // Rewriting the file must not reach the client that exists already: first keeps SOCKS 4 from
    // type 0, while second gets the HTTP tunnel from type 3 and port 3128.
    dir.WriteBytes("Proxy.ini", "[SocksParam]\nUseSocks=1\nSocksType=3\nSocksPort=3128\n");
    TProxyTCPClient second(dir.Dir());
    EXPECT_EQ(first.Way(), TProxyWay::Socks4);
    EXPECT_EQ(second.Way(), TProxyWay::HttpTunnel);
    EXPECT_EQ(second.ProxyPort(), 3128);
}

// Two links creating connections at once each get their own file's settings: reading into the
// shared record and applying it is one step.
TEST(ProxySettingsTest, ConcurrentClientsDoNotMixTheirSettings)
{
    TTempDir socksDir, httpDir;
    socksDir.WriteBytes("Proxy.ini", "[SocksParam]\nUseSocks=1\nSocksType=0\nSocksPort=1111\n");
    httpDir.WriteBytes("Proxy.ini", "[SocksParam]\nUseSocks=1\nSocksType=3\nSocksPort=2222\n");
    // Way and port are checked together, since a mixed client could have the way of one file and
    // the port of the other, for example Socks4 with 2222.
    auto create = [](const std::string& dir, TProxyWay way, int32_t port, int& mixed) {
        for (int i = 0; i < 200; ++i) {
            TProxyTCPClient client(dir);
            if (client.Way() != way || client.ProxyPort() != port) ++mixed;
        }
    };
    int mixedSocks = 0, mixedHttp = 0;
    // std::thread copies its arguments, so the counters need std::ref. Each thread has a counter
    // of its own, and both are read only after the joins, so plain ints are enough.
    std::thread a(create, socksDir.Dir(), TProxyWay::Socks4, 1111, std::ref(mixedSocks));
    std::thread b(create, httpDir.Dir(), TProxyWay::HttpTunnel, 2222, std::ref(mixedHttp));
    a.join();
    b.join();
    EXPECT_EQ(mixedSocks, 0);
    EXPECT_EQ(mixedHttp, 0);
}

} // namespace
} // namespace tradeshell
