// The SDK's header-only helpers at run time: Guard with a pointer result, and number records in the
// shell's own data store.
#include "RecordingModuleService.h"

#include "startup/DataProvider.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tradeshell::test {
namespace {

TEST(SdkHelpers, GuardWithNullptrGivesThePointerOrReportsAndGivesNull)
{
    TRecordingModuleService service;
    sdk::UseService(&service);
    int value = 0;

    int* passed = Guard(nullptr, [&] { return &value; });
    int* failed = Guard(nullptr, [&]() -> int* { throw std::runtime_error("no page"); });

    sdk::UseService(nullptr);
    EXPECT_EQ(passed, &value);
    EXPECT_EQ(failed, nullptr);
    ASSERT_EQ(service.failures.size(), 1u);
    EXPECT_EQ(service.failures[0].first, "std::runtime_error");
    EXPECT_EQ(service.failures[0].second, "no page");
}

TEST(SdkHelpers, NumberRecordsGoThroughTheDataStore)
{
    TDataProvider store;
    store.SetData("Quotes.Count", TDataInfoValue::FromInt(-5).Get());
    store.SetString("Quotes.Name", "five");

    EXPECT_EQ(store.GetString("quotes.count"), "-5");
    TDataInfoValue read;
    ASSERT_TRUE(store.GetData("Quotes.Count", *read.Reset()));
    EXPECT_EQ(read.IntOr(0), -5);
    ASSERT_TRUE(store.GetData("Quotes.Name", *read.Reset()));
    EXPECT_EQ(read.IntOr(7), 7); // a text is no number
    EXPECT_EQ(TDataInfoValue().IntOr(7), 7);
}

} // namespace
} // namespace tradeshell::test
