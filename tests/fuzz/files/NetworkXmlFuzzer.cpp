// Network.xml through the network service's reader: a file it refuses must give the system's
// message in UTF-8; a file it reads must leave records whose every text is there and valid UTF-8.
#include "FuzzSupport.h"

#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "startup/DataProvider.h"
#include "startup/Errors.h"
#include "startup/SystemConfig.h"
#include "text/Encoding.h"

#include <cstring>

using namespace tradeshell;
using namespace tradeshell::fuzz;

namespace {

// The null check comes first because the validity check then reads the text up to its NUL. An
// empty text passes; an absent one does not.
void CheckText(const char* text)
{
    FUZZ_CHECK(text != nullptr);
    FUZZ_CHECK(IsValidUtf8(text));
}

void CheckEntry(const TServerItem& item, int index, const TDataProvider& store)
{
    // Ids must equal the position in the service's list, so they run 0, 1, 2 without gaps or
    // repeats.
    FUZZ_CHECK(item.Id == index);
    for (const char* text : {item.Kind, item.Name, item.ShortName, item.Params, item.DebugFilter}) CheckText(text);
    FUZZ_CHECK(item.HostCount >= 0);
    FUZZ_CHECK(item.HostCount == 0 || item.Hosts != nullptr);
    for (int32_t h = 0; h < item.HostCount; ++h) {
        const THostItem& host = item.Hosts[h];
        for (const char* text : {host.Kind, host.Name, host.ShortName, host.WAY, host.IP, host.URL, host.Params})
            CheckText(text);
    }
    TDataInfo published;
    // An entry with hosts must be found in the store under its Kind; one without hosts is not
    // checked either way.
    if (item.HostCount > 0) FUZZ_CHECK(store.GetData(item.Kind, published));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzFolder& folder = TFuzzFolder::Get();
    const std::string path = folder.Write("Network.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    TSystemConfigHolder config(folder.Dir());
    TDataProvider store;
    TPacketPool pool;
    // The service is given the pool's address, so the pool is declared first: locals are destroyed
    // in reverse order and the pool outlives the service.
    TNetworkService service(&pool);
    try {
        service.Load(path, config, store);
    } catch (const EShellError& e) {
        FUZZ_CHECK(std::strlen(e.what()) > 0);
        FUZZ_CHECK(IsValidUtf8(e.what()));
        // A file refused part way through must leave no entries behind, not the ones read before
        // the failure.
        FUZZ_CHECK(service.ServerCount() == 0);
        return 0;
    }
    for (int i = 0; i < service.ServerCount(); ++i) CheckEntry(*service.ServerItem(i), i, store);
    for (const std::string& way : config.WayList().Items()) FUZZ_CHECK(IsValidUtf8(way));
    return 0;
}
