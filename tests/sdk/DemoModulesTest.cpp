// The sample installation's modules, loaded from build/demo/ as the shell loads them.
#include "ModuleLibrary.h"
#include "RecordingModuleService.h"

#include <gtest/gtest.h>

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

TEST(DemoModules, TradeModuleRegistersOneObjectNamedTradeWithItsPage)
{
    TRecordingModuleService service;
    TModuleLibrary library(TRADESHELL_DEMO_DIR "Modules/Trade/Trade.so");
    ASSERT_TRUE(library.Loaded()) << library.Error();
    EXPECT_EQ(library.Version(), "3.0.1");
    ASSERT_TRUE(library.Init("InitModule", &service));
    ASSERT_EQ(service.registered.size(), 1u);

    IModule* module = QueryAs<IModule>(service.registered[0]);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Read([&](IStringSink* s) { module->ModuleName(s); }), "Trade");
    // Only the system module decides the start.
    EXPECT_EQ(QueryAs<ISysModule>(service.registered[0]), nullptr);
    // Its page: one group "交易" of the trade type "Trade", with a form class.
    IModuleFrame* frame = QueryAs<IModuleFrame>(service.registered[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Read([&](IStringSink* s) { frame->GetName(s); }), "交易");
    EXPECT_EQ(Read([&](IStringSink* s) { frame->GetTradeTypeID(s); }), "Trade");
    EXPECT_TRUE(frame->Enabled());
    EXPECT_NE(frame->FormClass(), nullptr);
}

} // namespace
} // namespace tradeshell::test
