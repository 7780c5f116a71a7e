#include "Bench.h"

#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    bool log = true, pool = true;
    if (argc > 1) {
        log = std::strcmp(argv[1], "log") == 0;
        pool = std::strcmp(argv[1], "pool") == 0;
    }
    std::printf("tradeshell-bench on %u hardware threads\n", std::thread::hardware_concurrency());
    if (log) tradeshell::bench::RunLogBenchmarks();
    if (pool) tradeshell::bench::RunPoolBenchmarks();
    return 0;
}
