// The minimal example of docs/MODULES.md and the sample installation's modules, configured, built and
// installed out of the tree against the SDK as `cmake --install --component sdk` puts it into a fresh
// prefix, with the same cmake, generator and compiler as this build. The libraries are then opened as the shell opens them, and
// finally started in a program folder by the shell's own module service. A module that calls the
// business services is built the same way against a prefix that also holds the program's library.
#include "ModuleLibrary.h"
#include "ProgramRun.h"
#include "RecordingModuleService.h"

#include "messages/MessageBoxes.h"
#include "messages/PlainMailbox.h"
#include "modules/ModuleService.h"
#include "startup/SysLog.h"
#include "support/FindProgram.h"
#include "support/TempDir.h"
#include "text/Encoding.h"

#include <tradeshell/remote/BusinessServices.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

// Every box the service would show, as "kind: text".
class TCapturedBoxes final : public IMessageBoxes {
public:
    std::vector<std::string> shown;

    int32_t ShowInfo(std::string_view text) override { return Add("info", text); }
    int32_t ShowSuccess(std::string_view text) override { return Add("success", text); }
    int32_t ShowError(std::string_view text) override { return Add("error", text); }
    int32_t ShowWarning(std::string_view text) override { return Add("warning", text); }
    int32_t Confirm(std::string_view text, int32_t) override { return Add("confirm", text); }
    void ShowWait(std::string_view text, int32_t) override { Add("wait", text); }
    void HideWait(bool) override { Add("hide", ""); }
    void ShowPopup(std::string_view text, std::string_view, TPopupDetailAction, bool) override { Add("popup", text); }

private:
    int32_t Add(const char* kind, std::string_view text)
    {
        shown.push_back(std::string(kind) + ": " + std::string(text));
        return 0;
    }
};

// The main window as far as a status text goes: the text that wParam leads to, and the error flag.
class TStatusLine final : public IMailReceiver {
public:
    std::vector<std::pair<std::string, intptr_t>> texts;

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        if (message == kMainStatusText && wParam != 0)
            texts.emplace_back(*reinterpret_cast<const char* const*>(wParam), lParam);
        return 0;
    }
};

// The module service wired as start-up wires it, minus the windows: a plain mailbox as the GUI
// thread's, captured boxes, a status line as the main window and the log in the program folder's
// Logs/. Ending the process only records the code.
class TShellFrame {
public:
    explicit TShellFrame(const std::string& programDir) : log(TSysLog::PrefixForProgramDir(programDir))
    {
        SetMailbox(&mailbox);
        SetMessageBoxes(&boxes);
        service = std::make_unique<TModuleService>(programDir, std::vector<std::string>{});
        service->SetLog(&log);
        service->SetProcessEnd([this](int code) { endCodes.push_back(code); });
        service->SetMainWindow(mailbox.Register(&statusLine));
    }
    ~TShellFrame()
    {
        service.reset(); // unloads the libraries while the mailbox and the boxes are still in place
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }
    TShellFrame(const TShellFrame&) = delete;
    TShellFrame& operator=(const TShellFrame&) = delete;

    TPlainMailbox mailbox;
    TCapturedBoxes boxes;
    TStatusLine statusLine;
    TSysLog log;
    std::vector<int> endCodes;
    std::unique_ptr<TModuleService> service;
};

// The error-level lines of every file in the log folder.
std::vector<std::string> LoggedErrors(const std::string& logFolder)
{
    std::vector<std::string> errors;
    std::error_code ec;
    for (const fs::directory_entry& file : fs::directory_iterator(logFolder, ec)) {
        std::istringstream lines(DecodeFileText(ReadText(file.path().string())));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find(" 错误 ") != std::string::npos) errors.push_back(line);
        }
    }
    return errors;
}

