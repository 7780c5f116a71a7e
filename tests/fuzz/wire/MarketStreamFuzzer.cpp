// The market link's framing, the 8-byte header and the 0xF105 escape (LinkStream.h).
#include "LinkStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tradeshell::fuzz::InitializeLinkStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tradeshell::fuzz::RunLinkStream(tradeshell::fuzz::TLinkKind::Market, data, size);
    return 0;
}
