// Loading: one library, the system module, Modules.xml and the plug-ins, with real libraries.
#include "ModuleTestSupport.h"

#include "startup/Errors.h"

#include <dlfcn.h>

namespace tradeshell::test {
namespace {

// Loads real shared libraries from a test folder and checks what ran, what was reported and what
// stayed mapped. Failures surface differently by level: LoadModule returns false and may set
// LastError, a bad system module or module list throws EShellError, a listed module shows an error
// box and the list goes on, and a plug-in is just logged. The fixture libraries append their names
// to the store when initialised, so "Loaded" gives the order of loading. Start has to come before
// any load.
constexpr const char* kListFailure = "加载模块列表失败,系统无法正常启动,请重新安装客户端!";

// The reason is inserted as it is, so a reason that brings its own tags ends up nested inside the
// outer red.
std::string ListedFailure(const std::string& name, const std::string& reason)
{
    return "加载模块[<BLUE>" + name + "</C>]<RED>失败</C>!原因:<BR><RED>" + reason;
}

// Whether the library at path is still mapped into the process.
bool IsLoaded(const std::string& path)
{
    // RTLD_NOLOAD finds a library that is already mapped and loads nothing. A hit adds a
    // reference, which has to be given back at once or the question itself would keep the library
    // loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

using LoadModuleTest = ModuleServiceTest;

TEST_F(LoadModuleTest, RejectsBrokenLibrariesWithTheirReasonAndUnloadsThem)
{
    // The version is compared as exact text: "3.0.1 " with a trailing blank does not match
    // "3.0.1". The first two fixtures are refused as not being modules at all.
    struct TCase {
        const char* fixture;
        const char* file;
        std::string reason;
    } cases[] = {
        {FIXTURE_NO_VERSION, "NoVersion.so", "<RED>NoVersion.so</C>不是有效的模块!"},
        {FIXTURE_NO_INIT, "NoInit.so", "<RED>NoInit.so</C>不是有效的模块!"},
        {FIXTURE_VERSION_BLANK, "VersionBlank.so", "模块接口版本号与框架接口版本号不符!<BR>框架:3.0.1 模块:3.0.1 "},
    };
    Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        Install(c.fixture, c.file);
        EXPECT_FALSE(service->LoadModule(dir.PathOf(c.file), "Dll", false));
        EXPECT_EQ(service->LastError(), c.reason);
        // The file name without its folder, and it is set even when the load fails.
        EXPECT_EQ(service->CurrentFile(), c.file);
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_FALSE(IsLoaded(dir.PathOf(c.file)));
    }
    EXPECT_EQ(service->LibraryCount(), 0u);
    EXPECT_EQ(Store("Broken.Init"), ""); // no initialiser ran
}

// Unlike a library refused before its initialiser runs, this one has already run code and written
// to the store. It stays mapped but is not counted, so LibraryCount can be lower than the number
// of mapped libraries.
TEST_F(LoadModuleTest, AnInitialiserThatThrowsLeavesItsMessageAndTheLibraryLoaded)
{
    Start();
    Install(FIXTURE_INIT_THROWS, "InitThrows.so");
    EXPECT_FALSE(service->LoadModule(dir.PathOf("InitThrows.so"), "DLL", false));
    EXPECT_EQ(service->LastError(), "初始化<RED>失败</C>");
    EXPECT_EQ(Store("Broken.Init"), "1");
    EXPECT_TRUE(IsLoaded(dir.PathOf("InitThrows.so")));
    EXPECT_EQ(service->LibraryCount(), 0u);
}

// None of the three failures sets a text of its own, so LastError still names the library that was
// refused before them.
TEST_F(LoadModuleTest, AFileThatDoesNotOpenOrTheWrongKindKeepsTheLastError)
{
    Start();
    Install(FIXTURE_NO_VERSION, "NoVersion.so");
    service->LoadModule(dir.PathOf("NoVersion.so"), "Dll", false);
    dir.WriteBytes("Garbage.so", "not a library");
    Install(FIXTURE_LISTED, "Good.so");

    EXPECT_FALSE(service->LoadModule(dir.PathOf("Garbage.so"), "Dll", false));
    EXPECT_FALSE(service->LoadModule(dir.PathOf("Missing.so"), "Dll", false));
    // The file itself is a good module; the kind alone makes the load fail, and the empty "Loaded"
    // shows that the initialiser never ran.
    EXPECT_FALSE(service->LoadModule(dir.PathOf("Good.so"), "ocx", false));
    EXPECT_EQ(service->LastError(), "<RED>NoVersion.so</C>不是有效的模块!");
    EXPECT_EQ(Store("Loaded"), "");
}

TEST_F(LoadModuleTest, LoadsATrimmedPathAndHandsTheInitialiserAZero)
{
    Start();
    Install(FIXTURE_LISTED, "Good.so");
    // The blanks around the path are trimmed, and the kind matches in any case: "Dll", "DLL" and
    // "dll" are all accepted in these tests.
    EXPECT_TRUE(service->LoadModule("  " + dir.PathOf("Good.so") + " ", "dll", false));
    EXPECT_EQ(Store("Loaded"), "Good;");
    EXPECT_EQ(Store("Registered"), "1;");
    EXPECT_EQ(Store("Reserved"), "0;");
    EXPECT_EQ(service->LibraryCount(), 1u);
}

TEST_F(LoadModuleTest, LibrariesStayLoadedUntilTheServiceGoes)
{
    Start();
    Install(FIXTURE_LISTED, "Good.so");
    ASSERT_TRUE(service->LoadModule(dir.PathOf("Good.so"), "Dll", false));
    EXPECT_TRUE(IsLoaded(dir.PathOf("Good.so")));
    // Destroying the service is what closes the libraries; nothing in the test unloads them one by
    // one.
    service.reset();
    EXPECT_FALSE(IsLoaded(dir.PathOf("Good.so")));
}

using SystemModuleTest = ModuleServiceTest;

// The three attempts share one service, and so also its LastError, which the second attempt relies
// on. ADD_FAILURE is reached just when the call did not throw.
TEST_F(SystemModuleTest, MissingOrFailingSystemModuleRaisesTheStartError)
{
    Start();
    try {
        service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll");
        ADD_FAILURE() << "no error";
    } catch (const EShellError& e) {
        // A missing file gives the bare text; the later attempts wrap their reason in the "loading
        // failed" text.
        EXPECT_STREQ(e.what(), "缺少系统模块,系统无法正常启动!");
    }

    // A file that does not open keeps the text set before: the system module is "missing".
    dir.WriteBytes("SysModule.so", "broken");
    try {
        service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll");
        ADD_FAILURE() << "no error";
    } catch (const EShellError& e) {
        EXPECT_STREQ(e.what(), "加载系统模块<RED>失败</C>!原因:<BR><RED>缺少系统模块,系统无法正常启动!");
    }

    // A listed module's library is not a system module: it has no InitSysModule.
    Install(FIXTURE_LISTED, "SysModule.so");
    try {
        service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll");
        ADD_FAILURE() << "no error";
    } catch (const EShellError& e) {
        // The two red tags in a row are right: the first belongs to the wrapping text, the second
        // to the reason.
        EXPECT_STREQ(e.what(), "加载系统模块<RED>失败</C>!原因:<BR><RED><RED>SysModule.so</C>不是有效的模块!");
    }
}

TEST_F(SystemModuleTest, LoadsTheSystemModuleThroughInitSysModule)
{
    Start();
    Install(FIXTURE_SYS_PASS, "SysModule.so");
    EXPECT_TRUE(service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll"));
    EXPECT_NE(service->FindModule("sysmodule"), nullptr);
}

class ModuleListTest : public ModuleServiceTest {
protected:
    // Entries have the form "short name=folder/", for example "B=" followed by the path of
    // Modules/Broken/.
    std::vector<std::string> ModuleDirs() const { return service->ConfigHolder().ModuleDirs().Items(); }
    std::string ModulesDir() const { return dir.PathOf("Modules/"); }
};

TEST_F(ModuleListTest, MissingListOrWrongRootAbortsTheStart)
{
    Start();
    // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                service->LoadModuleList(ModulesDir());
            } catch (const EShellError& e) {
                EXPECT_STREQ(e.what(), kListFailure);
                throw;
            }
        },
        EShellError);
    EXPECT_TRUE(std::filesystem::is_directory(ModulesDir())); // created on the way

