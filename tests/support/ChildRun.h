// Runs of the hand-off stand-in (tests/startup/handoff): where it writes what it found, and the wait
// for it. The restart starts it as a child of the test process, in a session of its own, so the
// test waits for it with waitpid.
#pragma once

#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace tradeshell::test {

// Sets HANDOFF_CHILD_OUT to a file in dir; the stand-in inherits it.
inline void DirectChildOutput(const TTempDir& dir) { setenv("HANDOFF_CHILD_OUT", dir.PathOf("child.txt").c_str(), 1); }

// Waits for the stand-in and returns what it wrote; empty when it did not run. Children that
// other tests started detached are reaped on the way; the stand-in's file appears whole when it is
// done (it renames it into place).
inline std::string WaitForChild(const TTempDir& dir)
{
    int status = 0;
    while (!dir.Exists("child.txt"))
        if (waitpid(-1, &status, 0) < 0) return {};
    std::string text = dir.ReadBytes("child.txt");
    std::remove(dir.PathOf("child.txt").c_str());
    return text;
}

} // namespace tradeshell::test
