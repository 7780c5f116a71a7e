// The sample installation's modules, loaded from build/demo/ as the shell loads them.
#include "ModuleLibrary.h"
#include "RecordingModuleService.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <string>

namespace tradeshell::test {
namespace {

// The login itself runs against the demo server in demo_tests; here only what the system module
// registers, and that it opens nothing without a trade link.
TEST(DemoModules, SystemModuleRegistersItsObjectAndRefusesToStartWithoutATradeLink)
{
    TRecordingModuleService service; // GetLink answers nullptr
    TModuleLibrary library(TRADESHELL_DEMO_DIR "SysModule.so");
    ASSERT_TRUE(library.Loaded()) << library.Error();
    EXPECT_EQ(library.Version(), "3.0.1");
    EXPECT_EQ(library.Symbol<TInitModuleFunction>("InitModule"), nullptr);
    ASSERT_TRUE(library.Init("InitSysModule", &service));
    ASSERT_EQ(service.registered.size(), 1u);

    IInterface* object = service.registered[0];
    ISysModule* sys = QueryAs<ISysModule>(object);
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(QueryAs<IModule>(object), nullptr);
    EXPECT_EQ(Read([&](IStringSink* s) { QueryAs<IModule>(object)->ModuleName(s); }), "SysModule");

    EXPECT_FALSE(sys->Check());
    EXPECT_NE(Read([&](IStringSink* s) { sys->GetMessage(s); }).find("Network.xml"), std::string::npos);
    EXPECT_EQ(service.Value("Trade.TraderID"), "");
    EXPECT_FALSE(sys->CanActivate("Quotes"));
    EXPECT_TRUE(service.failures.empty());
}

// The two page modules: each registers one object with a page of its own trade type.
TEST(DemoModules, PageModulesRegisterOneObjectEachWithItsPage)
{
    struct TCase {
        const char* library;
        const char* name;
        const char* group;
        const char* tradeType;
    };
    for (const TCase& c : {TCase{TRADESHELL_DEMO_DIR "Modules/Quotes/Quotes.so", "Quotes", "行情", "Quotes"},
                           TCase{TRADESHELL_DEMO_DIR "Modules/Trading/Trading.so", "Trading", "交易", "Trading"}}) {
        SCOPED_TRACE(c.name);
        TRecordingModuleService service;
        TModuleLibrary library(c.library);
        ASSERT_TRUE(library.Loaded()) << library.Error();
        EXPECT_EQ(library.Version(), "3.0.1");
        ASSERT_TRUE(library.Init("InitModule", &service));
        ASSERT_EQ(service.registered.size(), 1u);

        IModule* module = QueryAs<IModule>(service.registered[0]);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(Read([&](IStringSink* s) { module->ModuleName(s); }), c.name);
        // Only the system module decides the start.
        EXPECT_EQ(QueryAs<ISysModule>(service.registered[0]), nullptr);
        IModuleFrame* frame = QueryAs<IModuleFrame>(service.registered[0]);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Read([&](IStringSink* s) { frame->GetName(s); }), c.group);
        EXPECT_EQ(Read([&](IStringSink* s) { frame->GetTradeTypeID(s); }), c.tradeType);
        EXPECT_TRUE(frame->Enabled());
        EXPECT_NE(frame->FormClass(), nullptr);
    }
}

// The page modules link the demo protocol's static library. Its code stays each module's own: none
// of it is exported, and none is bound as a unique symbol, which would keep the library mapped after
// the shell refused and closed it.
TEST(DemoModules, PageModulesKeepTheProtocolCodeTheirOwnAndUnloadCleanly)
{
    for (const char* name : {"Quotes", "Trading"}) {
        SCOPED_TRACE(name);
        TTempDir dir; // a fresh copy: the test above keeps the installed file loaded
        const std::string copy = dir.PathOf(std::string(name) + ".so");
        std::filesystem::copy_file(std::string(TRADESHELL_DEMO_DIR "Modules/") + name + "/" + name + ".so", copy);
        void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        EXPECT_NE(dlsym(handle, "InitModule"), nullptr);
        EXPECT_EQ(dlsym(handle, "_ZN10tradeshell4demo11ReturnCodesEv"), nullptr) << "tradeshell::demo::ReturnCodes()";
        UnloadLibrary(handle);
        std::ifstream maps("/proc/self/maps");
        std::stringstream text;
        text << maps.rdbuf();
        EXPECT_EQ(text.str().find(std::filesystem::canonical(copy).string()), std::string::npos) << "still mapped";
    }
}

} // namespace
} // namespace tradeshell::test
