/*
 * Loads the server entries from the network configuration file and manages the links made for
 * them. Load turns the child elements of the root into entries that own their texts and hosts;
 * GetLink makes and starts a link at the first request for a kind and returns the same one later;
 * SelectHost races temporary connections to pick a host without making a link. Links and races
 * refer to data inside the entries, so Clear ends the links first. m_linkLock guards the list of
 * links, but Load, ServerItem and SelectHost use the entries without it, so loading has to be
 * finished before other threads call in.
 */
#include "NetworkService.h"

#include "net/HostAddress.h"
#include "net/LinkThread.h"
#include "net/MarketService.h"
#include "net/TCPService.h"
#include "startup/DataProvider.h"
#include "startup/Errors.h"
#include "startup/SystemConfig.h"
#include "startup/TickClock.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Integers.h"
#include "text/TextPosition.h"
#include "text/XmlText.h"

#include <nettle/base64.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace tradeshell {

namespace {

int32_t ReadInt(const pugi::xml_node& node, const char* name, int32_t defaultValue)
{
    pugi::xml_attribute attr = node.attribute(name);
    if (!attr) return defaultValue;
    // Text that is not a number counts like a missing attribute and gives the default.
    return ParseInt32(attr.value(), TIntegerTrim::Controls).value_or(defaultValue);
}

// Only "True", in any letter case, is true.
bool ReadBool(const pugi::xml_node& node, const char* name, bool defaultValue)
{
    pugi::xml_attribute attr = node.attribute(name);
    // The default stands in for a missing attribute only; one that is present but empty reads as
    // false.
    return attr ? EqualsNoCaseAscii(attr.value(), "True") : defaultValue;
}

std::string ReadText(const pugi::xml_node& node, const char* name)
{
    // pugixml gives an empty string for a missing attribute, so the result does not tell missing
    // from empty.
    return node.attribute(name).value();
}

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Base64 after dropping every character outside the alphabet; trailing zero bytes are removed.
// Only whole bytes count: the padding, a last group of one character and the last group's spare
// bits are not examined.
std::string DecodeBase64(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (IsBase64Char(c)) clean.push_back(c);
    while (!clean.empty() && clean.back() == '=') clean.pop_back();
    base64_decode_ctx context;
    base64_decode_init(&context);
    // The macro gives an upper limit; the decoder puts the real count into length, and the string
    // is cut to it. "QUI=" loses its padding above and decodes to the two bytes "AB".
    std::string decoded(BASE64_DECODE_LENGTH(clean.size()), '\0');
    size_t length = decoded.size();
    // Damage the filter lets through (a "=" inside the text) gives no text rather than a part of it.
    if (!base64_decode_update(&context, &length, reinterpret_cast<uint8_t*>(decoded.data()), clean.size(), clean.data()))
        return {};
    decoded.resize(length);
    while (!decoded.empty() && decoded.back() == '\0') decoded.pop_back();
    return decoded;
}

// The parameter text of an entry. Existing installations encrypted GBK text; newer ones may hold
// UTF-8.
std::string ReadParams(const pugi::xml_node& entry)
{
    pugi::xml_node params = entry.child("Params");
    if (!params) return {};
    // The layout of the file (line breaks, indentation around the text) is not part of the text.
    std::string text(TrimControls(params.text().get()));
    if (!ReadBool(params, "Encrypt", false)) return text;
    std::string bytes = DecodeBase64(text);
    // Nothing in the file names the encoding, so the bytes decide: valid UTF-8 is kept, and the
    // rest is converted as GB18030, which includes GBK.
    return IsValidUtf8(bytes) ? bytes : Gb18030ToUtf8(bytes);
}

std::string FileMessage(const std::string& path, const std::string& what)
{
    return "网络配置文件[" + path + "]" + what;
}

std::string FormatErrorMessage(const std::string& path, const std::string& text, ptrdiff_t offset,
                               const char* description)
{
    return FileMessage(path, "格式错误:" + LineAndColumnText(text, offset) + description);
}

// The document of Network.xml, or EShellError in the system's words.
void ParseFile(const std::string& path, pugi::xml_document& doc)
{
    // With an error code the filesystem calls do not throw, so an inaccessible path also ends in
    // an EShellError.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw EShellError(FileMessage(path, "不存在!"));
    std::string bytes;
    if (!std::filesystem::is_regular_file(path, ec) || !ReadFileBytes(path, bytes))
        throw EShellError(FileMessage(path, "无法读取!"));
    std::string text;
    try {
        text = DecodeXmlText(bytes);
    } catch (const std::runtime_error&) {
        throw EShellError(FileMessage(path, "格式错误:不支持的字符编码"));
    }
    pugi::xml_parse_result parsed = ParseXmlText(doc, text);
    // The parser's offset counts in the decoded text, so the line and column must be looked up
    // there and not in the file's bytes.
    if (!parsed) throw EShellError(FormatErrorMessage(path, text, parsed.offset, parsed.description()));
    if (!doc.document_element())
        throw EShellError(FormatErrorMessage(path, text, ptrdiff_t(text.size()), "没有根元素"));
}

void ReadEntryAttributes(const pugi::xml_node& node, TServerEntry& entry)
{
    TServerItem& item = entry.Item();
    // The item holds plain pointers; Keep stores the text in the entry, where it lives as long as
    // the item does.
    item.Kind = entry.Keep(ReadText(node, "Kind"));
    std::string name = ReadText(node, "Name");
    item.Name = entry.Keep(name);
    std::string shortName = ReadText(node, "ShortName");
    // An empty short name would leave the entry's indicator without a label.
    item.ShortName = shortName.empty() ? item.Name : entry.Keep(shortName);
    item.RandomMode = ReadBool(node, "RandomMode", true);
    item.RandomTimeOut = std::max(ReadInt(node, "RandomTimeOut", 200), 0);
    item.SelectMode = ReadInt(node, "SelectMode", 1);
    // Taken as written, without a lower limit, unlike RandomTimeOut above.
    item.RandomWaitTimeOut = ReadInt(node, "RandomWaitTimeOut", 2000);
    // Raised to 1000 and then to 3000: never below 3000.
    item.AutoConnectTime = std::max(ReadInt(node, "AutoConnectTime", 5000), 3000);
    // A configured 500 becomes 3000, as does a negative value.
    item.ConnectTimeOut = std::max(ReadInt(node, "ConnectTimeOut", 15000), 3000);
    item.ReadTimeOut = std::max(ReadInt(node, "ReadTimeOut", 30000), 3000);
    item.KeepOnLine = ReadInt(node, "KeepOnLine", 15000);
    item.RecvMultiPacketTimeOut = std::max(ReadInt(node, "RecvMultiPacketTimeOut", 10000), 5000);
    item.HostEncrypt = ReadBool(node, "HostEncrypt", false);
    item.ShowTray = ReadBool(node, "ShowTray", false);
    item.TryLoginTime = ReadInt(node, "TryLoginTime", 0);
    item.Debug = ReadBool(node, "Debug", false);
    item.DebugFilter = entry.Keep(ReadText(node, "DebugFilter"));
    item.Main = ReadBool(node, "Main", true);
    item.MTI = ReadInt(node, "MTI", 0);
    item.Params = entry.Keep(ReadParams(node));
}

// One Host element; the entry's own Port is the last fallback of the host's port.
void ReadHost(const pugi::xml_node& node, int32_t entryPort, TServerEntry& entry)
{
    // The host copies values from the item, so ReadEntryAttributes must have filled it before.
    const TServerItem& item = entry.Item();
    THostItem& host = entry.AddHost();
    host.Kind = item.Kind;
    host.Name = item.Name;
    host.ShortName = item.ShortName;
    host.ShowTray = item.ShowTray;
    host.Params = item.Params;
    host.WAY = entry.Keep(ReadText(node, "WAY"));
    host.IP = entry.Keep(ReadText(node, "IP"));
    host.URL = entry.Keep(ReadText(node, "URL"));
    // The port in the URL wins over the Port attribute, and that over the entry's: with 7000 on
    // the entry and none on the host, the host gets 7000.
    if (!PortFromUrl(host.URL, host.Port)) host.Port = ReadInt(node, "Port", entryPort);
    host.HostEncrypt = ReadBool(node, "HostEncrypt", item.HostEncrypt);
    // A value of the host's own is read with its own default; without one the entry's applies.
    auto own = [&node](const char* name) { return bool(node.attribute(name)); };
    // An unreadable value on the host gives 15000 even if the entry says 20000, because the
    // attribute is present.
    host.ConnectTimeOut =
        own("ConnectTimeOut") ? std::max(ReadInt(node, "ConnectTimeOut", 15000), 3000) : item.ConnectTimeOut;
    host.ReadTimeOut = own("ReadTimeOut") ? std::max(ReadInt(node, "ReadTimeOut", 30000), 3000) : item.ReadTimeOut;
    host.KeepOnLine = own("KeepOnLine") ? ReadInt(node, "KeepOnLine", 15000) : item.KeepOnLine;
    // The entry's value was raised to at least 5000; one of the host's own is used as written.
    host.RecvPacketTimeOut =
        own("RecvPacketTimeOut") ? ReadInt(node, "RecvPacketTimeOut", 10000) : item.RecvMultiPacketTimeOut;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TServerEntry::TServerEntry(int32_t id)
{
    m_item.Id = id;
    // Empty strings instead of null, so that code reading the texts needs no null check for
    // attributes that were not set.
    m_item.Kind = m_item.Name = m_item.ShortName = m_item.Params = m_item.DebugFilter = "";
}

const char* TServerEntry::Keep(std::string text)
{
    // The returned pointer is kept for the life of the entry, so m_texts has to be a container
    // that does not move its strings when it grows: a short string may hold its characters inside
    // itself.
    return m_texts.emplace_back(std::move(text)).c_str();
}

THostItem& TServerEntry::AddHost()
{
    THostItem& host = m_hosts.emplace_back();
    host.Kind = host.Name = host.ShortName = host.WAY = host.IP = host.URL = host.Params = "";
    // Adding a host can move the array, so the item's pointer is renewed here. References to hosts
    // added earlier may no longer be valid after this call.
    m_item.Hosts = m_hosts.data();
    m_item.HostCount = int32_t(m_hosts.size());
    return host;
}

// ---------------------------------------------------------------------------------------------

TNetworkService::TNetworkService(TPacketPool* pool) : m_pool(pool) {}

TNetworkService::~TNetworkService() { Clear(); }

void TNetworkService::SetLog(TSysLog* log)
{
    // Stored before the lock is taken: a link that GetLink is making meanwhile is either in the
    // list by the time the loop runs or is created after the new log is in place.
    m_log.store(log);
    std::lock_guard<TLock> guard(m_linkLock);
    for (const std::unique_ptr<TTCPService>& link : m_links) link->SetLog(log);
}

void TNetworkService::Load(const std::string& path, TSystemConfigHolder& config, TDataProvider& store)
{
    pugi::xml_document doc;
    // Throws before anything is added, so a missing or malformed file leaves the existing entries
    // as they were.
    ParseFile(path, doc);

    // A further Load appends. Ids continue from the number of entries and match the index that
    // ServerItem takes: after three entries the next id is 3.
    int32_t id = int32_t(m_entries.size());
    for (pugi::xml_node node : doc.document_element().children()) {
        if (node.type() != pugi::node_element) continue;
        auto entry = std::make_unique<TServerEntry>(id++);
        ReadEntryAttributes(node, *entry);
        int32_t entryPort = ReadInt(node, "Port", 0);
        TServerItem& item = entry->Item();
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element || !EqualsNoCaseAscii(child.name(), "Host")) continue;
            ReadHost(child, entryPort, *entry);
            const THostItem& host = item.Hosts[item.HostCount - 1];
            // A blank WAY is not listed, and one that several hosts share is added once.
            if (!TrimControls(host.WAY).empty() && !config.WayList().Contains(host.WAY))
                config.WayList().Add(std::string(host.WAY));
            TDataInfo info;
            std::memset(&info, 0, sizeof info);
            info.Kinds = kInfoObj;
            // The store receives a pointer into the entry. It survives the growth of m_entries,
            // since the entries are allocated singly, but not Clear. This runs per host, so an
            // entry without hosts is not registered.
            info.ObjValue = &item;
            store.SetData(item.Kind, info);
        }
        // A single host leaves nothing to choose among.
        if (item.HostCount == 1) item.RandomMode = false;
        m_entries.push_back(std::move(entry));
    }
}

