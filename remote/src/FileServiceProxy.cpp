/*
 * Moves files and reduced images between client and server, each transfer being one Invoke with
 * the whole content in a TBinary. Downloads empty their text and stream before the call, so an
 * exception does not leave a previous file in them.
 */
#include "tradeshell/remote/FileServiceProxy.h"

#include "tradeshell/remote/BusinessServices.h"

namespace tradeshell::remote {

std::string_view TFileService_Proxy::LibraryName() const { return kBusinessLibraryName; }
std::string_view TFileService_Proxy::InterfaceName() const { return kServiceName; }

// There is nothing to read back but the boolean: Invoke skips the null read step and returns
// "Result".
bool TFileService_Proxy::UpLoadFile(std::string_view AFileName, const TBinary& AFileStream)
{
    return Invoke(
        "UpLoadFile",
        [&](IROMessage& m) {
            m.WriteString("AFileName", AFileName);
            m.WriteBinary("AFileStream", AFileStream);
        },
        nullptr);
}

bool TFileService_Proxy::DownLoadFile(std::string_view AFileName, std::string& ARtnStr, TBinary& AFileStream)
{
    ARtnStr.clear();
    AFileStream.clear();
    return Invoke(
        "DownLoadFile", [&](IROMessage& m) { m.WriteString("AFileName", AFileName); },
        [&](IROMessage& m) {
            // Text first, then the stream, the reverse of TDataService_Proxy::QueryData. Keep the
            // order when changing either.
            m.ReadString("ARtnStr", ARtnStr);
            m.ReadBinary("AFileStream", AFileStream);
        });
}

bool TFileService_Proxy::DownMinImage(std::string_view AFileName, int32_t AWidth, int32_t AHeight,
                                      std::string& ARtnStr, TBinary& AFileStream)
{
    ARtnStr.clear();
    AFileStream.clear();
    return Invoke(
        "DownMinImage",
        [&](IROMessage& m) {
            m.WriteString("AFileName", AFileName);
            // Both sizes go out as signed 32-bit values, unchanged.
            m.WriteInt32("AWidth", AWidth);
            m.WriteInt32("AHeight", AHeight);
        },
        [&](IROMessage& m) {
            m.ReadString("ARtnStr", ARtnStr);
            m.ReadBinary("AFileStream", AFileStream);
        });
}

} // namespace tradeshell::remote
