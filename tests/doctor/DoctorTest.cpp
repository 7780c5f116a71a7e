// Runs the real tradeshell-doctor program on installation folders and reads its JSON report.
#include "support/TempDir.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tradeshell::test {
namespace {

using nlohmann::json;

// The status stays -1 when the pipe cannot be opened, a value no exit code can have.
struct TDoctorRun {
    int status = -1;
    std::string output;
};

// The arguments are passed through the shell; the tests only use plain words and paths.
TDoctorRun RunDoctor(const std::string& arguments)
{
    TDoctorRun run;
    // Error output is thrown away, so that output holds the report alone and can be parsed as
    // JSON.
    std::string command = std::string(TRADESHELL_DOCTOR) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int raw = pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256.
    // WEXITSTATUS has a meaning only when WIFEXITED holds.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The folder is put in single quotes, while extra goes to the shell as it stands, so a test can
// quote its own words. Output that is not JSON makes json::parse throw, which fails the test.
json RunJson(const std::string& dir, const std::string& extra = "", int* status = nullptr)
{
    TDoctorRun run = RunDoctor("'" + dir + "' --json " + extra);
    if (status) *status = run.status;
    return json::parse(run.output);
}

// The header declares GBK, so the tests write this text with WriteGbk and not with WriteBytes.
constexpr const char* kSimpleNetwork =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
    "<Network><Trade Kind=\"Trade\" Name=\"交易服务器\"><Host WAY=\"电信\" IP=\"127.0.0.1\" Port=\"7001\"/></Trade></Network>\n";

// A folder the shell would start from: system module, one listed module with a short name.
void WriteStartable(const TTempDir& dir)
{
    dir.WriteGbk("Config.ini", "[System]\r\nAppTitle=演示客户端\r\n");
    dir.WriteGbk("Network.xml", kSimpleNetwork);
    // The libraries are empty files: the report needs them to be there, not to be loadable.
    dir.WriteBytes("SysModule.so", "");
    dir.WriteBytes("Modules/Trade/Trade.so", "");
    // Quote is listed without a short name and gets no folder, so the tests have one module that
    // is skipped beside one that is usable.
    dir.WriteBytes("Modules/Modules.xml",
                   "<Modules><Module Name=\"Trade\" ShortName=\"T\" SingleRole=\"1\"/>"
                   "<Module Name=\"Quote\" SingleRole=\"0\"/></Modules>");
}

TEST(Doctor, SampleInstallationIsStartableWithItsSampleModules)
{
    int status;
    json r = RunJson(TRADESHELL_DEMO_DIR, "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(r["problems"].empty()) << r["problems"].dump();
    // TRADESHELL_DEMO_DIR must end in "/", as the relative paths are appended to it directly.
    EXPECT_EQ(r["config"]["ModuleDirs"], json::array({std::string("Quotes=") + TRADESHELL_DEMO_DIR + "Modules/Quotes/",
                                                      std::string("Trading=") + TRADESHELL_DEMO_DIR + "Modules/Trading/"}));
    ASSERT_EQ(r["modules"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string name = i == 0 ? "Quotes" : i == 1 ? "Trading" : "News";
        EXPECT_EQ(r["modules"][i]["Name"], name);
        EXPECT_EQ(r["modules"][i]["Library"], std::string(TRADESHELL_DEMO_DIR) + "Modules/" + name + "/" + name + ".so");
        EXPECT_EQ(r["modules"][i]["Skip"], "");
    }
    // The news module enables no trading mode: it has no short name, so no module folder of its own.
    ASSERT_EQ(r["servers"].size(), 2u);
    EXPECT_EQ(r["servers"][0]["Kind"], "Trade");
    EXPECT_EQ(r["servers"][0]["HostCount"], 2);
    EXPECT_EQ(r["servers"][0]["RandomMode"], true);
    EXPECT_EQ(r["servers"][0]["Hosts"][1]["Port"], 17002);
    EXPECT_EQ(r["servers"][1]["Kind"], "Market");
    EXPECT_EQ(r["servers"][1]["RandomMode"], false);
    EXPECT_EQ(r["servers"][1]["Hosts"][0]["Port"], 17101);
    EXPECT_EQ(r["config"]["WayList"], json::array({"电信", "联通"}));
    EXPECT_EQ(r["config"]["AppTitle"], "交易客户端");
    EXPECT_EQ(r["messageTexts"]["S_Disconnect"], "与[<GREEN>%s</C>]的连接已被断开!!");
    EXPECT_EQ(r["messageTexts"]["S_RecvData_TimeOut"], "接收[<GREEN>%s</C>]数据<RED>超时</C>!");
}

TEST(Doctor, MissingSystemModuleStopsTheStart)
{
    TTempDir dir;
    // All that WriteStartable provides for a start is here except SysModule.so, so exactly one
    // problem may be reported.
    dir.WriteGbk("Network.xml", kSimpleNetwork);
    dir.WriteBytes("Modules/Trade/Trade.so", "");
    dir.WriteBytes("Modules/Modules.xml", "<Modules><Module Name=\"Trade\" ShortName=\"T\"/></Modules>");
    int status;
    json r = RunJson(dir.Dir(), "", &status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(r["problems"].size(), 1u);
    EXPECT_EQ(r["problems"][0], "初始化系统失败!原因:<BR><RED> 缺少系统模块,系统无法正常启动! </C>");

    // The same folder without --json: the JSON keeps the markup of the message, the readable
    // report must drop it.
    TDoctorRun text = RunDoctor("'" + dir.Dir() + "'");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.output.find("缺少系统模块"), std::string::npos);
    EXPECT_EQ(text.output.find("<RED>"), std::string::npos);
}

TEST(Doctor, StartableInstallationExitsZeroAndListsModules)
{
    TTempDir dir;
    WriteStartable(dir);
    int status;
    json r = RunJson(dir.Dir(), "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(r["problems"].empty());
    EXPECT_EQ(r["config"]["AppTitle"], "演示客户端");
    EXPECT_EQ(r["config"]["ModuleDirs"], json::array({"T=" + dir.Dir() + "Modules/Trade/"}));
    ASSERT_EQ(r["modules"].size(), 2u);
    EXPECT_EQ(r["modules"][0]["Library"], dir.Dir() + "Modules/Trade/Trade.so");
    EXPECT_EQ(r["modules"][0]["Skip"], "");
    // A listed module without its folder is skipped but is no start problem; the exit code above
    // stays 0.
    EXPECT_EQ(r["modules"][1]["Skip"], "missing folder");
}

TEST(Doctor, CommandLineParametersSetTheModeAndSkipModules)
{
    TTempDir dir;
    WriteStartable(dir);
    // What follows "--" is read by position. "Mode=1" gives Mode 1, ' x ' is trimmed to "x",
    // "a=b=c" is cut at its first "=" and leaves "b=c", the fourth word becomes StartModule with
    // its blanks trimmed, and 12 is reported as a number. The shell removes the quotes, so the
    // blanks do reach the program.
    json r = RunJson(dir.Dir(), "-- Mode=1 ' x ' a=b=c 'Start = Trade ' 12 six");
    EXPECT_EQ(r["runParams"]["Mode"], 1);
    EXPECT_EQ(r["runParams"]["Param2"], "x");
    EXPECT_EQ(r["runParams"]["Param3"], "b=c");
    EXPECT_EQ(r["runParams"]["StartModule"], "Trade");
    EXPECT_EQ(r["runParams"]["Param5"], 12);
    EXPECT_EQ(r["config"]["SingleModeFlag"], true);
    // The same module is reported as "missing folder" without these parameters, so the single mode
    // reason takes precedence.
    EXPECT_EQ(r["modules"][1]["Skip"], "single mode");
}

TEST(Doctor, ReportsEveryStartProblemInTheShellsOrder)
{
    TTempDir dir;
    // Four faults in one folder: a skin file cut off in the middle, no Network.xml, no
    // SysModule.so and a module list with the wrong root element. The checks below expect them in
    // that order.
    dir.WriteBytes("Skins/Skin.xml", "<Skins><Scheme>");
    dir.WriteBytes("Modules/Modules.xml", "<ModuleList/>");
    int status;
    json r = RunJson(dir.Dir(), "", &status);
    EXPECT_EQ(status, 1);
    // An assertion, because the lines below index the array and convert its entries to strings; a
    // missing entry would be null and throw.
    ASSERT_EQ(r["problems"].size(), 4u);
    std::string skin = r["problems"][0], network = r["problems"][1];
    EXPECT_NE(skin.find("Skin.xml"), std::string::npos);
    EXPECT_NE(network.find(dir.Dir() + "Network.xml"), std::string::npos);
    EXPECT_NE(std::string(r["problems"][2]).find("缺少系统模块,系统无法正常启动!"), std::string::npos);
    EXPECT_NE(std::string(r["problems"][3]).find("加载模块列表失败,系统无法正常启动,请重新安装客户端!"), std::string::npos);
}

TEST(Doctor, ListedModulesWithoutShortNameLeaveNoTradingMode)
{
    TTempDir dir;
    WriteStartable(dir);
    // Replaces the list from WriteStartable. The lower-case root is accepted, as the only problem
    // is the trading mode and not the unreadable list of the test above. Trade lacks a short name,
    // and the second entry has a short name but no name, so neither enables a mode.
    dir.WriteBytes("Modules/Modules.xml", "<modules><Module Name=\"Trade\"/><Module ShortName=\"X\"/></modules>");
    int status;
    json r = RunJson(dir.Dir(), "", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r["modules"][1]["Skip"], "no name");
    ASSERT_EQ(r["problems"].size(), 1u);
    EXPECT_EQ(r["problems"][0], "加载模块失败!原因:<BR><RED>系统参数设置错误,没有启用交易模式!");
}

// Files that claim UTF-8 but hold GBK, character references UTF-8 cannot carry, a folder whose name
// is GBK: the report is still JSON (json::parse rejects ill-formed UTF-8), with U+FFFD in their
// place, and the readable report shows the same texts.
TEST(Doctor, ReportsAreUtf8WhateverTheFilesHold)
{
    const std::string gbk = "\xBD\xBB\xD2\xD7";             // 交易 in GBK
    // None of the four GBK bytes is part of a well-formed UTF-8 sequence, so each becomes one
    // U+FFFD: two characters turn into four marks.
    const std::string r = "\xEF\xBF\xBD", rrrr = r + r + r + r; // what becomes of it in UTF-8
    // The mark at the start of the INI files and the module list is their claim to be UTF-8;
    // Network.xml makes the same claim in its header.
    const std::string bom = "\xEF\xBB\xBF";
    TTempDir parent;
    auto writeInstallation = [&](const std::string& dir) {
        parent.WriteBytes(dir + "SysModule.so", "");
        parent.WriteBytes(dir + "Modules/Trade/Trade.so", "");
        parent.WriteBytes(dir + "Config.ini", bom + "[System]\r\nAppTitle=" + gbk + "\r\n");
        parent.WriteBytes(dir + "Lang/WordList.ini", bom + "[WordList]\r\nS_Disconnect=" + gbk + "\r\n");
        // D800 is a surrogate, and 110000 and FFFFFFFF lie beyond 10FFFF, the last code point, so
        // none of the three has a valid UTF-8 form.
        parent.WriteBytes(dir + "Network.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Network><Trade Kind=\"Trade\" Name=\"" + gbk + "\" ShortName=\"a&#xFFFFFFFF;\">"
                          "<Host WAY=\"&#xD800;\" IP=\"127.0.0.1\" Port=\"7001\"/></Trade>"
                          "<Market Kind=\"Market\"><Params>&#x110000;</Params></Market></Network>");
        parent.WriteBytes(dir + "Modules/Modules.xml",
                          bom + "<Modules><Module Name=\"Trade\" ShortName=\"T" + gbk + "\"/>"
                                "<Module Name=\"&#xD800;\"/></Modules>");
    };
    // The folder name is the raw GBK bytes, so every path in the report that contains it needs
    // replacing as well.
    writeInstallation(gbk + "/");
    int status;
    json report = RunJson(parent.Dir() + gbk + "/", "", &status);
    EXPECT_EQ(status, 0) << report["problems"].dump();
    const std::string programDir = parent.Dir() + rrrr + "/";
    EXPECT_EQ(report["programDir"], programDir);
    EXPECT_EQ(report["config"]["AppTitle"], rrrr);
    EXPECT_EQ(report["messageTexts"]["S_Disconnect"], rrrr);
    EXPECT_EQ(report["config"]["ModuleDirs"], json::array({"T" + rrrr + "=" + programDir + "Modules/Trade/"}));
    const json& server = report["servers"][0];
    EXPECT_EQ(server["Name"], rrrr);
    EXPECT_EQ(std::string(server["ShortName"]).substr(0, 1), "a");
    // Only the presence of a mark is checked here, not how many one reference turns into.
    EXPECT_NE(std::string(server["ShortName"]).find(r), std::string::npos);
    EXPECT_NE(std::string(server["Hosts"][0]["WAY"]).find(r), std::string::npos);
    EXPECT_NE(std::string(report["servers"][1]["Params"]).find(r), std::string::npos);

    // The readable report writes the folder's name as it is; in a plainly named one it is UTF-8.
    writeInstallation("plain/");
    TDoctorRun text = RunDoctor("'" + parent.Dir() + "plain/'");
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(IsValidUtf8(text.output)) << testing::PrintToString(text.output);
    EXPECT_NE(text.output.find("AppTitle " + rrrr), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("\"" + rrrr + "\""), std::string::npos) << text.output;
    // The second module is named by the reference to D800 alone. Three marks are expected, one for
    // each byte of its three-byte form ED A0 80.
    EXPECT_NE(text.output.find("  " + r + r + r + ": skipped"), std::string::npos) << text.output;
}

TEST(Doctor, ReadableReportAndUsageErrors)
{
    TDoctorRun text = RunDoctor(std::string("'") + TRADESHELL_DEMO_DIR + "'");
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.output.find("交易服务器"), std::string::npos);
    EXPECT_NE(text.output.find("Modules/Trading/Trading.so"), std::string::npos);
    // Exit code 2 stands apart from the 1 of an installation with problems: it covers an unknown
    // option, a folder that does not exist and too many parameters. Seven words after "--" are
    // refused, while the six in the parameter test are taken.
    EXPECT_EQ(RunDoctor("--bogus").status, 2);
    EXPECT_EQ(RunDoctor("/nonexistent/folder").status, 2);
    EXPECT_EQ(RunDoctor(". -- 1 2 3 4 5 6 7").status, 2);
}

} // namespace
} // namespace tradeshell::test
