// The guard around calls into modules and the class names of module objects.
#include "modules/calls/ClassName.h"
#include "modules/calls/ModuleCall.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tradeshell::test {
namespace {

namespace names {
struct TPolymorphic {
    virtual ~TPolymorphic() = default;
};
struct TDerived final : TPolymorphic {};
} // namespace names

TEST(ModuleCall, TurnsExceptionsAndReportsIntoFailures)
{
    TModuleFailure failure;
    EXPECT_TRUE(ModuleCall([] {}, failure));

    EXPECT_FALSE(ModuleCall([] { throw std::invalid_argument("参数错"); }, failure));
    EXPECT_EQ(failure.Text(), "std::invalid_argument: 参数错");

    EXPECT_FALSE(ModuleCall([] { throw 42; }, failure));
    EXPECT_EQ(failure.Text(), "int: unknown exception");

    // Reported and kept in: the first report of the call counts.
    EXPECT_FALSE(ModuleCall(
        [] {
            EXPECT_TRUE(RecordModuleFailure("TModule", "第一"));
            RecordModuleFailure("TModule", "第二");
        },
        failure));
    EXPECT_EQ(failure.Text(), "TModule: 第一");

    // Nothing is left for the next call, and outside a call nothing is recorded.
    EXPECT_TRUE(ModuleCall([] {}, failure));
    EXPECT_FALSE(RecordModuleFailure("TModule", "外面"));
}

TEST(ModuleCall, NestedCallsKeepTheirOwnReports)
{
    TModuleFailure outer, inner;
    bool innerOk = true;
    EXPECT_FALSE(ModuleCall(
        [&] {
            RecordModuleFailure("TOuter", "外层");
            innerOk = ModuleCall([] { RecordModuleFailure("TInner", "内层"); }, inner);
            // A clean nested call does not take the outer report away either.
            EXPECT_TRUE(ModuleCall([] {}, inner = {}));
        },
        outer));
    EXPECT_FALSE(innerOk);
    EXPECT_EQ(outer.Text(), "TOuter: 外层");

    // An exception of an inner call does not leak its slot into the outer one.
    EXPECT_TRUE(ModuleCall([&] { ModuleCall([] { throw std::runtime_error("x"); }, inner); }, outer));
}

TEST(ModuleCall, TheCallbackFormHandsOverTheFailure)
{
    std::string logged;
    EXPECT_FALSE(ModuleCall([] { throw std::runtime_error("坏了"); },
                            [&](const TModuleFailure& f) { logged = f.Text(); }));
    EXPECT_EQ(logged, "std::runtime_error: 坏了");
}

TEST(ClassName, ReadsTheDynamicTypeThroughTheVtable)
{
    names::TDerived derived;
    const names::TPolymorphic& base = derived;
    EXPECT_EQ(ModuleClassName(&base), "tradeshell::test::(anonymous namespace)::names::TDerived");
    EXPECT_EQ(ModuleClassName(nullptr), "");
    EXPECT_EQ(DemangledName("not a mangled name"), "not a mangled name");
}

} // namespace
} // namespace tradeshell::test
