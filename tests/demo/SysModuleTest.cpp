// The demo system module against the demo trade server: the login and what it leaves behind, a
// refused or impossible login, and what the link does with the module's providers afterwards.
#include "DemoTestSupport.h"

#include "DemoPackets.h"

#include <chrono>
#include <ctime>

namespace tradeshell::test {
namespace {

using namespace std::chrono_literals;

std::string TodayAsDigits()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// Sends a request of id on the link and waits: the answer's plain body, or nullopt when it failed.
std::optional<std::string> Ask(ITCP_Service* link, uint16_t id)
{
    ISocketPacket* request = link->GetPacket(0);
    ISocketPacket* answer = link->GetPacket(0);
    demo::FillPacket(request, id, {});
    std::optional<std::string> body;
    if (link->SendAndWait(request, answer)) body = demo::PlainBody(answer);
    request->Release();
    answer->Release();
    return body;
}

TEST_F(DemoModulesTest, TheDemoAccountOfDemoIniLogsInAndLeavesTheTradersKeys)
{
    StartDemo();
    WriteAutoLogin("T001", "888888");
    ISysModule* sys = Find<ISysModule>("SysModule");
    ASSERT_NE(sys, nullptr);
    EXPECT_FALSE(sys->CanActivate("Quotes")); // nothing opens before a login

    service->SetTradeTime(1.0); // far from the server's clock, which the login brings
    const std::string before = TodayAsDigits();
    ASSERT_TRUE(service->RunStartCheck()) << testing::PrintToString(boxes.shown);
    const std::string after = TodayAsDigits();

    EXPECT_EQ(Store("Trade.TraderID"), "T001");
    EXPECT_EQ(Store("Trade.UserID"), "T001");
    EXPECT_EQ(Store("Trade.FirmId"), "F001");
    EXPECT_EQ(Store("Trade.PWD"), "888888");
    EXPECT_EQ(Store("Trade.Password"), "21218CCA77804D2BA1922C33E0151105");
    const std::string date = Store("Trade.TDate");
    EXPECT_TRUE(date == before || date == after) << date;
    for (const std::string type : {"Trade", "Quotes"}) {
        EXPECT_EQ(Store(type + ".Trade.TDate"), date);
        EXPECT_EQ(Store(type + ".Trade.FirmInfo"), "演示期货有限公司 张三(T001)");
    }
    EXPECT_EQ(Store("Sys.FirstModule"), "Quotes");
    // The trade clock is the server's: on this machine, today (local time differs from UTC by hours).
    const double days = service->GetTradeTime();
    const double now = double(std::time(nullptr)) / 86400.0 + 25569.0; // UTC
    EXPECT_LT(std::abs(days - now), 1.0) << days;

    EXPECT_TRUE(sys->CanActivate("Quotes"));
    EXPECT_TRUE(Trade()->GetKeepAlive());
    // The trader id is remembered for the next login window, in the folder of before the login.
    EXPECT_NE(dir.ReadBytes("Users/Login.ini").find("LastTraderID=T001"), std::string::npos);
    // The password never reaches the log.
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("888888"), std::string::npos) << line;
}

// The status bar shows the firm and the settlement date of the active page's trade type: the login
// leaves them for the trade type of every page module of the demo.
TEST_F(DemoModulesTest, TheLoginLeavesTheFirmAndTheDateForTheTradeTypeOfEveryPage)
{
    StartDemo();
    WriteAutoLogin("T001", "888888");
    for (const std::string module : {"Trading", "Quotes"}) {
        const std::string file = "Modules/" + module + "/" + module + ".so";
        Install((TRADESHELL_DEMO_DIR + file).c_str(), file);
        ASSERT_TRUE(service->LoadModule(dir.PathOf(file), "Dll", false)) << service->LastError();
    }
    ASSERT_TRUE(service->RunStartCheck()) << testing::PrintToString(boxes.shown);

    std::vector<std::string> types;
    TModuleList& modules = service->LockModules();
    for (int i = 0; i < modules.Count(); ++i)
        if (auto* frame = QueryAs<IModuleFrame>(modules.Get(i))) {
            TStringSink type;
            frame->GetTradeTypeID(&type);
            types.push_back(type.text);
        }
    service->UnlockModules();
    ASSERT_EQ(types.size(), 2u);
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Store(type + ".Trade.FirmInfo"), "演示期货有限公司 张三(T001)");
        EXPECT_EQ(Store(type + ".Trade.TDate"), Store("Trade.TDate"));
    }
}

