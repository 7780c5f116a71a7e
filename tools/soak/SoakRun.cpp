/*
 * Carries out a soak run in one function: it starts the simulator, builds the mailbox, module
 * service and network links around it, has the module start its traffic, then loops on the calling
 * thread until the time is up. Each pass of the loop delivers mail, kills or restarts the
 * simulator when due and takes a sample about once a second. Afterwards the traffic is stopped,
 * the last mail is delivered and the final figures decide the verdict. The local objects depend on
 * one another, so the order of their declarations is also the order of a correct tear-down.
 */
#include "SoakRun.h"

#include "ProcessSample.h"
#include "SeriesWatch.h"
#include "SimProcess.h"
#include "SoakControl.h"

#include "messages/MessageBoxes.h"
#include "messages/PlainMailbox.h"
#include "modules/ModuleService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <tradeshell/helpers.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tradeshell::soak {
namespace {

using TClock = std::chrono::steady_clock;

// Stands in for the main window: the links' status texts and activity are of no interest here.
class TIgnoringWindow final : public IMailReceiver {
public:
    // Answers 0 to every message, so the services have a window handle to post to without any user
    // interface.
    intptr_t HandleMessage(uint32_t, intptr_t, intptr_t) override { return 0; }
};

// A program folder of its own for the run, removed at the end.
class TRunFolder {
public:
    TRunFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tradeshell-soak-XXXXXX").string();
        // mkdtemp fills in the X's in place and creates the folder. On failure the path stays
        // empty, which Run tests. The trailing slash lets callers append a bare file name.
        if (mkdtemp(pattern.data())) m_path = pattern + "/";
    }
    ~TRunFolder()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Both links on the simulator's ports, reconnecting every second, with short time-outs so that
// a stalled server is noticed.
void WriteNetwork(const std::string& file, uint16_t tradePort, uint16_t marketPort)
{
    // The element name serves as both the tag and the Kind attribute.
    const auto entry = [](const char* element, const char* name, uint16_t port) {
        return std::string("<") + element + " Kind=\"" + element + "\" Name=\"" + name +
               "\" Main=\"False\" ShowTray=\"False\" RandomMode=\"False\" AutoConnectTime=\"1000\""
               " ConnectTimeOut=\"2000\" ReadTimeOut=\"3000\" KeepOnLine=\"0\"><Host WAY=\"电信\" IP=\"127.0.0.1\""
               " Port=\"" + std::to_string(port) + "\"/></" + element + ">";
    };
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the network service loads it.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network>"
                        << entry("Trade", "交易服务器", tradePort) << entry("Market", "行情服务器", marketPort)
                        << "</Network>\n";
}

// Adds one counter over the pushes and echoes of every link; the member pointer picks which, as in
// Total(figures, &TSoakSeriesFigures::Lost).
uint64_t Total(const TSoakFigures& figures, uint64_t TSoakSeriesFigures::*field)
{
    uint64_t total = 0;
    for (const TSoakLinkFigures& link : figures.Links) total += link.Pushes.*field + link.Echoes.*field;
    return total;
}

std::string LinkLine(const char* kind, const TSoakLinkFigures& link)
{
    const auto series = [](const char* name, const TSoakSeriesFigures& s) {
        return std::string(name) + " received " + std::to_string(s.Received) + " (lost " + std::to_string(s.Lost) +
               ", duplicated " + std::to_string(s.Duplicated) + ", out of order " + std::to_string(s.OutOfOrder) +
               ", over " + std::to_string(s.Connections) + " connections)";
    };
    return std::string(kind) + ": sent " + std::to_string(link.Sent) + ", " + series("pushes", link.Pushes) + ", " +
           series("echoes", link.Echoes) + ", foreign " + std::to_string(link.Foreign) + ", connected " +
           std::to_string(link.Connected) + " times";
}

} // namespace

// The options are kept by reference and must outlive the run.
TSoakRun::TSoakRun(const TSoakOptions& options, std::FILE* out, std::FILE* errors)
    : m_options(options), m_out(out), m_errors(errors)
{
}

