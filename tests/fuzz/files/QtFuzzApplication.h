// The one Qt application of a harness that draws: created on the offscreen platform before the
// first input and kept until the process ends. Included by one file of each such harness.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace tradeshell::fuzz {

inline void StartQtApplication(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(*argc, *argv);
}

} // namespace tradeshell::fuzz

// fontconfig's caches are never freed; the leak checker is told so, and nothing else is hidden.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