// The libraries installed by the example's build, laid out as a program folder and started as the
// shell starts: system module, module list, start check; then another module runs Hello's command.
void RunInModuleService(const std::string& installed)
{
    TTempDir program;
    fs::create_directories(program.PathOf("Modules/Hello"));
    fs::copy_file(installed + "/SysModule.so", program.PathOf("SysModule.so"));
    fs::copy_file(installed + "/Modules/Hello/Hello.so", program.PathOf("Modules/Hello/Hello.so"));
    program.WriteGbk("Modules/Modules.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
                                            "<Modules>\r\n  <Module Name=\"Hello\" ShortName=\"Hello\"/>\r\n</Modules>\r\n");
    // Hello has no SingleRole="1": it loads only outside single mode.
    program.WriteGbk("Config.ini", "[System]\r\nAppTitle=演示客户端\r\nSingleModeFlag=0\r\nSingleMarketFlag=0\r\n");

    TShellFrame shell(program.Dir());
    TModuleService& service = *shell.service;

    ASSERT_TRUE(service.LoadSystemModule(program.PathOf("SysModule.so"), "Dll")) << service.LastError();
    ASSERT_TRUE(service.LoadModuleList(program.PathOf("Modules/")));
    EXPECT_EQ(service.LibraryCount(), 2u);
    EXPECT_EQ(service.ConfigHolder().ModuleDirs().Items(),
              std::vector<std::string>{"Hello=" + program.PathOf("Modules/Hello/")});
    EXPECT_TRUE(shell.endCodes.empty()); // a trading mode is enabled

    ASSERT_TRUE(service.RunStartCheck());
    EXPECT_EQ(service.DataStore().GetString("Trade.TraderID"), "guest");
    EXPECT_NE(service.FindModule("HELLO"), nullptr);

    EXPECT_TRUE(service.ExecuteModuleCommand("hello", "Greet", 0));
    EXPECT_FALSE(service.ExecuteModuleCommand("Hello", "Other", 0));
    EXPECT_FALSE(service.ExecuteModuleCommand("SysModule", "Greet", 0)); // no IModuleCommand
    ASSERT_EQ(shell.statusLine.texts.size(), 1u);
    EXPECT_EQ(shell.statusLine.texts[0].first, "你好, <BLUE>guest</C>!");
    EXPECT_EQ(shell.statusLine.texts[0].second, 0); // not an error

    EXPECT_EQ(shell.boxes.shown, std::vector<std::string>{});
    shell.log.Flush();
    EXPECT_EQ(LoggedErrors(shell.log.FolderPrefix()), std::vector<std::string>{});
}

// Installs one install component of this build into prefix.
bool InstallComponent(const std::string& component, const std::string& prefix, const std::string& log)
{
    return RunProgram({TRADESHELL_CMAKE, "--install", TRADESHELL_PROJECT_BINARY_DIR, "--component", component, "--prefix", prefix},
                      log);
}

// Configures the project at source in build against what prefix holds, as a module writer would; the
// SDK must not add a warning to the build.
bool ConfigureAgainst(const std::string& source, const std::string& build, const std::string& prefix,
                      const std::string& log)
{
    return RunProgram({TRADESHELL_CMAKE, "-S", source, "-B", build, "-G", TRADESHELL_CMAKE_GENERATOR,
                       "-DCMAKE_MAKE_PROGRAM=" TRADESHELL_MAKE_PROGRAM, "-DCMAKE_CXX_COMPILER=" TRADESHELL_MODULE_CXX_COMPILER,
                       "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS=-Werror",
                       "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"},
                      log);
}

// Installs the SDK into scratch's "sdk" and configures, builds and (with installTo) installs the
// project at source against it in scratch's "build".
void BuildAgainstInstalledSdk(const TTempDir& scratch, const std::string& source, const std::string& installTo = "")
{
    const std::string prefix = scratch.PathOf("sdk"), build = scratch.PathOf("build"), log = scratch.PathOf("log.txt");

    ASSERT_TRUE(InstallComponent("sdk", prefix, log)) << ReadText(log);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/tradeshell/tradeshell.h"));
    ASSERT_TRUE(ConfigureAgainst(source, build, prefix, log)) << ReadText(log);
    ASSERT_TRUE(RunProgram({TRADESHELL_CMAKE, "--build", build}, log)) << ReadText(log);
    if (!installTo.empty()) {
        ASSERT_TRUE(RunProgram({TRADESHELL_CMAKE, "--install", build, "--prefix", installTo}, log)) << ReadText(log);
    }
}

