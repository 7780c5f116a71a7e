// Polling a condition with a bound, for tests that wait on other processes or threads: no fixed
// sleeps, and a test that waits in vain fails instead of hanging.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tradeshell::test {

// True once done() holds; false when it still does not after patience.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace tradeshell::test
