#include "tradeshell/remote/HttpChannel.h"

#include "tradeshell/remote/Message.h"
#include "tradeshell/remote/RemoteErrors.h"

#include "CurlLibrary.h"

#include <curl/curl.h>

#include <memory>

namespace tradeshell::remote {

IRemoteChannel::~IRemoteChannel() = default;

namespace {

static_assert(CURL_ERROR_SIZE == 256, "THttpChannel's error buffer follows CURL_ERROR_SIZE");

size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    try {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    } catch (...) {
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
}

// Only http:// and https:// reach curl; a URL without a scheme would otherwise be guessed as
// plain HTTP. The address itself stays out of the message, since it may carry credentials.
void CheckAddress(const std::string& url)
{
    const TCurlLibrary& curl = Curl();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl.url(), curl.url_cleanup);
    if (!parsed) throw std::bad_alloc();
    char* scheme = nullptr;
    if (curl.url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl.url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        throw ERemoteTransport("The remote service address is not a valid URL", int(CURLE_URL_MALFORMAT));
    std::string name(scheme);
    curl.free(scheme);
    if (name != "http" && name != "https")
        throw ERemoteTransport("The remote service address must begin with http:// or https://, not " + name + "://",
                               int(CURLE_UNSUPPORTED_PROTOCOL));
}

template <class T>
void SetOption(CURL* curl, CURLoption option, T value)
{
    CURLcode result = Curl().easy_setopt(curl, option, value);
    if (result != CURLE_OK) throw ERemoteTransport(Curl().easy_strerror(result), int(result));
}

} // namespace

THttpChannel::THttpChannel(THttpChannelOptions options) : m_options(std::move(options))
{
    const TCurlLibrary& curl = Curl();
    m_curl = curl.easy_init();
    if (!m_curl) throw ERemoteTransport("libcurl could not create a handle", int(CURLE_FAILED_INIT));
    try {
        m_headers = curl.slist_append(nullptr, "Content-Type: application/octet-stream");
        // A request waiting for "100 Continue" would only add a round trip.
        if (m_headers) m_headers = curl.slist_append(m_headers, "Expect:");
        if (!m_headers) throw std::bad_alloc();
        ApplyOptions();
    } catch (...) {
        curl.slist_free_all(m_headers);
        curl.easy_cleanup(m_curl);
        throw;
    }
}

THttpChannel::~THttpChannel()
{
    // A channel exists only once libcurl was loaded.
    Curl().easy_cleanup(m_curl);
    Curl().slist_free_all(m_headers);
}

void THttpChannel::SetOptions(THttpChannelOptions options)
{
    m_options = std::move(options);
    ApplyOptions();
}

void THttpChannel::ApplyOptions()
{
    CURL* curl = m_curl;
    Curl().easy_reset(curl); // keeps the open connection
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_ERRORBUFFER, m_error.data());
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Options left unset keep curl's defaults, which curl_easy_reset has just restored: setting the CA
    // file to null would drop the system's bundle.
    if (!m_options.CaFile.empty()) SetOption(curl, CURLOPT_CAINFO, m_options.CaFile.c_str());
    SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, m_options.ConnectTimeoutMs);
    SetOption(curl, CURLOPT_TIMEOUT_MS, m_options.TimeoutMs);
    // An empty proxy string also keeps curl from taking one from the environment.
    SetOption(curl, CURLOPT_PROXY, m_options.ProxyUrl.c_str());
    if (!m_options.ProxyUserName.empty()) SetOption(curl, CURLOPT_PROXYUSERNAME, m_options.ProxyUserName.c_str());
    if (!m_options.ProxyPassword.empty()) SetOption(curl, CURLOPT_PROXYPASSWORD, m_options.ProxyPassword.c_str());
    SetOption(curl, CURLOPT_POST, 1L);
    SetOption(curl, CURLOPT_HTTPHEADER, m_headers);
    SetOption(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    SetOption(curl, CURLOPT_URL, m_options.Url.c_str());
}

void THttpChannel::Dispatch(IROMessage& message)
{
    CheckAddress(m_options.Url);
    std::string_view request = message.Stream();
    std::string answer;
    CURL* curl = m_curl;
    SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.size()));
    SetOption(curl, CURLOPT_POSTFIELDS, request.data());
    SetOption(curl, CURLOPT_WRITEDATA, &answer);
    m_error[0] = '\0';
    const TCurlLibrary& library = Curl();
    CURLcode result = library.easy_perform(curl);
    // The handle must not keep pointers into this call's buffers.
    library.easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    library.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    library.easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (result != CURLE_OK)
        throw ERemoteTransport(m_error[0] ? m_error.data() : library.easy_strerror(result), int(result));

    long status = 0;
    library.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    message.SetChannelAttribute("HttpStatus", std::to_string(status));
    char* contentType = nullptr;
    if (library.easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        message.SetChannelAttribute("ContentType", contentType);

    if (status >= 200 && status < 300) {
        message.LoadAnswer(std::move(answer));
        return;
    }
    // Servers commonly send a fault with an error status; anything else is the web server's own page.
    try {
        message.LoadAnswer(std::move(answer));
    } catch (const ERemoteFormat&) {
    }
    throw ERemoteTransport("The remote server answered with HTTP status " + std::to_string(status), 0, status);
}

} // namespace tradeshell::remote
