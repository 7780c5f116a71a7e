/*
 * Loads the SOCKS settings from an INI file into a caller's record, and holds the one shared
 * record together with the lock that callers take around refilling and using it.
 */
#include "net/ProxySettings.h"

#include "text/IniFile.h"

namespace tradeshell {

namespace {
const char* const kSection = "SocksParam";
}

void ReadSocksParam(const std::string& iniPath, TSocksParam& param)
{
    param.SocksUsername.clear();
    param.SocksPassword.clear();

    const TIniFile ini(iniPath);
    param.UseSocks = ini.ReadBool(kSection, "UseSocks", false);
    param.SocksType = ini.ReadInteger(kSection, "SocksType", kSocks5);
    if (param.SocksType >= 4) param.SocksType = kSocks5;
    param.SocksHost = ini.ReadString(kSection, "SocksHost", "127.0.0.1");
    // Also catches an empty result, so the host is never left blank.
    if (param.SocksHost.empty()) param.SocksHost = "127.0.0.1";
    param.SocksPort = ini.ReadInteger(kSection, "SocksPort", 1080);
    param.SocksAuth = ini.ReadBool(kSection, "SocksAuth", false);
    if (param.UseSocks && param.SocksAuth) {
        param.SocksUsername = ini.ReadString(kSection, "SocksUsername", "");
        param.SocksPassword = ini.ReadString(kSection, "SocksPassword", "");
    }
}

TLock& SocksParamLock()
{
    // Built on first use; the language makes that thread-safe.
    static TLock lock;
    return lock;
}

TSocksParam& ProcessSocksParam()
{
    static TSocksParam param;
    return param;
}

} // namespace tradeshell
