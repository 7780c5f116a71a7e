// The trade link's framing (LinkStream.h).
#include "LinkStream.h"

#include <cstddef>
#include <cstdint>

// The mailbox and the listener must exist before the first input, so the fuzzing engine's one-time
// hook creates them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tradeshell::fuzz::InitializeLinkStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tradeshell::fuzz::RunLinkStream(tradeshell::fuzz::TLinkKind::Trade, data, size);
    return 0;
}
