// The command texts a main window accepts, as they arrive (GBK bytes without the NUL): decoding
// and the attribute reads of every command. The handling itself needs the window and is left to
// the shell's tests.
#include "CommandTexts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tradeshell::fuzz::ReadCommandText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
