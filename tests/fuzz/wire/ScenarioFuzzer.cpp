// The simulator's scenario files, read as tradeshell-sim reads them (the file's bytes decoded,
// then parsed). A scenario either fails with a TScenarioError naming its line, or gives rules
// whose answers the simulator can build: at least one part, no part above the largest body, a
// trader id that fits its header field, a short body shorter than the length it announces.
#include "tools/sim/Scenario.h"

#include "text/Encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tradeshell;
using namespace tradeshell::sim;

namespace {

void Require(bool holds)
{
    if (!holds) __builtin_trap();
}

void CheckRule(const TSimRule& rule)
{
    const TSimAction& action = rule.Action;
    const TReplyTemplate& reply = action.Reply;
    Require(reply.Parts >= 1);
    Require((reply.Body.size() + reply.Parts - 1) / reply.Parts <= size_t(kPacketMaxBody));
    Require(reply.Body.size() <= kMaxAnswerBytes);
    Require(reply.TraderID.size() <= 16);
    Require(reply.ReturnCode.size() == 5);
    if (action.Stream) Require(action.Stream->BodySize <= uint32_t(kPacketMaxBody));
    if (action.Hostile) {
        const THostileSettings& hostile = *action.Hostile;
        Require(hostile.Length <= uint32_t(kPacketMaxBody) && hostile.BodySize <= uint32_t(kPacketMaxBody));
        if (hostile.Mode == THostileMode::ShortBody) Require(hostile.BodySize < hostile.Length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = DecodeFileText(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const TScenario scenario = TScenario::Parse(text, "fuzz.scenario");
        for (const TSimRule& rule : scenario.Rules()) CheckRule(rule);
    } catch (const TScenarioError&) {
        // A scenario that cannot be understood: the simulator says where and stops.
    }
    return 0;
}
