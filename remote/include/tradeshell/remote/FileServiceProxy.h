// TFileService_Proxy: the business server's FileService. Results and failures as for
// TClientLoginService_Proxy; every "out" parameter is cleared at entry.
#pragma once

#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/RemoteProxy.h"
#include "tradeshell/remote/RemoteValues.h"

#include <tradeshell/base.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell::remote {

// Declares remote file calls that send a block of bytes under a name or hand one back with a
// return string. It adds no data members, so message and channel live in TRemoteProxy, whose limit
// of one call at a time applies here too.
class TS_REMOTE_API TFileService_Proxy final : public TRemoteProxy {
public:
    // RegisterBusinessServices files the factory under this id and CreateProxy looks it up by the
    // same constant.
    static constexpr TGuid IID = GuidFromString("42228AB6-5834-4BAF-8BFF-6D731436FD9A");
    static constexpr std::string_view kServiceName = "FileService";

    using TRemoteProxy::TRemoteProxy;

    std::string_view LibraryName() const override;
    std::string_view InterfaceName() const override;

    bool UpLoadFile(std::string_view AFileName, const TBinary& AFileStream);
    bool DownLoadFile(std::string_view AFileName, std::string& ARtnStr, TBinary& AFileStream);
    bool DownMinImage(std::string_view AFileName, int32_t AWidth, int32_t AHeight, std::string& ARtnStr,
                      TBinary& AFileStream);
};

} // namespace tradeshell::remote
