/*
 * Keeps, per thread, the failure a guarded module call reported, and turns a caught exception into
 * the same kind of record. A TFailureScope opens an empty slot, RecordModuleFailure fills it, Take
 * empties it, and the destructor gives an outer call its slot back.
 */
#include "ModuleCall.h"

#include "ClassName.h"

#include <cxxabi.h>

#include <typeinfo>

namespace tradeshell {

namespace {

// The report slot of the calling thread's innermost guarded call.
thread_local std::optional<TModuleFailure> t_report;
thread_local bool t_inCall = false;

} // namespace

bool RecordModuleFailure(const char* className, const char* message)
{
    if (!t_inCall) return false;
    // The first report of a call stands; a later one is dropped but still answered with true.
    if (!t_report) t_report = TModuleFailure{className ? className : "", message ? message : ""};
    return true;
}

TModuleFailure FailureFromCurrentException()
{
    TModuleFailure failure;
    const std::type_info* type = abi::__cxa_current_exception_type();
    failure.className = type ? DemangledName(type->name()) : "unknown";
    try {
        // Needs an exception in flight: outside a catch block this rethrow would terminate the
        // program.
        throw;
    } catch (const std::exception& e) {
        failure.message = e.what();
    } catch (...) {
        failure.message = "unknown exception";
    }
    return failure;
}

namespace detail {

TFailureScope::TFailureScope() : m_outer(std::move(t_report)), m_outerActive(t_inCall)
{
    // A moved-from optional still holds a value, so without the reset the inner call would start
    // with a stale report.
    t_report.reset();
    t_inCall = true;
}

TFailureScope::~TFailureScope()
{
    t_report = std::move(m_outer);
    t_inCall = m_outerActive;
}

std::optional<TModuleFailure> TFailureScope::Take()
{
    std::optional<TModuleFailure> report = std::move(t_report);
    t_report.reset();
    return report;
}

} // namespace detail

} // namespace tradeshell
