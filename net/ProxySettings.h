// The proxy settings of Proxy.ini, section [SocksParam], in the program folder. They are read again
// for every new connection, so that a change of the file takes effect at the next connect attempt.
#pragma once

#include "startup/Lock.h"

#include <cstdint>
#include <string>

namespace tradeshell {

// SocksType values.
enum : int32_t { kSocks4 = 0, kSocks4A = 1, kSocks5 = 2, kHttpTunnel = 3 };

struct TSocksParam {
    bool UseSocks = false;
    int32_t SocksType = kSocks5; // 4 and above are read as kSocks5; negative values stay
    std::string SocksHost = "127.0.0.1";
    int32_t SocksPort = 1080;
    bool SocksAuth = false;
    std::string SocksUsername; // only filled when UseSocks and SocksAuth are both set
    std::string SocksPassword; // never written to a log, a trace or an error text
};

// Refills param from the INI file at path; a missing file or key gives the default. The user name
// and password are cleared first and read only when UseSocks and SocksAuth are both true.
void ReadSocksParam(const std::string& iniPath, TSocksParam& param);

// The process-wide record, refilled by every new connection while it holds SocksParamLock(), so
// that reading the file and applying it to the connection is one step.
TLock& SocksParamLock();
TSocksParam& ProcessSocksParam(); // only under SocksParamLock()

} // namespace tradeshell
