// GetVersionText built against the version in include/tradeshell_version.h: every number must come
// out in its place, so that a swapped or dropped one shows (the project's own 1.0.0.0 cannot tell).
#include "messages/Utilities.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

TEST(GetVersionText, GivesTheFourNumbersOfTheBuildInOrder)
{
    EXPECT_EQ(GetVersionText(), "10.200.3000.65535");
}

} // namespace
} // namespace tradeshell
