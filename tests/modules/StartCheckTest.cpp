// The start check and the re-check, with real system modules.
#include "ModuleTestSupport.h"

#include "startup/Errors.h"

namespace tradeshell::test {
namespace {

class StartCheckTest : public ModuleServiceTest {
protected:
    // The system module, then a listed module "Second" that answers ISysModule too.
    void LoadSystemAndSecond(const char* systemFixture)
    {
        Install(systemFixture, "SysModule.so");
        // The system module goes first because the checks run in registration order, and the
        // expected texts "SysModule;Second;" depend on it.
        service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll");
        Install(FIXTURE_LISTED_SYS, "Second.so");
        ASSERT_TRUE(service->LoadModule(dir.PathOf("Second.so"), "Dll", false));
    }
};

TEST_F(StartCheckTest, ChecksInRegistrationOrderUntilOneFails)
{
    struct TCase {
        const char* fixture;
        bool result;
        // The modules whose Check ran, in order. "SysModule;" alone shows that Second was not
        // asked once the system module had failed.
        std::string checks;
        std::vector<std::string> errors;
        std::string logged;
    } cases[] = {
        {FIXTURE_SYS_PASS, true, "SysModule;Second;", {}, ""},
        {FIXTURE_SYS_FAIL, false, "SysModule;", {"请先<RED>登录</C>!"}, ""},
        // A Check that throws counts as false; its message is still the module's.
        {FIXTURE_SYS_THROWS, false, "SysModule;", {"请先<RED>登录</C>!"}, "std::runtime_error: 检查出错"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.checks);
        Start();
        boxes.shown.clear();
        LoadSystemAndSecond(c.fixture);
        EXPECT_EQ(service->RunStartCheck(), c.result);
        EXPECT_EQ(Store("Checks"), c.checks);
        EXPECT_EQ(boxes.Errors(), c.errors);
        // An empty text means the case has no log line to look for, not that the log must be
        // empty.
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        // Each round needs a fresh service, so that modules and the stored "Checks" text do not
        // carry over.
        service.reset();
    }
}

TEST_F(StartCheckTest, WithoutASystemModuleTheStartIsAborted)
{
    Start();
    // An ordinary listed module is loaded, which shows that having some module is not enough: the
    // check wants the system module and raises EShellError without it.
    Install(FIXTURE_LISTED, "Trade.so");
    service->LoadModule(dir.PathOf("Trade.so"), "Dll", false);
    try {
        service->RunStartCheck();
        ADD_FAILURE() << "no error";
    } catch (const EShellError& e) {
        EXPECT_STREQ(e.what(), "系统模块未找到,请重新安装客户端!");
    }
}

TEST_F(StartCheckTest, ReCheckSetsTheLoginStateAndRunsTheCheckAgain)
{
    Start();
    LoadSystemAndSecond(FIXTURE_SYS_PASS);
    EXPECT_EQ(service->Config()->LoginState, 0);
    EXPECT_TRUE(service->ReCheck());
    EXPECT_EQ(service->Config()->LoginState, 1);
    EXPECT_EQ(Store("Login.Flag"), "1");
    // RunStartCheck is not called in this test, so this single round of checks comes from ReCheck
    // itself.
    EXPECT_EQ(Store("Checks"), "SysModule;Second;");
}

TEST_F(StartCheckTest, ReCheckWithoutASystemModuleAnswersFalseInsteadOfRaising)
{
    Start();
    EXPECT_FALSE(service->ReCheck());
    // The same text that RunStartCheck raises as an exception arrives here as an error box.
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{"系统模块未找到,请重新安装客户端!"});
}

} // namespace
} // namespace tradeshell::test
