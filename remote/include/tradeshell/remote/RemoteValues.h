// Values a message carries besides strings, integers and Booleans.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tradeshell::remote {

// A block of bytes: files, images and query results travel this way.
using TBinary = std::vector<uint8_t>;

// What a server may hand back where the type is not fixed (GetSingleValue). std::monostate is null.
using TRemoteVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, TBinary>;

} // namespace tradeshell::remote
