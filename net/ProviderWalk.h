// The one walk over a link's providers (the module objects added with AddModule), under the
// provider lock. Every provider call of the link goes through it: state notices, packet and record
// sizes, login and keep-alive packets, the filters both ways.
#pragma once

#include "modules/calls/ModuleCall.h"

#include <tradeshell/helpers.h>

#include <vector>

namespace tradeshell {

// Asks each provider that offers I, in provider order and by index, since a provider may add or
// remove providers from inside its call. ask(I&) runs inside the module guard, together with the
// interface query, and returns false to end the walk. A failed query or ask goes to
// onFailure(const TModuleFailure&), which returns false to end the walk. then() runs outside the
// guard after each provider whose ask passed, for the shell's own work with the answer. True when
// the walk reached the end of the list.
template <class I, class Ask, class OnFailure, class Then>
bool AskProviders(const std::vector<IInterface*>& providers, Ask&& ask, OnFailure&& onFailure, Then&& then)
{
    for (size_t i = 0; i < providers.size(); ++i) {
        IInterface* provider = providers[i];
        bool asked = false;
        bool goOn = true;
        const bool passed = ModuleCall(
            [&] {
                if (I* answering = QueryAs<I>(provider)) {
                    asked = true;
                    goOn = ask(*answering);
                }
            },
            [&](const TModuleFailure& failure) { goOn = onFailure(failure); });
        if (passed && asked) then();
        if (!goOn) return false;
    }
    return true;
}

template <class I, class Ask, class OnFailure>
bool AskProviders(const std::vector<IInterface*>& providers, Ask&& ask, OnFailure&& onFailure)
{
    return AskProviders<I>(providers, std::forward<Ask>(ask), std::forward<OnFailure>(onFailure), [] {});
}

} // namespace tradeshell
