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

} // namespace tradeshell::bench
