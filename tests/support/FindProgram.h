// Where a program the tests start lives: the first folder of PATH, then of the system folders, that
// holds it as an executable file.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tradeshell::test {

// A full path of the program, or empty.
inline std::string FindProgram(const std::string& name)
{
    std::string dirs = getenv("PATH") ? getenv("PATH") : "";
    dirs += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

} // namespace tradeshell::test