TEST(ModuleBuild, MinimalExampleBuildsOutOfTreeAgainstInstalledSdk)
{
    TTempDir scratch;
    const std::string prefix = scratch.PathOf("sdk"), build = scratch.PathOf("build"), program = scratch.PathOf("program");
    ASSERT_NO_FATAL_FAILURE(BuildAgainstInstalledSdk(scratch, TRADESHELL_EXAMPLE_DIR, program));

    // The headers came from the installed prefix, not from this source tree.
    std::string commands = ReadText(build + "/compile_commands.json");
    EXPECT_NE(commands.find(prefix + "/include"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TRADESHELL_SDK_SOURCE_DIR), std::string::npos) << commands;

    // Built in the build folder's program-folder layout and installed into the same layout.
    EXPECT_TRUE(fs::is_regular_file(build + "/SysModule.so"));
    EXPECT_TRUE(fs::is_regular_file(build + "/Modules/Hello/Hello.so"));

    TRecordingModuleService service;

    TModuleLibrary system(program + "/SysModule.so");
    ASSERT_TRUE(system.Loaded()) << system.Error();
    EXPECT_EQ(system.Version(), "3.0.1");
    ASSERT_TRUE(system.Init("InitSysModule", &service));

    TModuleLibrary hello(program + "/Modules/Hello/Hello.so");
    ASSERT_TRUE(hello.Loaded()) << hello.Error();
    EXPECT_EQ(hello.Version(), "3.0.1");
    ASSERT_TRUE(hello.Init("InitModule", &service));

    // The objects the document describes answer as it says.
    ASSERT_EQ(service.registered.size(), 2u);
    ISysModule* sys = QueryAs<ISysModule>(service.registered[0]);
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->Check());
    EXPECT_TRUE(sys->CanActivate("Hello"));

    IInterface* object = service.registered[1];
    ASSERT_NE(QueryAs<IModule>(object), nullptr);
    EXPECT_EQ(Read([&](IStringSink* s) { QueryAs<IModule>(object)->ModuleName(s); }), "Hello");
    IModuleCommand* command = QueryAs<IModuleCommand>(object);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->Execute("Other", 0));
    EXPECT_FALSE(command->Execute(nullptr, 0));
    EXPECT_TRUE(command->Execute("Greet", 0));
    ASSERT_EQ(service.statusTexts.size(), 1u);
    EXPECT_EQ(service.statusTexts[0], "你好, <BLUE>guest</C>!"); // Check wrote the trader
    EXPECT_TRUE(service.failures.empty());

    // And in the shell's own module service, from copies that share nothing with the libraries above.
    RunInModuleService(program);
}

// The sample installation's modules, whose folder is also a project of its own, built the same way:
// against the installed SDK, Qt and zlib only, into the program folder's layout. Each library is then
// opened as the shell opens it and registers what the in-tree build's copy registers.
TEST(ModuleBuild, DemoModulesBuildOutOfTreeAgainstInstalledSdk)
{
    TTempDir scratch;
    const std::string prefix = scratch.PathOf("sdk"), build = scratch.PathOf("build"), program = scratch.PathOf("program");
    ASSERT_NO_FATAL_FAILURE(BuildAgainstInstalledSdk(scratch, TRADESHELL_DEMO_MODULES_DIR, program));

    std::string commands = ReadText(build + "/compile_commands.json");
    EXPECT_NE(commands.find(prefix + "/include"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TRADESHELL_SDK_SOURCE_DIR), std::string::npos) << commands;

    struct TCase {
        const char* path;
        const char* init; // nullptr: not a module (the IM plug-in)
    };
    for (const TCase& c : {TCase{"SysModule.so", "InitSysModule"}, TCase{"Modules/Quotes/Quotes.so", "InitModule"},
                           TCase{"Modules/Trading/Trading.so", "InitModule"}, TCase{"Modules/News/News.so", "InitModule"},
                           TCase{"Plugins/IM/IMDll.so", nullptr}}) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(fs::is_regular_file(build + "/" + c.path));
        TModuleLibrary library(program + "/" + c.path);
        ASSERT_TRUE(library.Loaded()) << library.Error();
        if (c.init == nullptr) {
            EXPECT_NE(library.Symbol<void (*)()>("GetIMPubInter"), nullptr);
            continue;
        }
        EXPECT_EQ(library.Version(), "3.0.1");
        TRecordingModuleService service;
        ASSERT_TRUE(library.Init(c.init, &service));
        ASSERT_EQ(service.registered.size(), 1u);
        EXPECT_NE(QueryAs<IModule>(service.registered[0]), nullptr);
        EXPECT_TRUE(service.failures.empty());
    }
}

// Whether the file is mapped into this process.
bool Mapped(const std::string& path)
{
    std::string maps = ReadText("/proc/self/maps");
    return maps.find(fs::canonical(path).string()) != std::string::npos;
}

