// The system colours ("clBtnFace", "clWindow", ...) as the classic Windows scheme paints them: the
// skin service's answer for a system colour when no toolkit has installed its own.
#pragma once

#include <cstdint>
#include <functional>

namespace tradeshell {

// Turns a system colour's index (0 scroll bar .. 30 menu bar) into a real 0x00BBGGRR colour.
using TSystemColorResolver = std::function<uint32_t(int32_t index)>;

// The classic Windows value of a system colour's index; black for an index without a colour.
uint32_t ClassicSystemColor(int32_t index);

} // namespace tradeshell