TEST_F(DemoModulesTest, ACopyStartedAgainLogsInWithTheTraderOfParameterTwoAndThePasswordHandedOver)
{
    StartDemo({}, {"1", "T003"});
    service->DataStore().SetString("Trade.PWD", "666666"); // as the start-up reads it from the hand-over
    ASSERT_TRUE(service->RunStartCheck()) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(Store("Trade.TraderID"), "T003");
    EXPECT_EQ(Store("Trade.FirmId"), "F002");
}

struct TRefusal {
    const char* name;
    const char* trader;
    const char* password;
    bool serverUp;
    const char* message;
};

class RefusedLoginTest : public DemoModulesTest, public testing::WithParamInterface<TRefusal> {};

TEST_P(RefusedLoginTest, EndsTheStartWithTheReasonAndWritesNoKeys)
{
    const TRefusal& refusal = GetParam();
    StartDemo();
    if (!refusal.serverUp) sim->Stop();
    WriteAutoLogin(refusal.trader, refusal.password);
    EXPECT_FALSE(service->RunStartCheck());
    ASSERT_EQ(boxes.Errors().size(), 1u);
    EXPECT_NE(boxes.Errors()[0].find(refusal.message), std::string::npos) << boxes.Errors()[0];
    EXPECT_EQ(Store("Trade.TraderID"), "");
    EXPECT_EQ(Store("Trade.Password"), "");
    EXPECT_FALSE(Find<ISysModule>("SysModule")->CanActivate("Quotes"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLoginTest,
                         testing::Values(TRefusal{"WrongPassword", "T001", "666666", true, "交易员代码或密码错误"},
                                         TRefusal{"UnknownTrader", "T999", "888888", true, "交易员代码或密码错误"},
                                         TRefusal{"TraderIdTooLong", "T0010010010010010", "888888", true,
                                                  "交易员代码过长"},
                                         TRefusal{"NoServer", "T001", "888888", false, "无法与服务器建立连接"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoModulesTest, SplitAnswersArriveJoinedByTheModulesRecordSizes)
{
    StartDemo();
    WriteAutoLogin("T001", "888888");
    ASSERT_TRUE(service->RunStartCheck());
    // T001's six holdings come in two parts of four and two records.
    const std::optional<std::string> joined = Ask(Trade(), demo::kPositions);
    ASSERT_TRUE(joined);
    const auto positions = demo::UnpackPositions(*joined);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->size(), 6u);
}

TEST_F(DemoModulesTest, AfterTheServerDroppedTheConnectionTheLinkReconnectsAndLogsInByItself)
{
    // An outage 9 s after the start; the link tries again 3 s after the drop, well before the next.
    StartDemo({"--outage-every", "0.15", "--outage-seconds", "1"});
    WriteAutoLogin("T003", "666666");
    ASSERT_TRUE(service->RunStartCheck());
    ASSERT_TRUE(Ask(Trade(), demo::kClock));

    ASSERT_TRUE(PumpUntil([&] { return !Trade()->Connected(); }, 15s)) << "no outage";
    ASSERT_TRUE(PumpUntil([&] { return Trade()->Connected(); }, 8s)) << "no reconnection";
    // The server answers the clock only on a logged-in connection ("请先登录" otherwise). The link
    // is connected before its own login has gone out, so a question asked at once may overtake it.
    EXPECT_TRUE(PumpUntil([&] { return Ask(Trade(), demo::kClock).has_value(); }, 5s))
        << Read([&](IStringSink* s) { Trade()->GetLastErrorText(s); });
}

} // namespace
} // namespace tradeshell::test