TServerItem* TNetworkService::ServerItem(int index)
{
    if (index < 0 || size_t(index) >= m_entries.size()) return nullptr;
    return &m_entries[size_t(index)]->Item();
}

TTCPService* TNetworkService::GetLink(const std::string& kind)
{
    // Held over both the search and the creation; otherwise two callers asking for the same kind
    // could each make a link.
    std::lock_guard<TLock> guard(m_linkLock);
    for (const std::unique_ptr<TTCPService>& link : m_links)
        if (EqualsNoCaseAscii(link->GetServerItem()->Kind, kind)) return link.get();
    for (const std::unique_ptr<TServerEntry>& entry : m_entries) {
        TServerItem& item = entry->Item();
        // The first entry of a kind gets the link; a later entry of the same kind is not reached.
        if (!EqualsNoCaseAscii(item.Kind, kind)) continue;
        std::unique_ptr<TTCPService> link = EqualsNoCaseAscii(kind, "Market")
                                                ? std::make_unique<TMarketService>(this, m_pool, &item, Log())
                                                : std::make_unique<TTCPService>(this, m_pool, &item, Log());
        // If starting throws, the link is destroyed here and has not entered the list.
        link->StartThreads();
        m_links.push_back(std::move(link));
        return m_links.back().get();
    }
    return nullptr;
}

