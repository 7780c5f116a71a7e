// The search itself: a secret written any of the ways the end-to-end test looks for is found, also
// when a hex dump of the debug sink cuts it over two lines; a near miss is not.
#include "SecretScan.h"

#include "messages/Utilities.h"
#include "startup/DebugSink.h"

#include <gtest/gtest.h>

#include <string>

namespace tradeshell::test {
namespace {

constexpr char kPassword[] = "密Qz7#vL9x$Wk2R钥";
constexpr char kDigest[] = "53FF5A3B63B996AFA71F2CEFADCCBE7A";

TSecretScan PasswordAndDigest()
{
    TSecretScan scan;
    scan.AddText("password", kPassword);
    scan.AddDigest("digest", kDigest);
    return scan;
}

// What the debug sink prints for a hex dump of bytes, one line per trace as on standard error.
std::string DumpText(const std::string& bytes)
{
    std::string text;
    const TDebugSinkFunction previous = SetDebugSink([&](std::string_view line) {
        text += line;
        text += '\n';
    });
    DebugDump("ProtocolID:1001", bytes.data(), bytes.size());
    SetDebugSink(previous);
    return text;
}

TEST(SecretScan, FindsEveryFormAndNamesIt)
{
    const struct {
        const char* name;
        std::string text;
        const char* form; // the start of the find's description
    } cases[] = {
        {"UTF-8 in a log line", std::string("[lgInfo] 密码=") + kPassword + " ok", "password in the clear"},
        {"GBK bytes", std::string("x\xC3\xDC" "Qz7#vL9x$Wk2R" "\xD4\xBF"), "password in GBK in the clear"},
        {"GBK, lower-case hex with colons", "pw c3:dc:51:7a:37:23:76:4c:39:78:24:57:6b:32:52:d4:bf end",
         "password in GBK in lower-case hex separated by ':'"},
        {"GBK, URL-encoded", "p=%C3%DC%51%7A%37%23%76%4C%39%78%24%57%6B%32%52%D4%BF&",
         "password in GBK in upper-case hex, each byte after '%'"},
        {"UTF-8, hex with blanks", "E5 AF 86 51 7A 37 23 76 4C 39 78 24 57 6B 32 52 E9 92 A5",
         "password in upper-case hex separated by ' '"},
        {"the ASCII part alone, the Chinese lost", "pw=??Qz7#vL9x$Wk2R??", "password's ASCII part in the clear"},
        {"the digest in lower case", "digest=53ff5a3b63b996afa71f2cefadccbe7a", "digest in lower case in the clear"},
        {"the digest in a dump, cut over two lines",
         DumpText(std::string("T004", 4) + std::string(12, '\0') + kDigest), "digest in the clear"},
        {"the GBK password in a dump", DumpText("\x01\x02\x03" + Utf8ToGb18030(kPassword)),
         "password in GBK in the clear"},
    };
    const TSecretScan scan = PasswordAndDigest();
    for (const auto& c : cases) {
        const std::vector<std::string> finds = scan.Scan("the source", c.text);
        bool named = false;
        for (const std::string& find : finds) named = named || (find.starts_with(c.form) && find.find(" in the source") != std::string::npos);
        EXPECT_TRUE(named) << c.name << ": " << (finds.empty() ? "nothing found" : finds.front());
    }
}

TEST(SecretScan, PassesTextsWithoutTheSecrets)
{
    const std::string nearMisses = std::string("T004 登录成功 Qz7#vL9x 53FF5A3B63B996AFA71F2CEFADCCBE7 ") +
                                   DumpText(std::string("T004", 4) + std::string(12, '\0') + "0000000000");
    EXPECT_TRUE(PasswordAndDigest().Scan("the source", nearMisses).empty());
}

} // namespace
} // namespace tradeshell::test