// A module refused for its version is really unloaded, although its code has symbols g++ binds as
// unique (they would keep it mapped for good): the SDK's target builds modules without them.
TEST(ModuleBuild, RefusedModuleWithUniqueSymbolsIsUnmapped)
{
    TTempDir scratch;
    ASSERT_NO_FATAL_FAILURE(BuildAgainstInstalledSdk(scratch, TRADESHELL_UNIQUE_MODULE_DIR));
    const std::string module = scratch.PathOf("build/Unique.so"), bare = scratch.PathOf("build/UniqueBare.so");

    TTempDir program;
    TShellFrame shell(program.Dir());
    for (const std::string& library : {module, bare}) {
        SCOPED_TRACE(library);
        EXPECT_FALSE(shell.service->LoadModule(library, "Dll", false));
        EXPECT_EQ(shell.service->LastError(), "模块接口版本号与框架接口版本号不符!<BR>框架:3.0.1 模块:3.0.0");
    }
    EXPECT_FALSE(Mapped(module));
    // The same code built without the SDK's options stays: the check above would see the difference.
    EXPECT_TRUE(Mapped(bare));
}

// A port of 127.0.0.1 nobody listens on: bound and closed again.
int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socket, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    close(socket);
    return ntohs(address.sin_port);
}

// A module that calls a business service builds against the installed SDK's component "remote", which
// the sdk component alone cannot satisfy (the library comes with the program), links the library by
// name without a run path, and loaded into this process, which has the library, uses the proxies this
// process registered.
TEST(ModuleBuild, RemoteModuleBuildsAgainstInstalledSdkAndProgramLibrary)
{
    TTempDir scratch;
    const std::string prefix = scratch.PathOf("prefix"), build = scratch.PathOf("build"), log = scratch.PathOf("log.txt");

    ASSERT_TRUE(InstallComponent("sdk", prefix, log)) << ReadText(log);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/tradeshell/remote/DataServiceProxy.h"));
    const std::string refused = scratch.PathOf("refused.txt");
    EXPECT_FALSE(ConfigureAgainst(TRADESHELL_REMOTE_MODULE_DIR, build, prefix, refused));
    const std::string reason = ReadText(refused); // cmake wraps the message's lines
    EXPECT_NE(reason.find("component \"remote\":"), std::string::npos) << reason;
    EXPECT_NE(reason.find(prefix + "/lib/tradeshell/lib/libtradeshell_remote.so"), std::string::npos) << reason;

    fs::remove_all(build);
    ASSERT_TRUE(InstallComponent("shell", prefix, log)) << ReadText(log);
    ASSERT_TRUE(ConfigureAgainst(TRADESHELL_REMOTE_MODULE_DIR, build, prefix, log)) << ReadText(log);
    ASSERT_TRUE(RunProgram({TRADESHELL_CMAKE, "--build", build}, log)) << ReadText(log);
    const std::string module = build + "/DataCall.so";

    std::string commands = ReadText(build + "/compile_commands.json");
    EXPECT_NE(commands.find(prefix + "/include"), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TRADESHELL_SDK_SOURCE_DIR), std::string::npos) << commands;
    EXPECT_EQ(commands.find(TRADESHELL_REMOTE_SOURCE_DIR), std::string::npos) << commands;

    const std::string dynamic = scratch.PathOf("dynamic.txt");
    ASSERT_TRUE(RunProgram({FindProgram("readelf"), "-d", "-W", module}, dynamic)) << ReadText(dynamic);
    const std::string entries = ReadText(dynamic);
    EXPECT_NE(entries.find("(NEEDED)             Shared library: [libtradeshell_remote.so]"), std::string::npos)
        << entries;
    EXPECT_EQ(entries.find("PATH)"), std::string::npos) << "no RPATH or RUNPATH:\n" << entries;

    remote::RegisterBusinessServices();
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/bin";
    {
        TModuleLibrary library(module);
        ASSERT_TRUE(library.Loaded()) << library.Error();
        EXPECT_EQ(library.Version(), "3.0.1");
        auto call = library.Symbol<void (*)(const char*, IStringSink*)>("CallDataService");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(Read([&](IStringSink* s) { call(url.c_str(), s); }), "DataService: transport failure");
        remote::UnregisterBusinessServices();
        EXPECT_EQ(Read([&](IStringSink* s) { call(url.c_str(), s); }), "no proxy");
    }
}

} // namespace
} // namespace tradeshell::test
