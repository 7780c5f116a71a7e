/*
 * Turns a module's failure into a TModuleFailure: a report lands in the calling thread's innermost
 * open scope, an exception is read while it is still being handled.
 */
#include "ModuleCall.h"

#include "ClassName.h"

#include <cxxabi.h>

#include <typeinfo>

namespace tradeshell {

namespace detail {
constinit thread_local TFailureScope* t_currentFailureScope = nullptr;
} // namespace detail

bool RecordModuleFailure(const char* className, const char* message)
{
    detail::TFailureScope* scope = detail::t_currentFailureScope;
    if (!scope) return false;
    // Later reports in the same call are dropped, and null texts become empty strings.
    if (!scope->m_report) scope->m_report = TModuleFailure{className ? className : "", message ? message : ""};
    return true;
}

TModuleFailure FailureFromCurrentException()
{
    TModuleFailure failure;
    const std::type_info* type = abi::__cxa_current_exception_type();
    failure.className = type ? DemangledName(type->name()) : "unknown";
    try {
        // Rethrowing lets the handlers sort by type; a thrown int, say, has no what() and gets the
        // fixed text.
        throw;
    } catch (const std::exception& e) {
        failure.message = e.what();
    } catch (...) {
        failure.message = "unknown exception";
    }
    return failure;
}

} // namespace tradeshell
