/*
 * Compares Md5UpperHex with published digests, for inputs from empty to 80 characters.
 */
#include "text/Md5.h"

#include <gtest/gtest.h>

using namespace tradeshell;

// The test vectors of RFC 1321, written in uppercase.
TEST(Md5Test, GivesTheRfcDigestsInUppercase)
{
    // MD5 works on blocks of 64 bytes. The 80-character input needs a second block, so it checks
    // that state is carried over.
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5UpperHex(c.input), c.digest) << c.input;
}
