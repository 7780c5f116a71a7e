// What the SDK's helpers accept and refuse at compile time. Each snippet is compiled with this
// build's compiler, as a module is (C++20, strict warnings as errors, the installed headers' source
// folder): a refused one must fail with its own message, and the same snippet without the refused
// line must compile, so that a failure for another reason never passes.
#include "ProgramRun.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tradeshell::test {
namespace {

// What a module may write: a normal receiver and a cache on two objects, Guard with a pointer
// result, a number record for the data store.
const char* const kAccepted = R"(#include <tradeshell/tradeshell.h>
using namespace tradeshell;

class TReceiver final : public TModuleObject<IModule, ITCP_RecvNotify> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("Receiver", 8); }
    void Receive(ISocketPacket*) override {}
};
class TCache final : public TModuleObject<ITCP_PacketCache> {
public:
    void ProtocolRegistered(IInterface*, uint16_t) override {}
    void Receive(ISocketPacket*) override {}
};
class TPage final : public TModuleObject<IFormClass> {
public:
    QWidget* CreateForm() override { return nullptr; }
};
TReceiver g_receiver;
TCache g_cache;
TPage g_page;

IFormClass* FindPage() { return Guard(nullptr, [] { return static_cast<IFormClass*>(&g_page); }); }
int32_t Count() { return TDataInfoValue::FromInt(5).IntOr(0) + (QueryAs<IModule>(g_receiver.AsInterface()) ? 1 : 0); }
)";

struct TRefusal {
    const char* name;
    const char* line;    // appended to kAccepted
    const char* message; // part of the compiler's diagnostic
};

const TRefusal kRefusals[] = {
    {"receiver and cache on one object",
     "class TBoth final : public TModuleObject<ITCP_RecvNotify, ITCP_PacketCache> {\n"
     "public:\n"
     "    void ProtocolRegistered(IInterface*, uint16_t) override {}\n"
     "    void Receive(ISocketPacket*) override {}\n"
     "};\n"
     "TBoth g_both;\n",
     "ITCP_RecvNotify and ITCP_PacketCache on one object share one Receive"},
    {"an interface without an IID of its own",
     "class TIM final : public TModuleObject<IIMPubInter> {\n"
     "public:\n"
     "    void SetLoginServer(const char*) override {}\n"
     "    void Login(const char*, const char*) override {}\n"
     "    void SetTradeModule(ITradeModule*) override {}\n"
     "    void Reserved6() override {}\n"
     "    void ShowIM() override {}\n"
     "    void Reserved8() override {}\n"
     "};\n"
     "TIM g_im;\n",
     "every listed interface must declare its own IID"},
    {"asking for an interface without an IID",
     "IIMPubInter* AskIM() { return QueryAs<IIMPubInter>(g_receiver.AsInterface()); }\n",
     "an interface without an IID of its own cannot be asked for"},
};

// Compiles source (-fsyntax-only); the compiler's output goes to log.
bool Compiles(const TTempDir& scratch, const std::string& source, const std::vector<std::string>& extraFlags,
              const std::string& log)
{
    scratch.WriteBytes("snippet.cpp", source);
    const std::string file = scratch.PathOf("snippet.cpp");
    std::vector<std::string> command = {TRADESHELL_CXX_COMPILER, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra",
                                        "-Wpedantic", "-Werror", "-I" TRADESHELL_SDK_SOURCE_DIR};
    command.insert(command.end(), extraFlags.begin(), extraFlags.end());
    command.push_back(file);
    std::ofstream(log, std::ios::trunc).close();
    return RunProgram(command, log);
}

TEST(SdkCompile, AcceptsWhatAModuleMayWrite)
{
    TTempDir scratch;
    const std::string log = scratch.PathOf("log.txt");
    EXPECT_TRUE(Compiles(scratch, kAccepted, {}, log)) << ReadText(log);
    EXPECT_TRUE(Compiles(scratch, kAccepted, {"-fno-exceptions", "-fno-rtti"}, log)) << ReadText(log);
}

TEST(SdkCompile, RefusesWhatWouldAnswerTheWrongQuestion)
{
    TTempDir scratch;
    const std::string log = scratch.PathOf("log.txt");
    for (const TRefusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_FALSE(Compiles(scratch, std::string(kAccepted) + refusal.line, {}, log));
        std::string output = ReadText(log);
        EXPECT_NE(output.find(refusal.message), std::string::npos) << output;
    }
}

} // namespace
} // namespace tradeshell::test