int TNetworkService::LinkCount()
{
    std::lock_guard<TLock> guard(m_linkLock);
    return int(m_links.size());
}

THostItem* TNetworkService::SelectHost(const std::string& kind, bool race)
{
    TServerItem* item = nullptr;
    for (const std::unique_ptr<TServerEntry>& entry : m_entries)
        if (EqualsNoCaseAscii(entry->Item().Kind, kind)) {
            item = &entry->Item();
            break;
        }
    if (!item || item->HostCount <= 0) return nullptr;
    // The first host is returned without testing whether it can be reached.
    if (item->HostCount == 1 || !race) return &item->Hosts[0];

    // The race keeps counters of its own: a link of the same entry may be racing meanwhile.
    int32_t connected = 0, failed = 0, lastConnected = 0;
    // The threads write to these locals through pointers. The list of links is declared after
    // them, so even when an exception leaves the function the threads end before the counters go.
    const TRaceCounters counters{&connected, &failed, &lastConnected};
    TSystemConfigHolder* config = Config();
    const char* way = config && config->Record().DefaultWay ? config->Record().DefaultWay : "";
    const std::string defaultWay(TrimControls(way));
    const std::string programDir = config ? config->ProgramDir() : std::string();
    std::vector<std::unique_ptr<TLinkThread>> links;
    for (int32_t i = 0; i < item->HostCount; ++i) {
        // An empty default way admits all hosts; otherwise those with another WAY stay out of the
        // race.
        if (!defaultWay.empty() && !EqualsNoCaseAscii(TrimControls(item->Hosts[i].WAY), defaultWay)) continue;
        // The ordinal counts the links started, not the hosts: if hosts 1 and 3 qualify, they get
        // ordinals 0 and 1. HostIndex() leads back to the host.
        links.push_back(std::make_unique<TLinkThread>(*item, i, int32_t(links.size()), counters, programDir));
        links.back()->Start();
    }

    const int32_t linkCount = int32_t(links.size());
    const uint32_t start = GetTickCount();
    std::optional<uint32_t> firstSuccess;
    TLinkThread* chosen = nullptr;
    // One generator per calling thread, so that simultaneous selections do not share its state.
    static thread_local std::mt19937 random{std::random_device{}()};
    for (;;) {
        // When no host qualified, zero failures already equal zero links, and the loop ends at
        // once with no host.
        if (m_closing.load() || std::atomic_ref<int32_t>(failed).load() == linkCount ||
            TicksBetween(start, GetTickCount()) >= uint32_t(std::max(item->ConnectTimeOut, 0)))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int32_t nowConnected = std::atomic_ref<int32_t>(connected).load();
        const int32_t nowFailed = std::atomic_ref<int32_t>(failed).load();
        if (nowConnected > 0) {
            if (!firstSuccess) firstSuccess = GetTickCount();
            // The first success opens a period of RandomTimeOut in which other hosts can still
            // join the draw. It ends early once all links have reported: with four links, two
            // connected and two failed settle it immediately.
            if (TicksBetween(*firstSuccess, GetTickCount()) > uint32_t(std::max(item->RandomTimeOut, 0)) ||
                nowConnected + nowFailed == linkCount) {
                // Every connected host has the same chance.
                std::vector<TLinkThread*> candidates;
                for (const std::unique_ptr<TLinkThread>& link : links)
                    if (link->IsConnected()) candidates.push_back(link.get());
                // With an empty list, size() - 1 would wrap round to the largest size_t and the
                // index would be out of range.
                if (!candidates.empty())
                    chosen = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
            }
            if (chosen) break;
        }
    }
    THostItem* host = chosen ? &item->Hosts[chosen->HostIndex()] : nullptr;
    // The chosen link is closed as well, since only the host is the result. The other attempts are
    // cut short, and their threads must be done before the counters above disappear.
    for (const std::unique_ptr<TLinkThread>& link : links) link->Finish(false);
    return host;
}

void TNetworkService::CloseAll()
{
    std::lock_guard<TLock> guard(m_linkLock);
    // The links stay in the list, so GetLink goes on returning the same objects.
    for (const std::unique_ptr<TTCPService>& link : m_links) link->CloseManually();
}

void TNetworkService::Clear()
{
    // Makes a race in SelectHost leave its loop at the next poll instead of running until its
    // timeout.
    m_closing.store(true);
    std::vector<std::unique_ptr<TTCPService>> links;
    {
        std::lock_guard<TLock> guard(m_linkLock);
        // Taken out under the lock but destroyed outside it, because ending a link waits for its
        // threads and would block the other users of the lock meanwhile.
        links.swap(m_links);
    }
    // Each link ends its threads before the entries they use go away.
    links.clear();
    std::lock_guard<TLock> guard(m_linkLock);
    // From here on, pointers obtained from ServerItem or SelectHost are no longer valid.
    m_entries.clear();
    // Lowered again so that races work after another Load; left set, it would end them at their
    // first check.
    m_closing.store(false);
}

} // namespace tradeshell
