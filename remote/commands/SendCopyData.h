// Sending one command to another main window's endpoint and waiting for its answer, the local form
// of WM_COPYDATA with SendMessage.
#pragma once

#include "CommandEndpoint.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// The whole exchange (connect, send, answer) ends within this time, however slowly the peer reads
// or answers.
inline constexpr int kSendDeadlineMs = 5000;

enum class TCopyDataStatus {
    Answered,   // answer holds the receiver's answer
    NoTarget,   // the target handle was 0: nothing was sent, the answer is 0
    NotOpen,    // the sender endpoint is not open
    TooLong,    // the text with its NUL is longer than kMaxCommandLength
    NoEndpoint, // no endpoint of that handle on this display
    Refused,    // an endpoint name nobody listens on, or one too busy to take the connection
    TimedOut,   // no answer before the deadline
    Broken,     // the receiver closed the connection before it answered, or a system error
};

struct TCopyDataResult {
    TCopyDataStatus status = TCopyDataStatus::Answered;
    int64_t answer = 0;
    std::string error; // for the log; empty when Answered or NoTarget

    bool Failed() const { return !error.empty(); }
};

// Sends text (GBK bytes, a NUL is added) to the endpoint of target on the sender's display in the
// sender's folder, as the sender's handle, and waits for the answer. While it waits it keeps
// serving the sender endpoint, so that a receiver whose handler sends back to the sender, or a
// handler that sends to its own endpoint, does not deadlock. The owner thread of sender only.
TCopyDataResult SendCopyData(intptr_t target, std::string_view text, TCommandEndpoint& sender,
                             int deadlineMs = kSendDeadlineMs);

} // namespace tradeshell