    // A wrong root element, broken XML and an empty file end the same way as a missing list.
    for (const char* body : {"<ModuleList/>", "<Modules><Module", ""}) {
        SCOPED_TRACE(body);
        WriteModuleList(body);
        EXPECT_THROW(service->LoadModuleList(ModulesDir()), EShellError);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// An absent or empty SingleRole counts as "0", while an absent or empty MarketRole does not keep a
// module out. Element names match in any case, other elements are ignored even if their library
// exists, and a module without a name is skipped.
TEST_F(ModuleListTest, RolesDecideWhatLoadsInEachMode)
{
    // S: SingleRole, M: MarketRole; empty attributes count as absent.
    const std::string list =
        "<modules>"
        "<MODULE Name=\"Plain\" ShortName=\"P\"/>"
        "<Module Name=\"Single\" SingleRole=\"1\" ShortName=\"S\"/>"
        "<Module Name=\"NoMarket\" MarketRole=\"0\" SingleRole=\"1\" ShortName=\"N\"/>"
        "<Module Name=\"EmptyRoles\" SingleRole=\"\" MarketRole=\"\"/>"
        "<Other Name=\"Ignored\"/>"
        "<Module ShortName=\"Nameless\"/>"
        "</modules>";
    // In single mode Plain and EmptyRoles drop out, as neither has SingleRole "1". In single
    // market mode NoMarket drops out because of its MarketRole "0". Without parameters the roles
    // are not looked at.
    struct TCase {
        std::vector<std::string> parameters;
        std::string loaded;
    } cases[] = {
        {{}, "Plain;Single;NoMarket;EmptyRoles;"},
        {{"1"}, "Single;NoMarket;"},           // single mode: SingleRole "0" (also by default) is skipped
        {{"mode=2"}, "Plain;Single;EmptyRoles;"}, // single market: MarketRole "0" is skipped
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.loaded);
        for (const char* name : {"Plain", "Single", "NoMarket", "EmptyRoles", "Ignored"}) InstallListed(name);
        WriteModuleList(list);
        Start(c.parameters);
        EXPECT_TRUE(service->LoadModuleList(ModulesDir()));
        EXPECT_EQ(Store("Loaded"), c.loaded);
        // In each mode at least one module with a short name is loaded, so the "no trading mode"
        // error stays away.
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(exitCodes.empty());
        // Unloads the libraries, so the next round installs its files over ones that are no longer
        // mapped and the initialisers run afresh.
        service.reset();
    }
}

TEST_F(ModuleListTest, ShortNamesGoIntoModuleDirsBeforeTheLoadIsTried)
{
    InstallListed("Trade");
    // The file exists, so the load is tried and fails, unlike the two folders below that have no
    // library to try.
    dir.WriteBytes("Modules/Broken/Broken.so", "not a library");
    std::filesystem::create_directories(dir.PathOf("Modules/Empty"));
    WriteModuleList("<Modules>"
                    "<Module Name=\"Broken\" ShortName=\"B\"/>"
                    "<Module Name=\"Empty\" ShortName=\"E\"/>"
                    "<Module Name=\"Absent\" ShortName=\"A\"/>"
                    "<Module Name=\"Trade\" ShortName=\"  \"/>"
                    "</Modules>");
    Start();
    service->LoadModuleList(ModulesDir());

    // The broken library counts as a trading mode; the folders without a library are skipped
    // silently; a blank short name records nothing.
    EXPECT_EQ(ModuleDirs(), std::vector<std::string>{"B=" + ModulesDir() + "Broken/"});
    // A library that does not open sets no reason, so the box shows the list failure text that was
    // there before.
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{ListedFailure("Broken", kListFailure)});
    EXPECT_TRUE(exitCodes.empty());
    // The blank short name keeps Trade out of ModuleDirs but does not stop it from loading.
    EXPECT_EQ(Store("Loaded"), "Trade;");
}

