// Exceptions inside the shell. They never cross the module boundary.
#pragma once

#include <stdexcept>
#include <string>

namespace tradeshell {

// A failure the shell reports to the user with its message (markup text).
class EShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure while loading data; the application's handler also shows it.
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tradeshell
