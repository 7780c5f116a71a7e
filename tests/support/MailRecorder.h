// A mail receiver for mailbox tests: records every call (message, parameters, thread) and answers
// through an optional reaction.
#pragma once

#include "messages/Mailbox.h"

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace tradeshell::test {

struct TCall {
    uint32_t message;
    intptr_t wParam;
    intptr_t lParam;
    std::thread::id thread;
};

using TMessages = std::vector<uint32_t>;

class TRecorder final : public IMailReceiver {
public:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        calls.push_back({message, wParam, lParam, std::this_thread::get_id()});
        return react ? react(message, wParam, lParam) : 0;
    }
    TMessages Messages() const
    {
        TMessages messages;
        for (const TCall& call : calls) messages.push_back(call.message);
        return messages;
    }

    std::function<intptr_t(uint32_t, intptr_t, intptr_t)> react;
    std::vector<TCall> calls; // GUI thread only
};

} // namespace tradeshell::test
