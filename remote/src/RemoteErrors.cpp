/*
 * Implements the exceptions of remote calls, which share the base ERemoteError, so one handler for
 * it catches transport, fault and format errors alike.
 */
#include "tradeshell/remote/RemoteErrors.h"

namespace tradeshell::remote {

ERemoteError::ERemoteError(const std::string& message) : std::runtime_error(message) {}
ERemoteError::~ERemoteError() = default;

// THttpChannel passes curlCode 0 with the HTTP status when the transfer worked but the status was
// an error.
ERemoteTransport::ERemoteTransport(const std::string& message, int curlCode, long httpStatus)
    : ERemoteError(message), m_curlCode(curlCode), m_httpStatus(httpStatus)
{
}
ERemoteTransport::~ERemoteTransport() = default;

ERemoteFault::ERemoteFault(const std::string& className, const std::string& text)
    : ERemoteError(text), m_className(className), m_text(text)
{
}
ERemoteFault::~ERemoteFault() = default;

ERemoteFormat::ERemoteFormat(const std::string& message) : ERemoteError(message) {}
ERemoteFormat::~ERemoteFormat() = default;

} // namespace tradeshell::remote
