// tradeshell-sim: plays the trade and market servers the shell talks to, for tests, benchmarks and
// the demo. Listens on 127.0.0.1 only and follows a small scenario file, or with --demo plays the demo
// trade and market servers.
#include "DemoExchange.h"
#include "Scenario.h"
#include "SimServer.h"
#include "SoakChaos.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <vector>

namespace {

// Printed on standard output for --help and after the reason on standard error for a usage error.
// The defaults quoted here for the soak and for --outage-seconds repeat the initial values in
// TSoakSettings and in main, so a change to one has to be made in both places.
constexpr const char* kUsage =
    "usage: tradeshell-sim [--trade PORT]... [--market PORT]... [--scenario FILE] [--duration SECONDS]\n"
    "                      [--verbose]\n"
    "       tradeshell-sim --demo [--seed N] [--tick-ms MS] [--news-ms MS] [--outage-every MINUTES]\n"
    "                      [--outage-seconds SECONDS] [--trade PORT]... [--market PORT]... [--duration SECONDS]\n"
    "       tradeshell-sim --soak [--seed N] [--push-rate PPS] [--chaos-ms MS] [--stall-ms MS] [--flood N]\n"
    "                      [--trade PORT]... [--market PORT]... [--duration SECONDS]\n"
    "  --trade PORT       a listener speaking the trade framing (32-byte header); 0 picks a free port\n"
    "  --market PORT      a listener speaking the market framing (8-byte header)\n"
    "  --scenario FILE    what to answer (GBK, or UTF-8 with a byte-order mark); without one every\n"
    "                     packet is echoed\n"
    "  --duration SEC     end after this many seconds (otherwise on SIGTERM or SIGINT)\n"
    "  --verbose          one line per packet (and per connection) on standard error\n"
    "  --demo             the demo trade and market servers (docs/DEMO.md) instead of a scenario\n"
    "  --seed N           the demo market's random walk, or the soak's misbehaviour: the same seed\n"
    "                     gives the same prices, or the same misbehaviour\n"
    "  --tick-ms MS       one market step every MS milliseconds (default 500)\n"
    "  --news-ms MS       one news item every MS milliseconds (default 3000)\n"
    "  --outage-every MIN every MIN minutes (fractions allowed) end every connection and refuse new\n"
    "                     ones for --outage-seconds (default 5)\n"
    "  --soak             numbered pushes and echoes, and at random times a reset, a stall or a\n"
    "                     hostile burst on one connection, each announced as a JSON line on\n"
    "                     standard output (docs/SIMULATOR.md)\n"
    "  --push-rate PPS    soak: numbered pushes per second on each connection (default 200)\n"
    "  --chaos-ms MS      soak: mean time between two misbehaviours (default 3000)\n"
    "  --stall-ms MS      soak: the longest stall (default 4000)\n"
    "  --flood N          soak: the most packets in one flood (default 5000)\n"
    "At start one JSON line per listener goes to standard output, in the order given:\n"
    "  {\"kind\":\"trade\",\"port\":40321}\n"
    "\n"
    "Scenario lines ('#' starts a comment; numbers are decimal or 0x hex; a line may start with\n"
    "'trade' or 'market' to apply to that kind of listener only; every matching line acts):\n"
    "  echo                              echo packets that no line matches (default without a file)\n"
    "  on ID ACTIONS                     when a packet with protocol id ID arrives\n"
    "  on connect ACTIONS                when a client connects\n"
    "  stream ... | hostile ...          short for 'on connect stream ...' / 'on connect hostile ...'\n"
    "Actions:\n"
    "  delay MS                          everything of the line happens MS later\n"
    "  reply [ID] OPTIONS  (or send)     answer; ID defaults to the request's\n"
    "      body \"text\" | body hex 0102 | body-size N    body (text goes out in GBK; \\n \\\" \\xHH)\n"
    "      parts N [of M bytes]          split over N packets, MoreFollows 'Y'..'Y','N'\n"
    "      code 00001                    ReturnCode (market: a non-zero code sets flag bit 5)\n"
    "      more Y|N  trader \"T001\"  sign N  compress  custom C  word N  escape (market 0xF105)\n"
    "  echo                              answer with the request itself\n"
    "  silent                            no answer (and no echo)\n"
    "  close | reset                     end the connection after the answer (reset: RST)\n"
    "  close-after N                     send only N bytes of the answer, then close\n"
    "  close-mid-body                    send the answer up to the middle of its last body, then close\n"
    "  stream ID rate PPS [body-size N] [count N]   push packets; body bytes 0-7 = send time in ns\n"
    "                                    (steady clock, little-endian), 8-15 = sequence number from 1\n"
    "  hostile random [bytes N] [seed N]            random bytes (endless unless bytes is given)\n"
    "  hostile short-body [ID] [length N] [body-size N] [stall]   a header announcing N bytes, fewer follow\n"
    "  hostile endless-parts [ID] [body-size N] [rate PPS]        'Y' parts that never end\n"
    "See docs/SIMULATOR.md.\n"
    "exit status: 0 ended by a signal or the duration, 1 a port cannot be listened on, 2 usage or\n"
    "scenario error\n";

// Returns the exit status for a usage error, so that main can print the reason and leave in one
// return statement.
int UsageError(const std::string& why)
{
    std::fprintf(stderr, "tradeshell-sim: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts the text only when all of it is a number: "5x" stops at the x and empty text is refused
// by the first test. NaN fails both comparisons and infinity fails the upper one. value is written
// even when the result is false, so callers use it only after true.
bool ParseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && !*end && value >= low && value <= high;
}

// The range is checked on the long, before narrowing: 65536 cast to uint16_t would become 0, which
// asks for a free port. port is written only on success.
bool ParsePort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

} // namespace

// Works in a fixed order: read the arguments, check how they combine, load the scenario, block the
// stop signals, build the mode's object and the server, listen, report the ports, run. Bad input
// therefore ends with status 2 before a thread or a socket exists.
int main(int argc, char** argv)
{
    using namespace tradeshell::sim;
    std::vector<TListener> listeners;
    std::string scenarioFile;
    std::optional<double> duration;
    bool verbose = false;
    bool demo = false;
    // Records that a demo option was seen; soakOptions does the same for the soak. The check
    // against the mode waits until the loop has ended, so options may come before or after --demo
    // or --soak.
    bool demoOptions = false;
    bool soak = false;
    bool soakOptions = false;
    TSoakSettings soakSettings;
    // Optional, because --seed 0 is a valid choice and must differ from no seed, which draws a
    // random one.
    std::optional<uint64_t> seed;
    TDemoSettings settings;
    double outageMinutes = 0;
    double outageSeconds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Taken before any branch steps i to the value. Each branch tests it before reading
        // argv[++i], which keeps the null at the end of argv from being parsed.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--trade" || arg == "--market") {
            TListener listener;
            listener.Framing = arg == "--trade" ? TFraming::Trade : TFraming::Market;
            // The port is parsed into the listener before it is stored, and the order of the
            // arguments is the order of the list.
            if (!hasValue || !ParsePort(argv[++i], listener.Port)) return UsageError(arg + " needs a port (0-65535)");
            listeners.push_back(listener);
        } else if (arg == "--scenario") {
            if (!hasValue) return UsageError("--scenario needs a file");
            scenarioFile = argv[++i];
        } else if (arg == "--duration") {
            char* end = nullptr;
            double seconds = hasValue ? std::strtod(argv[++i], &end) : -1;
            // end is still null when there is no value, so hasValue has to be tested before *end.
            // Writing the range test as a negation also refuses NaN, for which seconds < 0 would
            // be false.
            if (!hasValue || *end || !(seconds >= 0)) return UsageError("--duration needs a number of seconds");
            duration = seconds;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--seed") {
            char* end = nullptr;
            seed = hasValue ? std::strtoull(argv[++i], &end, 10) : 0;
            // By now i stands on the value. The minus sign needs its own test because strtoull
            // accepts "-1" and turns it into the largest 64-bit number.
            if (!hasValue || !*argv[i] || *end || *argv[i] == '-') return UsageError("--seed needs a whole number");
        } else if (arg == "--soak") {
            soak = true;
        } else if (arg == "--push-rate" || arg == "--chaos-ms" || arg == "--stall-ms" || arg == "--flood") {
            double value = 0;
            // The range test comes first so that the cast to uint32_t stays within what the type
            // holds; the comparison after it then refuses fractions, as 2.5 differs from 2. Only
            // the push rate may be 0, the other three start at 1.
            if (!hasValue || !ParseNumber(argv[++i], arg == "--push-rate" ? 0 : 1, 1000000000, value) ||
                value != uint32_t(value))
                return UsageError(arg + " needs a whole number (" + (arg == "--push-rate" ? "0" : "1") +
                                  "-1000000000)");
            (arg == "--push-rate"  ? soakSettings.PushRate
             : arg == "--chaos-ms" ? soakSettings.ChaosMs
             : arg == "--stall-ms" ? soakSettings.StallMs
                                   : soakSettings.FloodPackets) = uint32_t(value);
            soakOptions = true;
        } else if (arg == "--tick-ms" || arg == "--news-ms") {
            double ms = 0;
            // Same scheme as for the soak numbers: 500 passes, 500.5 differs from its cast and is
            // refused, and the upper limit is one hour.
            if (!hasValue || !ParseNumber(argv[++i], 1, 3600000, ms) || ms != uint32_t(ms))
                return UsageError(arg + " needs a whole number of milliseconds (1-3600000)");
            (arg == "--tick-ms" ? settings.TickMs : settings.NewsMs) = uint32_t(ms);
            demoOptions = true;
        } else if (arg == "--outage-every" || arg == "--outage-seconds") {
            double value = 0;
            // Fractions are kept here, so 0.5 minutes is a valid interval; the conversion to
            // milliseconds happens when the outages are set.
            if (!hasValue || !ParseNumber(argv[++i], 0.0001, 100000, value))
                return UsageError(arg + " needs a positive number");
            (arg == "--outage-every" ? outageMinutes : outageSeconds) = value;
            demoOptions = true;
        } else {
            return UsageError("unknown argument " + arg);
        }
    }
    // From here on the options are judged together, since none of these rules can be decided until
    // the whole command line is known.
    if (listeners.empty()) return UsageError("give at least one --trade or --market port");
    if (demoOptions && !demo) return UsageError("--tick-ms, --news-ms and the outage options need --demo");
    if (soakOptions && !soak) return UsageError("--push-rate, --chaos-ms, --stall-ms and --flood need --soak");
    if (seed && !demo && !soak) return UsageError("--seed, --tick-ms, --news-ms and the outage options need --demo (--seed also --soak)");
    if (demo && !scenarioFile.empty()) return UsageError("--demo and --scenario exclude each other");
    if (soak && (demo || !scenarioFile.empty())) return UsageError("--soak excludes --demo and --scenario");
    // Compares in seconds: --outage-every 0.05 is 3 seconds, which the default outage of 5 seconds
    // would outlast, so it is refused. outageMinutes stays 0 when no outages were asked for, and
    // the test is skipped.
    if (outageMinutes > 0 && outageSeconds >= outageMinutes * 60)
        return UsageError("an outage must be shorter than the time between outages");

    // Stays in force without a file, which includes the demo and the soak, as the checks above
    // refuse a scenario file for both.
    TScenario scenario = TScenario::EchoEverything();
    if (!scenarioFile.empty()) {
        try {
            scenario = TScenario::Load(scenarioFile);
        } catch (const TScenarioError& e) {
            std::fprintf(stderr, "tradeshell-sim: %s\n", e.what());
            return 2;
        }
    }

    // Signals arrive through a descriptor; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked signals stay pending until they are read from the descriptor; unblocked, SIGTERM or
    // SIGINT would end the process by its default action. This has to come before the first thread
    // is started, and the soak object below already starts one.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of ending the
    // whole program.
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("tradeshell-sim: signalfd");
        return 1;
    }

    // Each client takes two descriptors; allow as many as the hard limit does.
    rlimit files{};
    // Raising the soft limit to the hard one needs no privilege. A failure is not fatal: the
    // simulator goes on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Both outlive the server, whose connections call them until it has stopped.
    std::unique_ptr<TDemoExchange> exchange;
    // Locals are destroyed in reverse order, so this and exchange must stay declared above server.
    // The server gets plain pointers to them and owns neither.
    std::unique_ptr<TSoakChaos> chaos;
    TSimServer server(std::move(scenario), verbose);
    if (demo) {
        // Without --seed each run gets a random seed; with --verbose it is printed, so that the
        // run can be repeated.
        settings.Seed = seed ? *seed : std::random_device()();
        if (verbose) std::fprintf(stderr, "demo: seed %llu\n", static_cast<unsigned long long>(settings.Seed));
        exchange = std::make_unique<TDemoExchange>(settings, verbose);
        server.SetDemo(exchange.get());
        // Minutes and seconds become whole milliseconds: 0.5 minutes is 30000 ms and an outage of
        // 5 seconds is 5000 ms.
        if (outageMinutes > 0)
            server.SetOutages(std::chrono::milliseconds(int64_t(outageMinutes * 60000)),
                              std::chrono::milliseconds(int64_t(outageSeconds * 1000)));
    }
    // Attached before Listen, like the demo, so that the server knows its mode before the first
    // client can connect.
    if (soak) {
        soakSettings.Seed = seed ? *seed : std::random_device()();
        chaos = std::make_unique<TSoakChaos>(soakSettings);
        server.SetSoak(chaos.get());
    }
    std::string error;
    // Takes over the list of listeners, so the local one must not be read afterwards. On failure
    // error holds the reason and the status is 1.
    if (!server.Listen(std::move(listeners), error)) {
        std::fprintf(stderr, "tradeshell-sim: %s\n", error.c_str());
        return 1;
    }
    // Read back from the server, because the local list has been moved away and a port given as 0
    // is useful to the caller only as the number really picked.
    for (const TListener& l : server.Listeners())
        std::printf("{\"kind\":\"%s\",\"port\":%u}\n", FramingName(l.Framing), unsigned(l.Port));
    // Output to a pipe is buffered in blocks; without the flush a parent process waiting for these
    // lines would not see them while the server runs.
    std::fflush(stdout);
    // Blocks until a stop signal can be read from the descriptor or the duration, if given, is
    // over.
    server.Run(signalFd, duration);
    return 0;
}
