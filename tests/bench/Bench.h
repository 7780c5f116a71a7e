// The parts of the benchmark program; each prints its own figures to standard output.
#pragma once

namespace tradeshell::bench {

void RunLogBenchmarks();
void RunPoolBenchmarks();
void RunLinkBenchmarks();

} // namespace tradeshell::bench
