#include "CurlLibrary.h"

#include "tradeshell/remote/RemoteErrors.h"

#include <dlfcn.h>

#include <string>

namespace tradeshell::remote {

namespace {

// The name of libcurl's binary interface since 2006; the package that installs this library
// depends on it.
constexpr char kCurlLibraryName[] = "libcurl.so.4";

template <class Function>
void Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw ERemoteTransport(std::string(kCurlLibraryName) + " lacks the function " + name, int(CURLE_FAILED_INIT));
}

TCurlLibrary Load()
{
    void* library = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw ERemoteTransport(std::string("The HTTP library ") + kCurlLibraryName + " could not be loaded: " +
                                   (why ? why : "unknown reason"),
                               int(CURLE_FAILED_INIT));
    }
    TCurlLibrary curl{};
    Resolve(library, "curl_global_init", curl.global_init);
    Resolve(library, "curl_easy_strerror", curl.easy_strerror);
    Resolve(library, "curl_easy_init", curl.easy_init);
    Resolve(library, "curl_easy_setopt", curl.easy_setopt);
    Resolve(library, "curl_easy_reset", curl.easy_reset);
    Resolve(library, "curl_easy_perform", curl.easy_perform);
    Resolve(library, "curl_easy_getinfo", curl.easy_getinfo);
    Resolve(library, "curl_easy_cleanup", curl.easy_cleanup);
    Resolve(library, "curl_slist_append", curl.slist_append);
    Resolve(library, "curl_slist_free_all", curl.slist_free_all);
    Resolve(library, "curl_url", curl.url);
    Resolve(library, "curl_url_set", curl.url_set);
    Resolve(library, "curl_url_get", curl.url_get);
    Resolve(library, "curl_url_cleanup", curl.url_cleanup);
    Resolve(library, "curl_free", curl.free);
    // Once per process and never undone: other parts of the process may use libcurl too.
    const CURLcode result = curl.global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) throw ERemoteTransport(curl.easy_strerror(result), int(result));
    return curl;
}

} // namespace

const TCurlLibrary& Curl()
{
    // A failed load throws out of the initialisation, which the next call then tries again.
    static const TCurlLibrary curl = Load();
    return curl;
}

} // namespace tradeshell::remote
