/*
 * Turns the argument list into a TSoakOptions and supplies the help text. ParseSoakOptions walks
 * the arguments once, finds each option's parser in a table by name and lets it write straight
 * into the caller's struct, so an option that is not given keeps the value the caller set. A last
 * check compares two options with each other once the whole line is read. Parsing stops at the
 * first error, and by then the struct may already hold the options read before it.
 */
#include "SoakOptions.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace tradeshell::soak {
namespace {

// The whole text must be a number: an empty string fails on *text and "10s" fails on *end. NaN
// fails both comparisons and infinity the upper one. The value is written before these checks, so
// it changes even when the result is false.
bool ParseDouble(const char* text, double low, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && !*end && value >= low && value <= 1e9;
}

// Unlike ParseDouble, this leaves the value alone on failure.
template <class Integer>
bool ParseWhole(const char* text, Integer& value)
{
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // strtoull accepts a minus sign and wraps the number round, hence the test for '-'. Input too
    // large for it comes back as the largest unsigned long long, which the upper limit turns away
    // as well.
    if (!*text || *end || *text == '-' || parsed > 1000000000000ull) return false;
    value = Integer(parsed);
    return true;
}

} // namespace

// The defaults and exit codes are typed out by hand here, so a change to TSoakOptions or to the
// constants of TSoakRun has to be repeated in this text.
const char* SoakUsage()
{
    return "usage: tradeshell-soak [--seconds S] [--seed N] [--csv FILE] [--sim PROGRAM] [--module FILE]\n"
           "                       [--send-rate PPS] [--push-rate PPS] [--chaos-ms MS] [--restart-every S]\n"
           "                       [--warm-up S] [--max-descriptor-growth N] [--max-thread-growth N]\n"
           "                       [--max-resident-growth-mib N] [--max-packet-growth N]\n"
           "Runs the trade and market links and a module against tradeshell-sim --soak, which misbehaves\n"
           "at random (seeded) times, and restarts the simulator now and then. Writes one CSV line a\n"
           "second and a summary; the exit status is 0 when nothing was lost or duplicated and no\n"
           "series grew past its bound, 1 otherwise, 2 for a usage or set-up error (docs/SOAK.md).\n"
           "  --seconds S                  how long to run (default 60)\n"
           "  --seed N                     the seed of the misbehaviour and the restarts (default 1)\n"
           "  --csv FILE                   the samples (default soak.csv)\n"
           "  --sim PROGRAM, --module FILE the simulator and the soak module (default: the ones built\n"
           "                               with this program)\n"
           "  --send-rate PPS              numbered packets sent a second on each link (default 200)\n"
           "  --push-rate PPS              numbered pushes a second on each connection (default 200)\n"
           "  --chaos-ms MS                mean time between two misbehaviours (default 2000)\n"
           "  --restart-every S            mean time between two restarts of the simulator (default 20)\n"
           "  --warm-up S                  the bounds count from the sample at this time (default 5)\n"
           "  --max-descriptor-growth N    open descriptors (default 32)\n"
           "  --max-thread-growth N        threads (default 16)\n"
           "  --max-resident-growth-mib N  resident memory in MiB (default 64)\n"
           "  --max-packet-growth N        packet objects alive (default 20000)\n";
}

bool ParseSoakOptions(int argc, char** argv, TSoakOptions& options, std::string& error)
{
    using TParser = std::function<bool(const char*)>;
    // The parsers capture options by reference and the table lives only for this call. An option
    // given twice is parsed twice and the last value stays. The file options store the text first
    // and then refuse an empty one.
    const std::map<std::string, TParser> valued = {
        {"--seconds", [&](const char* v) { return ParseDouble(v, 1, options.Seconds); }},
        {"--seed", [&](const char* v) { return ParseWhole(v, options.Seed); }},
        {"--csv", [&](const char* v) { options.CsvFile = v; return *v != 0; }},
        {"--sim", [&](const char* v) { options.SimProgram = v; return *v != 0; }},
        {"--module", [&](const char* v) { options.ModuleFile = v; return *v != 0; }},
        {"--send-rate", [&](const char* v) { return ParseWhole(v, options.SendRate); }},
        {"--push-rate", [&](const char* v) { return ParseWhole(v, options.PushRate); }},
        {"--chaos-ms", [&](const char* v) { return ParseWhole(v, options.ChaosMs) && options.ChaosMs > 0; }},
        {"--restart-every", [&](const char* v) { return ParseDouble(v, 1, options.RestartSeconds); }},
        {"--warm-up", [&](const char* v) { return ParseDouble(v, 0, options.WarmUpSeconds); }},
        {"--max-descriptor-growth", [&](const char* v) { return ParseWhole(v, options.MaxDescriptorGrowth); }},
        {"--max-thread-growth", [&](const char* v) { return ParseWhole(v, options.MaxThreadGrowth); }},
        {"--max-resident-growth-mib", [&](const char* v) { return ParseWhole(v, options.MaxResidentGrowthMiB); }},
        {"--max-packet-growth", [&](const char* v) { return ParseWhole(v, options.MaxPacketGrowth); }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Help does not end the parsing, so a mistake elsewhere on the line is still reported
            // as an error.
            options.Help = true;
            continue;
        }
        const auto parser = valued.find(arg);
        if (parser == valued.end()) {
            error = "unknown argument " + arg;
            return false;
        }
        // The bound is tested first, so ++i never steps past the last argument. The increment also
        // consumes the value, whatever it looks like: "--csv --seed" names a file "--seed".
        if (i + 1 >= argc || !parser->second(argv[++i])) {
            error = arg + " needs a valid value";
            return false;
        }
    }
    // Checked after the loop because the two options may come in either order. The default warm-up
    // counts too: "--seconds 5" alone is refused, as 5 >= 5, while "--seconds 6" passes.
    if (options.WarmUpSeconds >= options.Seconds) {
        error = "--warm-up must be shorter than --seconds";
        return false;
    }
    return true;
}

} // namespace tradeshell::soak
