/*
 * Renders an inspected installation in two forms: one JSON document for programs and an indented
 * text for people. JsonReport goes section by section and hands the nested records to the Write
 * functions, which append to the caller's TJsonWriter, so the order of calls is the order in the
 * output. TextReport builds its own string and shows a selection of the same data. Both take the
 * installation as non-const because its Config and Network accessors are not const.
 */
#include "Report.h"

#include "Inspection.h"
#include "Json.h"

#include "messages/Markup.h"
#include "messages/MessageTexts.h"

#include <cstdio>

namespace tradeshell {

namespace {

// Lets a null string field take part in concatenation, where a null pointer would be undefined
// behavior.
std::string Text(const char* s) { return s ? s : ""; }

// Writes one complete object, so the caller must have just written a key or be inside an array.
// The type of each member picks the Field overload: a bool prints as true or false, an int32_t or
// uint8_t as a number, so changing a member's type can change the report.
void WriteConfig(TJsonWriter& w, TSystemConfigHolder& holder)
{
    const TSystemConfig& c = holder.Record();
    w.BeginObject();
    w.Field("AppTitle", c.AppTitle);
    w.Field("MarketName", c.MarketName);
    w.Field("MarketHttp", c.MarketHttp);
    w.Field("ProtocolHttp", c.ProtocolHttp);
    w.Field("SingleMarketFlag", c.SingleMarketFlag);
    w.Field("SingleModeFlag", c.SingleModeFlag);
    w.Field("DefaultLeft", c.DefaultLeft);
    w.Field("DefaultTop", c.DefaultTop);
    w.Field("DefaultHeight", c.DefaultHeight);
    w.Field("DefaultWidth", c.DefaultWidth);
    w.Field("LastLoginHostFlag", c.LastLoginHostFlag);
    w.Field("AutoLockScreenFlag", c.AutoLockScreenFlag);
    w.Field("LockScreenTime", c.LockScreenTime);
    w.Field("DispWayFlag", c.DispWayFlag);
    w.Field("DefaultWay", c.DefaultWay);
    // WayList and ModuleDirs come from the holder, not the record, and are written as arrays of
    // strings.
    w.Field("WayList", holder.WayList().Items());
    w.Field("HotKey", c.HotKey);
    w.Field("ModuleDirs", holder.ModuleDirs().Items());
    w.Field("VisibleIcon", c.VisibleIcon);
    w.Field("LoginState", c.LoginState);
    w.Field("ActiveTradeTypeID", c.ActiveTradeTypeID);
    w.Field("ActiveModuleName", c.ActiveModuleName);
    w.Field("RegisterUrl", c.RegisterUrl);
    w.Field("ShowRegisterButton", c.ShowRegisterButton);
    w.Field("DisyAgreementFlag", c.DisyAgreementFlag);
    w.Field("DisplayCTPFlag", c.DisplayCTPFlag);
    w.EndObject();
}

void WriteRunParams(TJsonWriter& w, const TRunParamsHolder& p)
{
    w.BeginObject();
    w.Field("Mode", p.Mode());
    w.Field("Param2", p.Param2());
    w.Field("Param3", p.Param3());
    w.Field("StartModule", p.StartModule());
    w.Field("Param5", p.Param5());
    w.Field("Param6", p.Param6());
    w.EndObject();
}

void WriteHost(TJsonWriter& w, const THostItem& h)
{
    w.BeginObject();
    w.Field("WAY", h.WAY);
    w.Field("IP", h.IP);
    w.Field("URL", h.URL);
    w.Field("Port", h.Port);
    w.Field("ConnectTimeOut", h.ConnectTimeOut);
    w.Field("ReadTimeOut", h.ReadTimeOut);
    w.Field("KeepOnLine", h.KeepOnLine);
    w.Field("RecvPacketTimeOut", h.RecvPacketTimeOut);
    w.Field("HostEncrypt", h.HostEncrypt);
    w.EndObject();
}

void WriteServer(TJsonWriter& w, const TServerItem& s)
{
    w.BeginObject();
    w.Field("Id", s.Id);
    w.Field("Kind", s.Kind);
    w.Field("Name", s.Name);
    w.Field("ShortName", s.ShortName);
    w.Field("RandomMode", s.RandomMode);
    w.Field("RandomTimeOut", s.RandomTimeOut);
    w.Field("SelectMode", s.SelectMode);
    w.Field("RandomWaitTimeOut", s.RandomWaitTimeOut);
    w.Field("AutoConnectTime", s.AutoConnectTime);
    w.Field("ConnectTimeOut", s.ConnectTimeOut);
    w.Field("ReadTimeOut", s.ReadTimeOut);
    w.Field("KeepOnLine", s.KeepOnLine);
    w.Field("RecvMultiPacketTimeOut", s.RecvMultiPacketTimeOut);
    w.Field("HostEncrypt", s.HostEncrypt);
    w.Field("ShowTray", s.ShowTray);
    w.Field("TryLoginTime", s.TryLoginTime);
    w.Field("Debug", s.Debug);
    w.Field("DebugFilter", s.DebugFilter);
    w.Field("Main", s.Main);
    w.Field("MTI", s.MTI);
    w.Field("Params", s.Params);
    w.Field("HostCount", s.HostCount);
    // No Field overload takes hosts, so the key and the array are written by hand; a HostCount of
    // 0 gives "Hosts":[].
    w.Key("Hosts");
    w.BeginArray();
    for (int32_t i = 0; i < s.HostCount; ++i) WriteHost(w, s.Hosts[i]);
    w.EndArray();
    w.EndObject();
}

} // namespace

// Each Key is followed by exactly one value, object or array, which keeps the commas and colons
// right; a new section needs both. The final line break is added to the returned copy, after the
// outermost object is closed.
std::string JsonReport(TInstallation& inst)
{
    TJsonWriter w;
    w.BeginObject();
    w.Field("programDir", inst.ProgramDir());
    w.Key("config");
    WriteConfig(w, inst.Config());
    w.Key("runParams");
    WriteRunParams(w, inst.RunParams());
    w.Key("servers");
    w.BeginArray();
    for (int i = 0; i < inst.Network().ServerCount(); ++i) WriteServer(w, *inst.Network().ServerItem(i));
    w.EndArray();
    w.Key("modules");
    w.BeginArray();
    for (const TModuleEntryReport& m : inst.Modules().entries) {
        w.BeginObject();
        w.Field("Name", m.name);
        w.Field("ShortName", m.shortName);
        w.Field("Kind", m.kind);
        w.Field("Library", m.library);
        w.Field("Skip", m.skip);
        w.EndObject();
    }
    w.EndArray();
    w.Key("messageTexts");
    w.BeginObject();
    for (const auto& [key, text] : AllMessageTexts()) w.Field(key, text);
    w.EndObject();
    w.Key("problems");
    w.BeginArray();
    // The message keeps its markup here, unlike in TextReport, and the separate reason is not
    // written.
    for (const TProblem& p : inst.Problems()) w.String(p.message);
    w.EndArray();
    w.EndObject();
    return w.Text() + "\n";
}

// Each section prints a heading and then its rows; several values that may be empty show as
// "none", "-" or "(no name)" so that the gap is visible.
std::string TextReport(TInstallation& inst)
{
    std::string out;
    auto line = [&out](const std::string& s) { out += s + "\n"; };
    const TSystemConfig& c = inst.Config().Record();
    line("Installation " + inst.ProgramDir());
    line("");
    line("Configuration");
    line("  AppTitle " + Text(c.AppTitle) + ", MarketName " + Text(c.MarketName));
    // Single mode is tested first, so with both flags set the report says "single".
    line(std::string("  mode: ") + (c.SingleModeFlag ? "single" : c.SingleMarketFlag ? "single market" : "normal") +
         ", command-line mode " + std::to_string(inst.RunParams().Mode()));
    line("  window " + std::to_string(c.DefaultWidth) + "x" + std::to_string(c.DefaultHeight) + " at " +
         std::to_string(c.DefaultLeft) + "," + std::to_string(c.DefaultTop));
    // With the lock off the time is still shown: 5 gives "off, time 5 min" instead of "after 5
    // min".
    line(std::string("  lock screen: ") + (c.AutoLockScreenFlag ? "after " : "off, time ") +
         std::to_string(c.LockScreenTime) + " min");
    std::string ways;
    for (const std::string& w : inst.Config().WayList().Items()) ways += (ways.empty() ? "" : ", ") + w;
    line("  routes: " + (ways.empty() ? std::string("none") : ways) + "; preferred: " +
         (Text(c.DefaultWay).empty() ? std::string("none") : Text(c.DefaultWay)));
    line("");
    line("Servers (Network.xml)");
    if (inst.Network().ServerCount() == 0) line("  none");
    for (int i = 0; i < inst.Network().ServerCount(); ++i) {
        const TServerItem& s = *inst.Network().ServerItem(i);
        line("  [" + std::to_string(s.Id) + "] " + Text(s.Kind) + " \"" + Text(s.Name) + "\" (" + Text(s.ShortName) +
             "), " + std::to_string(s.HostCount) + " host(s), connect time-out " +
             std::to_string(s.ConnectTimeOut) + " ms, read time-out " + std::to_string(s.ReadTimeOut) + " ms");
        for (int32_t h = 0; h < s.HostCount; ++h) {
            const THostItem& host = s.Hosts[h];
            // The URL is preferred over the IP when both are set; with neither, the address is
            // left blank.
            std::string address = Text(host.URL).empty() ? Text(host.IP) : Text(host.URL);
            line("      " + (Text(host.WAY).empty() ? std::string("-") : Text(host.WAY)) + ": " + address + " port " +
                 std::to_string(host.Port));
        }
    }
    line("");
    line("Modules (Modules/Modules.xml)");
    if (inst.Modules().entries.empty()) line("  none");
    for (const TModuleEntryReport& m : inst.Modules().entries)
        line("  " + (m.name.empty() ? std::string("(no name)") : m.name) + ": " +
             (m.skip.empty() ? "loads " + m.library : "skipped, " + m.skip));
    line("");
    // Only the recorded problems decide this; a skipped module listed above does not count by
    // itself.
    if (inst.Problems().empty()) {
        line("The installation would start.");
    } else {
        line("Problems that stop the start (the first is the one the shell shows):");
        for (const TProblem& p : inst.Problems()) {
            // CRLF breaks left after stripping become a line feed and four spaces, so the rest of
            // a problem stays indented under its dash. The replacement holds no CRLF, so the
            // search moves on and ends.
            std::string plain = StripMarkup(p.message);
            for (size_t at = plain.find("\r\n"); at != std::string::npos; at = plain.find("\r\n", at))
                plain.replace(at, 2, "\n    ");
            line("  - " + plain);
        }
    }
    return out;
}

} // namespace tradeshell
