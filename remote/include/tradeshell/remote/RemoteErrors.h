// Exceptions of the remote-call layer. The proxies catch none of them: they reach the caller after
// the message has been cleaned up.
#pragma once

#include "tradeshell/remote/Export.h"

#include <stdexcept>
#include <string>

namespace tradeshell::remote {

// Base of every failure of the layer; raised as such for misuse (a write before InitializeRequest,
// a type that is not registered).
class TS_REMOTE_API ERemoteError : public std::runtime_error {
public:
    explicit ERemoteError(const std::string& message);
    ~ERemoteError() override;
};

// The answer never arrived or arrived without a remote message: curl's message, its code (0 when
// the failure is not curl's) and the HTTP status (0 when no answer was received).
class TS_REMOTE_API ERemoteTransport : public ERemoteError {
public:
    ERemoteTransport(const std::string& message, int curlCode, long httpStatus = 0);
    ~ERemoteTransport() override;

    int CurlCode() const { return m_curlCode; }
    long HttpStatus() const { return m_httpStatus; }

private:
    int m_curlCode;
    long m_httpStatus;
};

// The server raised an exception while serving the call; what() is its text.
class TS_REMOTE_API ERemoteFault : public ERemoteError {
public:
    ERemoteFault(const std::string& className, const std::string& text);
    ~ERemoteFault() override;

    const std::string& ClassName() const { return m_className; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_className;
    std::string m_text;
};

// The answer does not follow the message layout, or lacks a parameter the caller reads.
class TS_REMOTE_API ERemoteFormat : public ERemoteError {
public:
    explicit ERemoteFormat(const std::string& message);
    ~ERemoteFormat() override;
};

} // namespace tradeshell::remote