TEST_F(ModuleListTest, EachListedFailureShowsItsReason)
{
    InstallListed("Wrong");
    // The file is renamed to match its kind; without a file of that name the module would be
    // skipped silently instead of reported.
    std::filesystem::rename(dir.PathOf("Modules/Wrong/Wrong.so"), dir.PathOf("Modules/Wrong/Wrong.ocx"));
    InstallListed("Blank", FIXTURE_VERSION_BLANK);
    InstallListed("Throws", FIXTURE_INIT_THROWS);
    // Trade has a short name in the list, and its load shows that the three failures before it do
    // not stop the list.
    InstallListed("Trade");
    WriteModuleList("<Modules>"
                    "<Module Name=\"Wrong\" Kind=\"ocx\"/>"
                    "<Module Name=\"Blank\"/>"
                    "<Module Name=\"Throws\"/>"
                    "<Module Name=\"Trade\" ShortName=\"T\"/>"
                    "</Modules>");
    Start();
    service->LoadModuleList(ModulesDir());
    EXPECT_EQ(boxes.Errors(),
              (std::vector<std::string>{
                  ListedFailure("Wrong", kListFailure),
                  ListedFailure("Blank", "模块接口版本号与框架接口版本号不符!<BR>框架:3.0.1 模块:3.0.1 "),
                  ListedFailure("Throws", "初始化<RED>失败</C>"),
              }));
    EXPECT_EQ(Store("Loaded"), "Trade;");
}

