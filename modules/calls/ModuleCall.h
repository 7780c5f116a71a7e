// The one guard around every call the shell makes into a module. A module may fail in two ways: it
// lets a C++ exception out (a library built without a catch), or it keeps the exception in and
// reports it through IModuleFailure before it returns (the SDK's Guard does so). The guard turns
// both into a TModuleFailure; the caller then handles it as it handles an exception from that call.
//
//     TModuleFailure failure;
//     bool passed = false;
//     if (!ModuleCall([&] { passed = sysModule->Check(); }, failure)) { log failure.Text(); passed = false; }
//
// Reports are kept per thread and per call: a guarded call saves the report slot of the call it is
// nested in, so a module that calls back into the shell, which calls another module, never mixes
// up the two reports.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace tradeshell {

struct TModuleFailure {
    std::string className; // of the exception, or as the module reported it
    std::string message;

    // "<class>: <message>", the form the shell logs.
    std::string Text() const { return className + ": " + message; }
};

// Records a module's report for the calling thread's current guarded call; the first report of a
// call is kept. False when the thread is in no guarded call: the caller logs the report itself.
bool RecordModuleFailure(const char* className, const char* message);

// The failure the current exception stands for (inside a catch block).
TModuleFailure FailureFromCurrentException();

namespace detail {

class TFailureScope;
// The calling thread's innermost guarded call, null outside any.
extern constinit thread_local TFailureScope* t_currentFailureScope;

// Opens a report slot for one call; the slot of the call it is nested in comes back when it ends.
// Costs two thread-local stores, since it surrounds every packet a module receives.
class TFailureScope {
public:
    TFailureScope() noexcept : m_outer(t_currentFailureScope) { t_currentFailureScope = this; }
    ~TFailureScope() { t_currentFailureScope = m_outer; }
    TFailureScope(const TFailureScope&) = delete;
    TFailureScope& operator=(const TFailureScope&) = delete;

    bool HasReport() const { return m_report.has_value(); }
    TModuleFailure TakeReport() { return std::move(*m_report); }

private:
    friend bool tradeshell::RecordModuleFailure(const char* className, const char* message);

    TFailureScope* const m_outer;
    std::optional<TModuleFailure> m_report;
};

} // namespace detail

// Runs call (a call into a module). True when it returned and reported nothing; otherwise false,
// and onFailure receives the failure (a TModuleFailure&&). No failure record is built unless the
// call fails, so that the guard costs next to nothing per packet. Thread cancellation still
// unwinds through it.
template <class Call, class OnFailure>
bool ModuleCall(Call&& call, OnFailure&& onFailure)
{
    detail::TFailureScope scope;
    try {
        std::forward<Call>(call)();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        onFailure(FailureFromCurrentException());
        return false;
    }
    if (scope.HasReport()) {
        onFailure(scope.TakeReport());
        return false;
    }
    return true;
}

// The same, keeping the failure in failure.
template <class Call>
bool ModuleCall(Call&& call, TModuleFailure& failure)
{
    return ModuleCall(std::forward<Call>(call), [&failure](TModuleFailure&& reported) { failure = std::move(reported); });
}

} // namespace tradeshell
