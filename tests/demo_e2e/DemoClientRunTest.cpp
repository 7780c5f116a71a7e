// The demo client end to end: tradeshell-sim's demo market on free ports with short outages, and the
// real tradeshell on a fresh copy of the demo installation (its own system module, the demo account
// logged in by Demo.ini), used by the plug-in UserSteps.so from inside the program. Each line the
// plug-in writes is a step a trader would see; the test waits for them in order.
#include "DemoInstallation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tradeshell::test {
namespace {

// The demo installation with the driving plug-in and the demo account logging in by itself.
void InstallClient(const std::string& folder, const TSimProcess& sim)
{
    ASSERT_NO_FATAL_FAILURE(InstallDemoClient(folder, sim, USER_STEPS_PLUGIN));
    WriteText(folder + "Demo.ini", "[Login]\r\nAutoTraderID=T001\r\nAutoPassword=888888\r\n");
}

// The plug-in's lines among the program's debug output.
std::string StepLines(const std::string& output)
{
    std::string lines;
    for (size_t at = output.find("user step: "); at != std::string::npos; at = output.find("user step: ", at + 1))
        lines += output.substr(at, output.find('\n', at) + 1 - at);
    return lines;
}

TEST(DemoClientRun, TraderTradesAndTheClientRidesOutAnOutage)
{
    // The first outage comes after the order has had time to fill, the second long after the
    // links are back.
    TSimProcess sim({"--demo", "--trade", "0", "--trade", "0", "--market", "0", "--seed", "7", "--tick-ms", "50",
                     "--news-ms", "1000", "--outage-every", "0.25", "--outage-seconds", "1.5"});
    ASSERT_TRUE(sim.Started()) << sim.Stderr();
    TTempDir dir;
    const std::string folder = dir.PathOf("client/");
    ASSERT_NO_FATAL_FAILURE(InstallClient(folder, sim));

    TProgramRun program(folder);
    const std::vector<std::string> steps = {
        "user step: logged in as T001",
        "user step: quotes on the page",
        "user step: trading page open",
        "user step: order sent",
        "user step: order accepted",
        "user step: fill seen",
        "user step: position shown",
        "user step: lamp dark",
        "user step: link back",
        "user step: quotes resumed",
    };
    for (const std::string& step : steps)
        ASSERT_TRUE(program.WaitForText(step, "user step: order refused"))
            << "not reached: " << step << "\n--- steps reached:\n" << StepLines(program.Stderr())
            << "--- log:\n" << program.LogText() << "--- simulator:\n" << sim.Stderr();
    // The bought lot is a new long holding of one lot (the account held none of that contract).
    const std::string reached = StepLines(program.Stderr());
    const size_t shown = reached.find("user step: position shown: ");
    const std::string line = reached.substr(shown, reached.find('\n', shown) - shown);
    EXPECT_TRUE(line.ends_with(" 多 1")) << line;
    program.Stop();
}

} // namespace
} // namespace tradeshell::test
