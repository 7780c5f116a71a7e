/*
 * Checks two small containers, one for interface pointers and one for texts. The module list
 * stores bare pointers without touching their reference counts, so whoever registers an object
 * must keep it alive. The string list is used both directly and through its interface, and both
 * ways reach the same entries. Positions outside the list are treated differently: the module list
 * throws, the string list returns null.
 */
#include "ModuleList.h"
#include "StringList.h"

#include "CountingInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tradeshell {
namespace {

using test::TCountingInterface;

TEST(ModuleListTest, KeepsRegistrationOrderAndNeverFreesItsObjects)
{
    TCountingInterface a, b, c;
    TModuleList list;
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    EXPECT_EQ(list.Add(&c), 2);
    EXPECT_EQ(list.Add(&b), 3); // the same object twice is allowed
    EXPECT_EQ(list.IndexOf(&b), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);

    list.Remove(&b); // the first occurrence only
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), &a);
    EXPECT_EQ(list.Get(1), &c);
    EXPECT_EQ(list.Get(2), &b);

    list.Delete(0);
    EXPECT_EQ(list.Get(0), &c);
    // Removal goes by pointer identity, and an absent object leaves the positions as they are.
    list.Remove(&a); // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    for (TCountingInterface* o : {&a, &b, &c}) EXPECT_EQ(o->count, 0); // never counted, never released
}

TEST(ModuleListTest, PositionsOutsideTheListRaise)
{
    TCountingInterface a;
    TModuleList list;
    list.Add(&a);
    EXPECT_THROW(list.Get(1), std::out_of_range);
    EXPECT_THROW(list.Get(-1), std::out_of_range);
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    // The failed Delete has left the single entry in place.
    EXPECT_EQ(list.Count(), 1);
}

TEST(StringListTest, ServesModulesThroughItsInterface)
{
    TStringListObject list;
    IStringList* modules = &list;
    modules->Add("电信");
    // A null text is kept as an empty entry, so it still counts and later positions do not shift.
    modules->Add(nullptr);
    list.Add(std::string("联通"));
    ASSERT_EQ(modules->Count(), 3);
    EXPECT_STREQ(modules->Item(0), "电信");
    EXPECT_STREQ(modules->Item(1), "");
    EXPECT_STREQ(modules->Item(2), "联通");
    EXPECT_EQ(modules->Item(3), nullptr);
    EXPECT_EQ(modules->Item(-1), nullptr);
    EXPECT_TRUE(list.Contains("联通"));
    // Only a whole entry matches, not the start of one.
    EXPECT_FALSE(list.Contains("联"));

    void* object = nullptr;
    EXPECT_EQ(modules->QueryInterface(IID_IStringList, &object), kResultOk);
    EXPECT_EQ(object, static_cast<IStringList*>(&list));
    EXPECT_EQ(modules->QueryInterface(IID_IInterface, &object), kResultOk);
    EXPECT_EQ(modules->QueryInterface(IID_ICountedString, &object), kResultNoInterface);
    // The pointer still held the last successful result, so a refused query must have reset it to
    // null.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(modules->QueryInterface(IID_IStringList, nullptr), kResultInvalidArgument);

    modules->Clear();
    EXPECT_EQ(modules->Count(), 0);
    EXPECT_EQ(modules->Item(0), nullptr);
}

} // namespace
} // namespace tradeshell