// A trading mode is a recorded short name, not a loaded module. Trade has none here, so the start
// ends although both libraries were loaded.
TEST_F(ModuleListTest, WithoutAnyTradingModeTheProcessEndsEvenIfPluginsLoaded)
{
    InstallListed("Trade");
    Install(FIXTURE_LISTED, "Plugins/Extra.so");
    WriteModuleList("<Modules><Module Name=\"Trade\"/></Modules>");
    Start();
    EXPECT_TRUE(service->LoadModuleList(ModulesDir()));
    // The listed modules come first, then the plug-ins, and the check for a trading mode follows
    // both.
    EXPECT_EQ(Store("Loaded"), "Trade;Extra;");
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{"加载模块失败!原因:<BR><RED>系统参数设置错误,没有启用交易模式!"});
    // The exit is recorded instead of carried out, which is why LoadModuleList can return true
    // here.
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(service->LastError(), "系统参数设置错误,没有启用交易模式!");
}

TEST_F(ModuleListTest, ListInGbkIsRead)
{
    InstallListed("Trade");
    dir.WriteGbk("Modules/Modules.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><Modules>"
                                        "<Module Name=\"Trade\" ShortName=\"交易\"/></Modules>");
    Start();
    service->LoadModuleList(ModulesDir());
    // The short name is stored as UTF-8, although the list was written in GBK.
    EXPECT_EQ(ModuleDirs(), std::vector<std::string>{"交易=" + ModulesDir() + "Trade/"});
}

using PluginTest = ModuleServiceTest;

// The order is traced like this: a and b in the top folder, then y and z in folder a, then deep
// two levels below it, then x in folder b. The files are installed in a different order, so the
// sorting has to come from the loader.
TEST_F(PluginTest, FilesBeforeSubfoldersDepthFirstHiddenLeftOut)
{
    Install(FIXTURE_LISTED, "Plugins/b.so");
    Install(FIXTURE_LISTED, "Plugins/a.so");
    Install(FIXTURE_LISTED, "Plugins/a/z.so");
    Install(FIXTURE_LISTED, "Plugins/a/deeper/still/deep.so");
    Install(FIXTURE_LISTED, "Plugins/a/y.so");
    Install(FIXTURE_LISTED, "Plugins/b/x.so");
    Install(FIXTURE_LISTED, "Plugins/.hidden/h.so");
    Install(FIXTURE_LISTED, "Plugins/.h.so");
    Install(FIXTURE_LISTED, "Plugins/notes.txt");
    // The name has to end in ".so"; a version number after it rules the file out.
    Install(FIXTURE_LISTED, "Plugins/lib.so.1");
    // Linked folders are not followed, or the contents of folder a would be listed a second time
    // under c.
    std::filesystem::create_directory_symlink(dir.PathOf("Plugins/a"), dir.PathOf("Plugins/c"));
    Start();
    EXPECT_TRUE(service->LoadPlugins());
    EXPECT_EQ(Store("Loaded"), "a;b;y;z;deep;x;");
}

// LoadPlugins returns true both for a missing folder, which it creates, and when a plug-in fails,
// so the log is the one place where a failure shows.
TEST_F(PluginTest, FailuresAreOnlyLoggedAndTheFolderIsCreated)
{
    Start();
    EXPECT_TRUE(service->LoadPlugins());
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("Plugins")));

    Install(FIXTURE_NO_VERSION, "Plugins/sub/helper.so");
    EXPECT_TRUE(service->LoadPlugins());
    EXPECT_TRUE(boxes.shown.empty());
    // The message gives the full path, while the reason inside it has just the file name.
    EXPECT_TRUE(log.Contains("加载插件模块[<BLUE>" + dir.PathOf("Plugins/sub/helper.so") +
                             "</C>]<RED>失败</C>!原因:<BR><RED><RED>helper.so</C>不是有效的模块!"));
    EXPECT_FALSE(IsLoaded(dir.PathOf("Plugins/sub/helper.so")));
}

} // namespace
} // namespace tradeshell::test
