// The program --host starts: run with one variable added to the environment, the signals the host
// blocks set back to their defaults, and reaped without waiting.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

class TChildProgram {
public:
    // argv[0] is looked up in PATH. false, with error set, when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
               std::string& error);
    bool Running() const { return m_pid > 0; }
    void Signal(int signal) const;
    // Its exit status once it has ended (128 + the signal that ended it); empty while it runs.
    std::optional<int> Reap();

private:
    pid_t m_pid = -1;
};

} // namespace tradeshell
