// Registration, removal, look-up and commands of module objects, with the texts the user sees.
#include "ModuleTestSupport.h"

namespace tradeshell::test {
namespace {

// Runs against the service the base fixture builds, so each test calls Start before it loads or
// registers anything.
class RegistrationTest : public ModuleServiceTest {
protected:
    // Copies a fixture library into the program folder and loads it into the running service.
    // Start must come first, because service is null until then. LoadModule has to answer true
    // even where the object inside is refused: the refusal cases pass through this same assertion.
    void Load(const char* fixture, const std::string& file)
    {
        Install(fixture, file);
        ASSERT_TRUE(service->LoadModule(dir.PathOf(file), "Dll", false)) << service->LastError();
    }
};

TEST_F(RegistrationTest, RefusedObjectsAreLoggedAndShown)
{
    struct TCase {
        const char* fixture;
        const char* file;
        // The fixtures' own record of each answer they got when registering, in order. For the
        // twins "1;0;" means the first object was taken and the second refused.
        std::string registered;
        std::string message;
    } cases[] = {
        {FIXTURE_NAMELESS, "Nameless.so", "0;", "<RED>Nameless.so</C>:模块名不能为空!"},
        {FIXTURE_NO_IMODULE, "NoIModule.so", "0;", "<RED>fixtures::TWithoutIModule</C>未实现<RED>IModule</C>接口!"},
        // Without RTTI the object is named by the file of its library.
        {FIXTURE_NO_RTTI, "NoRtti.so", "0;", "<RED>NoRtti.so</C>未实现<RED>IModule</C>接口!"},
        // The duplicate message names the object already registered.
        {FIXTURE_TWINS, "Twins.so", "1;0;", "<RED>Trade</C>模块已安装!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        Start();
        // The boxes belong to the fixture and outlive each service, so old entries would break the
        // exact comparison below. The log is not cleared, but every case has its own message and
        // cannot match an earlier line.
        boxes.shown.clear();
        Load(c.fixture, c.file);
        EXPECT_EQ(Store("Registered"), c.registered);
        EXPECT_EQ(boxes.shown, (std::vector<TShown>{{"error", c.message}}));
        EXPECT_TRUE(log.Contains(c.message));
        // Ends this service before the next Start. Otherwise make_unique would build the new one
        // while the old one still existed.
        service.reset();
    }
}

TEST_F(RegistrationTest, NullObjectsAreRefusedQuietly)
{
    Start();
    // Unlike the refusals above, a null object gives only the false answer and no box.
    EXPECT_FALSE(service->RegisterModule(nullptr));
    EXPECT_FALSE(service->DeregisterModule(nullptr));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistrationTest, CommandsRegisterAndRemoveObjectsUnderTheModuleLock)
{
    Start();
    Load(FIXTURE_REGISTRAR, "Registrar.so");
    // Look-up ignores case: the module is registered as "Registrar" and is found in capitals here.
    ASSERT_NE(service->FindModule("REGISTRAR"), nullptr);
    EXPECT_EQ(service->FindModule("Late"), nullptr);

    // A module registering another object from inside ExecuteModuleCommand.
    EXPECT_TRUE(service->ExecuteModuleCommand("registrar", "register", 0));
    EXPECT_NE(service->FindModule("late"), nullptr);
    // Registrar itself and the object it has just registered. LockModules is paired with
    // UnlockModules, so the lock is given back before the next command.
    EXPECT_EQ(service->LockModules().Count(), 2);
    service->UnlockModules();

    EXPECT_TRUE(service->ExecuteModuleCommand("Registrar", "remove-late", 0));
    EXPECT_EQ(service->FindModule("Late"), nullptr);
    EXPECT_TRUE(service->ExecuteModuleCommand("Registrar", "remove-late", 0)); // never registered now

    // An object with a page stays.
    EXPECT_FALSE(service->ExecuteModuleCommand("Registrar", "remove-self", 0));
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{
                                  "模块[<BLUE>Registrar</C>]的<RED>IModuleFrame</C>接口已被使用,不能进行移除"});
    EXPECT_NE(service->FindModule("Registrar"), nullptr);

    EXPECT_TRUE(service->ExecuteModuleCommand("Registrar", "echo", 7));
    // The last argument reaches the module: echo answers true for 7 and false for 8. A false
    // answer alone does not tell a module's refusal from an unknown name, as the next line shows.
    EXPECT_FALSE(service->ExecuteModuleCommand("Registrar", "echo", 8));
    EXPECT_FALSE(service->ExecuteModuleCommand("Nobody", "echo", 7));
}

TEST_F(RegistrationTest, FailuresInsideACommandAreLoggedWithTheirClassAndCountAsFalse)
{
    Start();
    Load(FIXTURE_REGISTRAR, "Registrar.so");
    // An exception the module lets out, and one it keeps in and reports.
    EXPECT_FALSE(service->ExecuteModuleCommand("Registrar", "throw", 0));
    EXPECT_TRUE(log.Contains("std::logic_error: 命令出错"));
    EXPECT_FALSE(service->ExecuteModuleCommand("Registrar", "report", 0));
    EXPECT_TRUE(log.Contains("std::out_of_range: 报告的错误"));
    // Both failures end in the log and the false answer only; the user sees no box.
    EXPECT_TRUE(boxes.shown.empty());
    // The guard leaves nothing behind for the next call.
    EXPECT_TRUE(service->ExecuteModuleCommand("Registrar", "echo", 7));
}

TEST_F(RegistrationTest, AReportOutsideAnyCallIsLoggedAtOnce)
{
    Start();
    service->ReportFailure("TFoo", "不在调用中");
    EXPECT_TRUE(log.Contains("TFoo: 不在调用中"));
}

TEST_F(RegistrationTest, FormClassesAreReplacedByNameAndFoundIgnoringCase)
{
    Start();
    // Made-up addresses that are only compared and never dereferenced. This works only as long as
    // the service stores and returns form classes without touching them.
    auto* first = reinterpret_cast<IFormClass*>(0x1000);
    auto* second = reinterpret_cast<IFormClass*>(0x2000);
    EXPECT_TRUE(service->RegisterFormClass("TradeMessage", first));
    EXPECT_TRUE(service->RegisterFormClass("TradeASKPrice", first));
    // Differs from the first name only in case, so it takes over that entry and still answers
    // true; the look-up below then gives second.
    EXPECT_TRUE(service->RegisterFormClass("TRADEMESSAGE", second));
    EXPECT_EQ(service->FindFormClass("trademessage"), second);
    EXPECT_EQ(service->FindFormClass("TradeASKPrice"), first);
    EXPECT_EQ(service->FindFormClass("Quote"), nullptr);
}

} // namespace
} // namespace tradeshell::test
