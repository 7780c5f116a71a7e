/*
 * Exercises a store of keyed records that carry a number, a text, an object pointer and an
 * interface. Setting a record makes the store take references of its own, and getting one gives
 * the caller further references, which ReleaseDataInfo must drop. Most tests therefore follow the
 * counts through set, get, overwrite and destruction. The later ones call the store from within a
 * Release and read it from several threads during writes.
 */
#include "DataProvider.h"

#include "CountingInterface.h"

#include <tradeshell/datainfo.h>
#include <tradeshell/strings.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

using test::TCountingInterface;

// A record must start with null pointers, because ReleaseDataInfo acts on the references it finds
// in them. Clearing with memset also sets the reserved bytes, which a test compares.
TDataInfo ZeroInfo()
{
    TDataInfo info;
    std::memset(&info, 0, sizeof info);
    return info;
}

// The number of references a counted string has, read through its own counting.
int32_t RefsOf(ICountedString* s)
{
    // The pair leaves the count unchanged, and Release returns what remains: with two holders it
    // goes to 3 and back to 2.
    s->AddRef();
    return s->Release();
}

TEST(DataProviderTest, KeysIgnoreCaseAndKeepTheirFirstSpelling)
{
    TDataProvider store;
    store.SetString("Trade.TraderID", "7");
    store.SetString("Sys.FirstModule", "^Trade");
    // Differs from the first key only in letter case, so it replaces the value but adds no entry
    // and keeps both position and spelling.
    store.SetString("trade.traderid", "8");

    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.KeyAt(0), "Trade.TraderID");
    EXPECT_EQ(store.KeyAt(1), "Sys.FirstModule");
    EXPECT_EQ(store.GetString("TRADE.TRADERID"), "8");
    EXPECT_EQ(store.IndexOf("trade.TraderId"), 0);
    EXPECT_EQ(store.IndexOf("sys.firstmodule"), 1);
    EXPECT_EQ(store.IndexOf("Trade.Trader"), -1);
    EXPECT_EQ(store.GetString("Missing.Key"), "");
}

TEST(DataProviderTest, GetStringFollowsTheKinds)
{
    struct TCase {
        uint8_t kinds;
        int32_t intValue;
        const char* text; // nullptr: no string
        const char* expected;
    };
    // Kinds is a set of bits: the string bit beats the integer bit, the object bit alone gives
    // empty text, and the extra bit 0x80 is ignored. A string kind without a string also gives
    // empty text.
    const TCase cases[] = {
        {kInfoInt, -5, nullptr, "-5"},
        {kInfoInt, 2147483647, nullptr, "2147483647"},
        {kInfoObj, 9, "ignored", ""},
        {0, 9, "ignored", ""},
        {kInfoInt | kInfoStr, 9, "text wins", "text wins"},
        {kInfoStr, 0, nullptr, ""},
        {uint8_t(kInfoInt | 0x80), 12, nullptr, "12"},
        {kInfoStr, 0, "交易中心", "交易中心"},
    };
    for (const TCase& c : cases) {
        TDataProvider store;
        TDataInfo info = ZeroInfo();
        info.Kinds = c.kinds;
        info.IntValue = c.intValue;
        if (c.text) info.StrValue = TCountedString::Create(c.text);
        store.SetData("Key", info);
        // The test gives up its reference before reading, so the text below lives on the store's
        // reference alone.
        ReleaseDataInfo(info);
        EXPECT_EQ(store.GetString("key"), c.expected) << "kinds " << int(c.kinds);
    }
}

