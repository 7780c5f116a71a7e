// The parts of the benchmark program; each prints its own figures to standard output.
#pragma once

namespace tradeshell::bench {

void RunLogBenchmarks();
void RunPoolBenchmarks();
// only: "plain", "trade" or "market" runs that case's rate alone, "floor" the pooled packets alone
// (for profiling); null runs all.
void RunLinkBenchmarks(const char* only = nullptr);
// The markup renderers, the markup label and the dialog window on long texts (offscreen).
void RunMarkupBenchmarks();
// The program's start, peak memory and idle CPU against a bare frameless window (offscreen);
// idleSeconds (a number, 30 when null) shortens the idle measurement for a quick run.
void RunWindowBenchmarks(const char* idleSeconds = nullptr);
// The lateness of a 10 ms timer on the GUI thread of the main window under a market feed; needs a
// QApplication.
void RunTimerBenchmark();
// The sample installation's quotes page under market feeds of 5 000 to 40 000 quotes per second:
// what it takes in, how far it trails, and the lateness of a 10 ms timer on the GUI thread.
void RunQuotesBenchmark();

} // namespace tradeshell::bench
