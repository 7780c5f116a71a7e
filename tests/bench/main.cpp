/*
 * Runs the benchmark groups one after another in a fixed order, all of them by default or just the
 * one named by the first argument. The second argument goes to the link and window groups as their
 * option.
 */
#include "Bench.h"

#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    bool log = true, pool = true, link = true, markup = true, window = true, quotes = true;
    // A name that matches no group switches them all off, and the program still returns 0.
    if (argc > 1) {
        log = std::strcmp(argv[1], "log") == 0;
        pool = std::strcmp(argv[1], "pool") == 0;
        link = std::strcmp(argv[1], "link") == 0;
        markup = std::strcmp(argv[1], "markup") == 0;
        window = std::strcmp(argv[1], "window") == 0;
        quotes = std::strcmp(argv[1], "quotes") == 0;
    }
    std::printf("tradeshell-bench on %u hardware threads\n", std::thread::hardware_concurrency());
    if (log) tradeshell::bench::RunLogBenchmarks();
    if (pool) tradeshell::bench::RunPoolBenchmarks();
    if (link) tradeshell::bench::RunLinkBenchmarks(argc > 2 ? argv[2] : nullptr);
    if (markup) tradeshell::bench::RunMarkupBenchmarks();
    if (window) tradeshell::bench::RunWindowBenchmarks(argc > 2 ? argv[2] : nullptr);
    if (quotes) tradeshell::bench::RunQuotesBenchmark();
    return 0;
}