TEST(DataProviderTest, GetDataOfAMissingKeyLeavesTheRecordAsItWas)
{
    TDataProvider store;
    store.SetString("Other", "x");
    TDataInfo out;
    // The pattern makes even a write of zeros visible. The record now holds meaningless pointers
    // and must not go to ReleaseDataInfo.
    std::memset(&out, 0xA5, sizeof out);
    TDataInfo before = out;
    EXPECT_FALSE(store.GetData("Missing", out));
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST(DataProviderTest, RecordsAreCopiedWholeWithTheirOwnReferences)
{
    TCountingInterface intf;
    int object = 0;
    TDataInfo info = ZeroInfo();
    info.InfoName = TCountedString::Create("name");
    // The extra bit 0x40 and the filled reserved fields must come back unchanged, so the store may
    // not reduce a record to the fields it uses itself.
    info.Kinds = uint8_t(kInfoObj | kInfoStr | 0x40);
    info.Reserved1[1] = 0x11;
    info.IntValue = 42;
    info.StrValue = TCountedString::Create("value");
    info.ObjValue = &object;
    std::memset(info.Reserved2, 0x22, sizeof info.Reserved2);
    info.IntfValue = &intf;
    intf.AddRef(); // the test's own record holds one
    std::memset(info.Reserved3, 0x33, sizeof info.Reserved3);

    {
        TDataProvider store;
        store.SetData("Server", info);
        // One reference belongs to the test's record and one to the store; the copy fetched below
        // makes it three.
        EXPECT_EQ(intf.count, 2);
        EXPECT_EQ(RefsOf(info.StrValue), 2);
        EXPECT_EQ(RefsOf(info.InfoName), 2);

        TDataInfo out = ZeroInfo();
        ASSERT_TRUE(store.GetData("SERVER", out));
        EXPECT_EQ(std::memcmp(&out, &info, sizeof out), 0); // every byte, the pointers shared
        EXPECT_EQ(intf.count, 3);
        EXPECT_EQ(RefsOf(info.StrValue), 3);
        ReleaseDataInfo(out);
        EXPECT_EQ(intf.count, 2);
        EXPECT_EQ(RefsOf(info.StrValue), 2);
    } // the store drops its references when it goes

    EXPECT_EQ(intf.count, 1);
    EXPECT_EQ(RefsOf(info.StrValue), 1);
    EXPECT_EQ(RefsOf(info.InfoName), 1);
    ReleaseDataInfo(info);
    EXPECT_EQ(intf.count, 0);
}

TEST(DataProviderTest, OverwritingReleasesTheOldRecordAndSetStringClearsEverythingElse)
{
    TCountingInterface intf;
    int object = 0;
    TDataProvider store;
    TDataInfo info = ZeroInfo();
    info.Kinds = kInfoObj;
    info.IntValue = 3;
    info.ObjValue = &object;
    info.IntfValue = &intf;
    info.Reserved3[0] = 1;
    // The store raises the count from 0 to 1, so overwriting the entry must bring it back to 0.
    // Releasing info here as well would take it below zero.
    store.SetData("Trade", info); // the test keeps no reference of its own
    ASSERT_EQ(intf.count, 1);

    store.SetString("TRADE", "now a text");
    EXPECT_EQ(intf.count, 0);

    TDataInfo out = ZeroInfo();
    ASSERT_TRUE(store.GetData("Trade", out));
    EXPECT_EQ(out.Kinds, kInfoStr);
    EXPECT_EQ(out.IntValue, 0);
    EXPECT_EQ(out.ObjValue, nullptr);
    EXPECT_EQ(out.IntfValue, nullptr);
    EXPECT_EQ(out.InfoName, nullptr);
    EXPECT_EQ(out.Reserved3[0], 0);
    EXPECT_EQ(TextOf(out.StrValue), "now a text");
    EXPECT_EQ(RefsOf(out.StrValue), 2); // the store's and ours
    ReleaseDataInfo(out);
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.KeyAt(0), "Trade");
}

TEST(DataProviderTest, SettingARecordFromTheStoreOntoItself)
{
    TCountingInterface intf;
    TDataProvider store;
    TDataInfo info = ZeroInfo();
    info.Kinds = kInfoStr;
    info.StrValue = TCountedString::Create("kept");
    info.IntfValue = &intf;
    intf.AddRef();
    store.SetData("Key", info);
    ReleaseDataInfo(info);

    TDataInfo out = ZeroInfo();
    ASSERT_TRUE(store.GetData("Key", out));
    // The new record shares its pointers with the stored one, so the same objects are taken and
    // released in one call. Once out is released, the store's single reference must remain.
    store.SetData("Key", out);
    ReleaseDataInfo(out);
    EXPECT_EQ(store.GetString("Key"), "kept");
    EXPECT_EQ(intf.count, 1);
}

// A module's object may call the store from its Release; the store must neither block nor lose
// the entry that call makes.
TEST(DataProviderTest, AReleaseThatCallsBackIntoTheStore)
{
    TDataProvider store;
    TCountingInterface intf;
    // Runs inside the store call that drops the last reference. If that call still held a
    // non-recursive lock, this nested write would block forever.
    intf.onRelease = [&] { store.SetString("Released", "yes"); };
    TDataInfo info = ZeroInfo();
    info.IntfValue = &intf;
    store.SetData("Key", info);

    store.SetString("Key", "text");
    EXPECT_EQ(intf.count, 0);
    EXPECT_EQ(store.GetString("Released"), "yes");

    // The same object is used again, so its callback now runs during Clear.
    store.SetData("Other", info);
    store.Clear();
    EXPECT_EQ(intf.count, 0);
}

TEST(DataProviderTest, LinkThreadsReadWhileTheMainThreadWrites)
{
    TDataProvider store;
    store.SetString("Trade.TraderID", "0");
    constexpr int kWrites = 20000;
    std::vector<std::thread> readers;
    std::atomic<bool> bad{false};
    std::atomic<bool> done{false};
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                TDataInfo out = ZeroInfo();
                // The fetched record has its own reference to the string, so the text can be read
                // below even if the writer has replaced the entry meanwhile.
                if (!store.GetData("trade.traderid", out) || !(out.Kinds & kInfoStr) || !out.StrValue) bad = true;
                else if (TextOf(out.StrValue).empty()) bad = true;
                // Each round must release its copy, or the replaced strings would never be freed.
                ReleaseDataInfo(out);
                if (store.GetString("Trade.TraderID").empty()) bad = true;
            }
        });
    }
    for (int i = 1; i <= kWrites; ++i) {
        store.SetString("Trade.TraderID", std::to_string(i));
        // Every hundredth write adds a key, so the store also grows under the readers: 20000 / 100
        // = 200 new entries.
        if (i % 100 == 0) store.SetString("Key." + std::to_string(i / 100), "v");
    }
    // The readers loop until this is set, so it has to come before the joins, and the result is
    // checked only after all of them have ended.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(store.GetString("Trade.TraderID"), std::to_string(kWrites));
    // The one key written at the start plus the 200 added ones make 201; rewriting the first key
    // adds none.
    EXPECT_EQ(store.Count(), 1u + kWrites / 100);
}

} // namespace
} // namespace tradeshell
