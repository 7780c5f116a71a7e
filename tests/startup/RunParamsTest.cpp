/*
 * Checks how command-line parameters become the run-parameter record. A text may be a bare value
 * or name=value; the holder extracts the value, converts the first and fifth to numbers and keeps
 * the others as texts that the record points to. Assign replaces everything from a record, even
 * the holder's own.
 */
#include "RunParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tradeshell {
namespace {

// A null pointer becomes a visible text, so comparing with "" also proves that the field is not
// null.
std::string Str(const char* s) { return s ? s : "<null>"; }

TEST(RunParamsTest, ParameterValues)
{
    struct TCase {
        const char* parameter;
        const char* value;
    };
    // The cut is at the first '=', so "a=b=c" gives "b=c"; without '=' the whole text is the
    // value. Outer blanks go, inner ones stay.
    const TCase cases[] = {
        {"abc", "abc"},
        {"  abc \t", "abc"},
        {"user=abc", "abc"},
        {"user = abc ", "abc"},
        {"a=b=c", "b=c"},
        {"name=", ""},
        {"=", ""},
        {"=value", "value"},
        {"", ""},
        {"   ", ""},
        {"模块=现货", "现货"},
        {"path=/opt/x y/", "/opt/x y/"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TRunParamsHolder::ParameterValue(c.parameter), c.value) << "[" << c.parameter << "]";
}

TEST(RunParamsTest, ModeIsAByteAndParam5AnIntegerOrZero)
{
    struct TCase {
        const char* text;
        uint8_t mode;
        int32_t param5;
    };
    // The two ranges are judged separately: "256" is too big for the mode, which becomes 0, yet
    // stays 256 in Param5.
    const TCase cases[] = {
        {"1", 1, 1},
        {"mode=2", 2, 2},
        {" m = 2 ", 2, 2},
        {"255", 255, 255},
        {"256", 0, 256},
        {"-1", 0, -1},
        {"+3", 3, 3},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, -2147483647 - 1},
        {"2147483648", 0, 0},
        {"12a", 0, 0},
        {"0x10", 0, 0},
        {"1.5", 0, 0},
        {"-", 0, 0},
        {"+-2", 0, 0},
        {"0000000002", 2, 2},
        {"x=1=2", 0, 0},
        {"", 0, 0},
    };
    for (const TCase& c : cases) {
        // The same text is passed first and fifth, so one row checks both conversions.
        TRunParamsHolder p({c.text, "", "", "", c.text});
        EXPECT_EQ(p.Mode(), c.mode) << "[" << c.text << "]";
        EXPECT_EQ(p.Record().Mode, c.mode) << "[" << c.text << "]";
        EXPECT_EQ(p.Param5(), c.param5) << "[" << c.text << "]";
    }
}

TEST(RunParamsTest, TheSixParameters)
{
    TRunParamsHolder p({"mode=1", " p2 ", "k=p3", "start= 现货 ", "n=42", "p6=a=b", "seventh is ignored"});
    const TRunParams& r = p.Record();
    EXPECT_EQ(r.Mode, 1);
    EXPECT_EQ(Str(r.Param2), "p2");
    EXPECT_EQ(Str(r.Param3), "p3");
    EXPECT_EQ(Str(r.StartModule), "现货");
    EXPECT_EQ(r.Param5, 42);
    EXPECT_EQ(Str(r.Param6), "a=b");
    EXPECT_EQ(p.StartModule(), "现货");
    EXPECT_EQ(p.Param6(), "a=b");
}

TEST(RunParamsTest, MissingParametersAreEmpty)
{
    // Both lists stop before the third parameter, so the later fields must fall back to their
    // defaults.
    for (const std::vector<std::string>& parameters :
         {std::vector<std::string>{}, std::vector<std::string>{"2", "x"}}) {
        TRunParamsHolder p(parameters);
        const TRunParams& r = p.Record();
        EXPECT_EQ(Str(r.Param3), "");
        EXPECT_EQ(Str(r.StartModule), "");
        EXPECT_EQ(r.Param5, 0);
        EXPECT_EQ(Str(r.Param6), "");
    }
    TRunParamsHolder none;
    EXPECT_EQ(none.Record().Mode, 0);
    EXPECT_EQ(Str(none.Record().Param2), "");
    EXPECT_EQ(Str(none.Record().Param6), "");
}

TEST(RunParamsTest, AssignCopiesTheTexts)
{
    std::string start = "现货";
    // The null members must replace "old" with an empty text.
    TRunParams source{2, "two", nullptr, start.c_str(), -9, nullptr};
    TRunParamsHolder p({"1", "old", "old", "old", "1", "old"});
    p.Assign(source);
    start = "changed"; // the holder keeps its own copies
    const TRunParams& r = p.Record();
    EXPECT_EQ(r.Mode, 2);
    EXPECT_EQ(Str(r.Param2), "two");
    EXPECT_EQ(Str(r.Param3), "");
    EXPECT_EQ(Str(r.StartModule), "现货");
    EXPECT_EQ(r.Param5, -9);
    EXPECT_EQ(Str(r.Param6), "");

    // The source pointers now lead into the holder's own texts, so overwriting one before copying
    // it would lose it.
    p.Assign(p.Record()); // a module may hand back the very record it was given
    EXPECT_EQ(Str(p.Record().StartModule), "现货");
    EXPECT_EQ(Str(p.Record().Param2), "two");
}

} // namespace
} // namespace tradeshell
