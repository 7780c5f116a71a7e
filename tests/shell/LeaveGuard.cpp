// A test that ends the process through LeaveProcess by mistake would leave with exit code 0 and
// look like a pass: the guard step turns that into exit code 99. Death tests that mean to leave
// remove it first (AllowLeavingProcess).
#include "LockTestSupport.h"

#include "startup/WayOut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

int g_guardStep = 0;

class TLeaveGuard final : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_guardStep = tradeshell::AddCleanUpStep("test guard", [] {
            std::fprintf(stderr, "the process left through LeaveProcess outside a death test\n");
            _exit(99);
        });
    }
};

[[maybe_unused]] ::testing::Environment* const g_guard = ::testing::AddGlobalTestEnvironment(new TLeaveGuard);

} // namespace

void tradeshell::test::AllowLeavingProcess() { tradeshell::RemoveCleanUpStep(g_guardStep); }