int TSoakRun::Run()
{
    // The order is fixed: the sampling loop feeds these by index. Resident memory is sampled in
    // KiB, so its bound is converted from MiB: 64 becomes 65536.
    std::vector<TSeriesWatch> series = {
        {"descriptors", "", m_options.MaxDescriptorGrowth},
        {"threads", "", m_options.MaxThreadGrowth},
        {"resident memory", " KiB", m_options.MaxResidentGrowthMiB * 1024},
        {"live packets", "", m_options.MaxPacketGrowth},
    };
    std::string bounds;
    for (const TSeriesWatch& watch : series) bounds += (bounds.empty() ? "" : ", ") + watch.BoundText();
    std::fprintf(m_out, "tradeshell-soak: %g s, seed %llu, %u packets/s sent and %u pushed on each link\n",
                 m_options.Seconds, static_cast<unsigned long long>(m_options.Seed), m_options.SendRate,
                 m_options.PushRate);
    std::fprintf(m_out, "bounds over the sample at %g s: %s\n", m_options.WarmUpSeconds, bounds.c_str());
    std::fflush(m_out);

    std::ofstream csv(m_options.CsvFile);
    if (!csv) {
        std::fprintf(m_errors, "tradeshell-soak: cannot write %s\n", m_options.CsvFile.c_str());
        return kSetUpError;
    }
    // The columns must stay in step with the row written in the sampling loop.
    csv << "seconds,descriptors,threads,resident_kib,live_packets,sent,received,connections,lost,duplicated\n";

    // Declared ahead of the services and the simulator, so the folder is removed only after they
    // are gone.
    const TRunFolder folder;
    if (folder.Path().empty()) {
        std::fprintf(m_errors, "tradeshell-soak: cannot make a temporary folder\n");
        return kSetUpError;
    }
    // Declared before the simulator object that is given it, so it lives longer; the summary reads
    // it at the end. With the default 60 seconds the simulator gets a duration of 120.
    TSimCounts counts;
    // The duration ends a simulator that outlives a soak killed from outside.
    TSimProcess sim(m_options.SimProgram,
                    {"--push-rate", std::to_string(m_options.PushRate), "--chaos-ms", std::to_string(m_options.ChaosMs),
                     "--duration", std::to_string(int64_t(m_options.Seconds) + 60)},
                    counts);
    // One generator supplies the simulator's seeds, the restart times and the down times. An extra
    // draw anywhere shifts all the later ones and changes what a given seed produces.
    std::mt19937_64 random(m_options.Seed);
    std::string error;
    if (!sim.Start(random(), error)) {
        std::fprintf(m_errors, "tradeshell-soak: %s\n", error.c_str());
        return kSetUpError;
    }
    // The ports are read once the simulator has started. The file is not written again after a
    // restart, so the links keep using these ports.
    WriteNetwork(folder.Path() + "Network.xml", sim.TradePort(), sim.MarketPort());

    TPlainMailbox mailbox;
    SetMailbox(&mailbox);
    THeadlessMessageBoxes boxes(nullptr);
    SetMessageBoxes(&boxes);
    // Clears the two process-wide pointers on every way out. It is declared after the mailbox and
    // boxes, so it runs before they are destroyed, and before the services, so they can still use
    // both while shutting down.
    struct TProcessObjects {
        ~TProcessObjects()
        {
            SetMessageBoxes(nullptr);
            SetMailbox(nullptr);
        }
    } processObjects;
    TIgnoringWindow window;
    const TMailHandle windowHandle = mailbox.Register(&window);

    // Optional so that it can be built inside the try block and still live until the end of the
    // run.
    std::optional<TModuleService> service;
    try {
        service.emplace(folder.Path(), std::vector<std::string>{});
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-soak: %s\n", e.what());
        return kSetUpError;
    }
    service->SetMainWindow(windowHandle);
    // The network service holds a pointer to the pool, so the pool is declared first and outlives
    // it.
    TPacketPool pool;
    // Stops its links before the service and the mailbox go.
    std::optional<TNetworkService> network(std::in_place, &pool);
    network->SetMainWindow(windowHandle);
    network->SetConfig(&service->ConfigHolder());
    try {
        network->Load(folder.Path() + "Network.xml", service->ConfigHolder(), service->DataStore());
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-soak: %s\n", e.what());
        return kSetUpError;
    }
    service->SetNetworkService(&*network);
    // On every return from here on, the service drops its pointer before the network service is
    // destroyed; the other order would leave it dangling for a moment.
    struct TDetach {
        std::optional<TModuleService>& service;
        std::optional<TNetworkService>& network;
        ~TDetach()
        {
            service->SetNetworkService(nullptr);
            network.reset();
        }
    } detach{service, network};

    if (!service->LoadModule(m_options.ModuleFile, "Dll", false)) {
        std::fprintf(m_errors, "tradeshell-soak: %s\n", service->LastError().c_str());
        return kSetUpError;
    }
    // "Soak" is the name the module reports in ModuleName. StartTraffic asks the service for both
    // links and returns false if one is absent, so the network service has to be set by now.
    ISoakControl* control = QueryAs<ISoakControl>(service->FindModule("Soak"));
    if (!control || !control->StartTraffic(m_options.SendRate)) {
        std::fprintf(m_errors, "tradeshell-soak: the module %s does not run the soak's traffic\n",
                     m_options.ModuleFile.c_str());
        return kSetUpError;
    }

    // Restarts at random times around the mean; the simulator stays down for up to 3 seconds.
    std::uniform_real_distribution<double> restartSpread(0.5 * m_options.RestartSeconds, 1.5 * m_options.RestartSeconds);
    std::uniform_int_distribution<int> downMs(200, 3000);
    const auto start = TClock::now();
    const auto end = start + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(m_options.Seconds));
    const auto seconds = [](double s) { return std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(s)); };
    // With the default mean of 20 seconds the first restart falls 10 to 30 seconds after the
    // start.
    auto nextRestart = start + seconds(restartSpread(random));
    // Empty while the simulator runs; while it is down, the time to start it again. It decides
    // which of the two timers in the loop applies.
    std::optional<TClock::time_point> backUp;
    auto nextSample = start + std::chrono::seconds(1);
    uint64_t restarts = 0;
    int64_t samples = 0;
    bool simLost = false;
    TSoakFigures figures;
    while (TClock::now() < end) {
        // Mail is handled on this thread, including the packets the module counts in Receive.
        // GetFigures is called from the same thread, so it can read the module's plain counters
        // without a lock.
        mailbox.RunFor(std::chrono::milliseconds(20));
        const auto now = TClock::now();
        if (!backUp && now >= nextRestart) {
            sim.Kill();
            ++restarts;
            backUp = now + std::chrono::milliseconds(downMs(random));
        }
        if (backUp && now >= *backUp) {
            // Each start gets a fresh seed, so the simulator does not repeat its earlier
            // misbehaviour.
            if (!sim.Start(random(), error)) {
                std::fprintf(m_errors, "tradeshell-soak: %s\n", error.c_str());
                simLost = true;
                break;
            }
            backUp.reset();
            // The clock is read again so that the time spent in Start does not shorten the next
            // interval.
            nextRestart = TClock::now() + seconds(restartSpread(random));
        }
        if (now < nextSample) continue;
        // Stepping from the planned time rather than from now keeps the samples from drifting.
        // After a delay, the overdue ones are taken on successive passes.
        nextSample += std::chrono::seconds(1);
        ++samples;
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const TProcessSample sample = SampleProcess();
        // True for this and every later sample once the warm-up is over: with 5 seconds, samples 1
        // to 4 normally pass false and the fifth passes true.
        const bool base = elapsed >= m_options.WarmUpSeconds;
        series[0].Add(sample.Descriptors, base);
        series[1].Add(sample.Threads, base);
        series[2].Add(sample.ResidentKiB, base);
        series[3].Add(sample.LivePackets, base);
        control->GetFigures(&figures);
        uint64_t sent = 0, connections = 0;
        for (const TSoakLinkFigures& link : figures.Links) {
            sent += link.Sent;
            connections += link.Connected;
        }
        csv << samples << ',' << sample.Descriptors << ',' << sample.Threads << ',' << sample.ResidentKiB << ','
            << sample.LivePackets << ',' << sent << ',' << Total(figures, &TSoakSeriesFigures::Received) << ','
            << connections << ',' << Total(figures, &TSoakSeriesFigures::Lost) << ','
            << Total(figures, &TSoakSeriesFigures::Duplicated) << '\n'
            << std::flush;
    }
    // StopTraffic joins the sending thread, and the mail already queued is then delivered, so the
    // final figures include it. A run cut short by a failed restart comes through here too.
    control->StopTraffic();
    mailbox.ProcessPending();
    control->GetFigures(&figures);

    std::vector<std::string> failures;
    for (const TSeriesWatch& watch : series)
        if (watch.Exceeded()) failures.push_back(watch.Name() + " grew past its bound");
    if (const uint64_t lost = Total(figures, &TSoakSeriesFigures::Lost))
        failures.push_back(std::to_string(lost) + " packets lost");
    if (const uint64_t duplicated = Total(figures, &TSoakSeriesFigures::Duplicated))
        failures.push_back(std::to_string(duplicated) + " packets duplicated");
    if (const uint64_t late = Total(figures, &TSoakSeriesFigures::OutOfOrder))
        failures.push_back(std::to_string(late) + " packets of an earlier connection");
    // A link that never carried anything has nothing lost or duplicated and would otherwise pass.
    for (int i = 0; i < kSoakLinkCount; ++i)
        if (figures.Links[i].Pushes.Received == 0 || figures.Links[i].Echoes.Received == 0)
            failures.push_back(std::string("no traffic on the ") + kSoakLinkKinds[i] + " link");
    if (simLost) failures.push_back("the simulator could not be started again");

    uint64_t connections = 0;
    std::fprintf(m_out, "samples: %lld\n", static_cast<long long>(samples));
    for (const TSeriesWatch& watch : series) std::fprintf(m_out, "%s\n", watch.Summary().c_str());
    for (int i = 0; i < kSoakLinkCount; ++i) {
        std::fprintf(m_out, "%s\n", LinkLine(kSoakLinkKinds[i], figures.Links[i]).c_str());
        connections += figures.Links[i].Connected;
    }
    std::fprintf(m_out, "connections %llu, resets %llu, stalls %llu, bursts %llu, restarts %llu\n",
                 static_cast<unsigned long long>(connections), static_cast<unsigned long long>(counts.Resets.load()),
                 static_cast<unsigned long long>(counts.Stalls.load()),
                 static_cast<unsigned long long>(counts.Bursts.load()), static_cast<unsigned long long>(restarts));
    std::string verdict = failures.empty() ? "passed" : "FAILED:";
    // Gives, for example, "FAILED: 3 packets lost; 2 packets duplicated".
    for (size_t i = 0; i < failures.size(); ++i) verdict += (i ? "; " : " ") + failures[i];
    std::fprintf(m_out, "verdict: %s\n", verdict.c_str());
    std::fflush(m_out);
    mailbox.Unregister(windowHandle);
    return failures.empty() ? kPassed : kFailed;
}

} // namespace tradeshell::soak
