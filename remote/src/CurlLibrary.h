// libcurl, loaded on the first HTTP call instead of with this library. libcurl brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, SSH, IDN, ...); linked, they would be loaded and
// relocated in every process that links this library, the shell's start included, whether or not
// it ever calls a remote service. The declarations still come from <curl/curl.h>, so every call is
// checked against libcurl's own prototypes.
#pragma once

#include <curl/curl.h>

namespace tradeshell::remote {

struct TCurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_free) free;
};

// libcurl's functions, loaded and initialised (curl_global_init) once per process and never
// unloaded. Raises ERemoteTransport when the library cannot be loaded or lacks a function.
// Any thread.
const TCurlLibrary& Curl();

} // namespace tradeshell::remote
