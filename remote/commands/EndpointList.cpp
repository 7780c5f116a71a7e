/*
 * Finds live endpoints by filtering a folder's entries from the cheapest test to the dearest: the
 * name's form, then the file's type and owner, then a trial connection. That connection also
 * supplies the listener's pid and is closed at the end of each pass.
 */
#include "EndpointList.h"

#include "EndpointName.h"
#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

std::vector<TEndpointInfo> ListEndpoints(const std::string& folder)
{
    std::vector<TEndpointInfo> found;
    std::error_code ec;
    // A folder that cannot be opened yields the end iterator, so the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto name = ParseEndpointFileName(entry.path().filename().string());
        if (!name) continue;
        const std::string path = entry.path().string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) continue;
        TFd probe = NewLocalSocket();
        if (!probe.Valid()) continue;
        const int result = ConnectLocal(probe.Get(), path);
        if (result != 0 && result != EAGAIN) continue;
        const auto peer = result == 0 ? PeerCredentials(probe.Get()) : std::nullopt;
        found.push_back({path, name->display, name->handle, peer ? peer->pid : 0});
    }
    std::sort(found.begin(), found.end(), [](const TEndpointInfo& a, const TEndpointInfo& b) {
        // Handles compare as numbers, so 9 comes before 10, unlike in file name order.
        return a.display != b.display ? a.display < b.display : a.handle < b.handle;
    });
    return found;
}

} // namespace tradeshell
