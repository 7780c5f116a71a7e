// A fresh copy of the demo installation for a run of the real program against tradeshell-sim
// --demo: as a new user gets it (no logs of earlier runs, no remembered login), with a driving
// plug-in in Plugins/ and Network.xml on the simulator's ports.
#pragma once

#include "sim/SimHarness.h"
#include "startup_gui/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tradeshell::test {

inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// plugin is copied as Plugins/<its file name>. The simulator listens twice for the trade link and
// once for the market link, in the order Network.xml lists its hosts.
inline void InstallDemoClient(const std::string& folder, const TSimProcess& sim, const std::string& plugin)
{
    namespace fs = std::filesystem;
    CopyDemoFolder(folder);
    std::error_code ec;
    fs::remove(fs::path(folder) / "Users" / "Login.ini", ec);
    fs::copy_file(plugin, fs::path(folder) / "Plugins" / fs::path(plugin).filename());

    std::vector<uint16_t> trade, market;
    for (const TSimListener& listener : sim.Listeners())
        (listener.Kind == "market" ? market : trade).push_back(listener.Port);
    ASSERT_EQ(trade.size(), 2u);
    ASSERT_EQ(market.size(), 1u);
    std::string network;
    ReadFileBytes(folder + "Network.xml", network);
    network = Replaced(network, "\"17001\"", "\"" + std::to_string(trade[0]) + "\"");
    network = Replaced(network, "\"17002\"", "\"" + std::to_string(trade[1]) + "\"");
    network = Replaced(network, "\"17101\"", "\"" + std::to_string(market[0]) + "\"");
    WriteText(folder + "Network.xml", network);
}

} // namespace tradeshell::test
