// IROMessage: a remote call's request and answer as named, typed parameters. A proxy drives it in
// this order: InitializeRequest, the Write calls, Finalize, the channel's Dispatch (which hands back
// Stream() and calls LoadAnswer), the Read calls; and always, even after an exception,
// RemoveChannelAttributes and FreeStream. One message serves one call at a time.
#pragma once

#include "tradeshell/remote/ComplexTypes.h"
#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/RemoteValues.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tradeshell::remote {

class IRemoteChannel;

class TS_REMOTE_API IROMessage {
public:
    virtual ~IROMessage();

    // Record fields go in declaration order when set, otherwise in alphabetical order of their names.
    virtual bool StrictOrder() const = 0;
    virtual void SetStrictOrder(bool strict) = 0;

    // Starts a request for a method of a service, dropping whatever the message held.
    virtual void InitializeRequest(IRemoteChannel& channel, std::string_view libraryName,
                                   std::string_view serviceName, std::string_view methodName) = 0;

    // "in" parameters, in the order the server reads them. Before InitializeRequest or after Finalize
    // they raise ERemoteError, as does a complex type that is not registered.
    virtual void WriteString(std::string_view name, std::string_view value) = 0;
    virtual void WriteInt32(std::string_view name, int32_t value) = 0;
    virtual void WriteBoolean(std::string_view name, bool value) = 0;
    virtual void WriteBinary(std::string_view name, const TBinary& value) = 0;
    virtual void WriteVariant(std::string_view name, const TRemoteVariant& value) = 0;
    virtual void WriteRecord(std::string_view name, const TRemoteRecord& value) = 0;
    virtual void WriteArray(std::string_view name, const TStringArray& value) = 0;
    virtual void Finalize() = 0;

    // For the channel. Stream() is the finalised request (ERemoteError before Finalize). LoadAnswer
    // takes the server's bytes: a fault raises ERemoteFault, bytes that break the layout ERemoteFormat.
    virtual std::string_view Stream() const = 0;
    virtual void LoadAnswer(std::string bytes) = 0;

    // Answer parameters, read in the order they came; each must carry the name and type asked for,
    // otherwise ERemoteFormat. Outputs are left as they were when a read fails.
    virtual void ReadBoolean(std::string_view name, bool& value) = 0;
    virtual void ReadString(std::string_view name, std::string& value) = 0;
    virtual void ReadInt32(std::string_view name, int32_t& value) = 0;
    virtual void ReadBinary(std::string_view name, TBinary& value) = 0;
    virtual void ReadVariant(std::string_view name, TRemoteVariant& value) = 0;
    virtual void ReadRecord(std::string_view name, TRemoteRecord& value) = 0;
    virtual void ReadArray(std::string_view name, TStringArray& value) = 0;

    // What the channel of the current call left on the message (its HTTP status, for instance).
    virtual IRemoteChannel* Channel() const = 0;
    virtual void SetChannelAttribute(std::string name, std::string value) = 0;
    virtual const std::map<std::string, std::string>& ChannelAttributes() const = 0;
    // Forgets the channel and its attributes, so that the next call starts clean.
    virtual void RemoveChannelAttributes() noexcept = 0;
    // Drops request, answer and parameters; the message is empty again.
    virtual void FreeStream() noexcept = 0;
};

} // namespace tradeshell::remote
