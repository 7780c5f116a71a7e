// Small helpers that keep a module short: a base that answers QueryInterface for the interfaces it
// lists, a guard that keeps exceptions inside the module, and reading out-strings into std::string.
// Header-only; nothing here crosses the boundary except the interfaces themselves.
#pragma once

#include "base.h"
#include "services.h"
#include "strings.h"
#include "tcp.h"

#include <string>
#include <type_traits>

#if defined(__cpp_exceptions)
#include <exception>
#endif
#if defined(__GXX_RTTI)
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#endif

namespace tradeshell {

namespace detail {

// True when the interface declares an identifier of its own. One that declares none (IIMPubInter)
// inherits IInterface::IID, and an object listing it would answer the base identifier with it.
template <class Interface>
inline constexpr bool kDeclaresOwnIID = std::is_same_v<Interface, IInterface> || !(Interface::IID == IInterface::IID);

template <class Interface, class... Interfaces>
inline constexpr bool kListed = (std::is_same_v<Interface, Interfaces> || ...);

// The compile-time checks of an interface list, shared by every helper that answers QueryInterface
// for one.
template <class... Interfaces>
constexpr bool CheckInterfaceList()
{
    static_assert(sizeof...(Interfaces) > 0, "an object answers at least one interface");
    static_assert((std::is_base_of_v<IInterface, Interfaces> && ...), "every listed interface derives from IInterface");
    static_assert((kDeclaresOwnIID<Interfaces> && ...),
                  "every listed interface must declare its own IID: one without (IIMPubInter) would answer "
                  "IInterface::IID, the wrong question; implement QueryInterface for it by hand");
    static_assert(!(kListed<ITCP_RecvNotify, Interfaces...> && kListed<ITCP_PacketCache, Interfaces...>),
                  "ITCP_RecvNotify and ITCP_PacketCache on one object share one Receive(ISocketPacket*) and "
                  "the object cannot tell a cache delivery from a normal one (the link treats it as a cache "
                  "only): offer them on two objects");
    return true;
}

} // namespace detail

// QueryInterface of an object that implements the listed interfaces: IInterface::IID gives the first
// of them, each listed identifier its interface; anything else kResultNoInterface and nullptr.
template <class First, class... Others, class Object>
int32_t QueryInterfaceOf(Object* self, const TGuid& iid, void** object)
{
    static_assert(detail::CheckInterfaceList<First, Others...>());
    if (!object) return kResultInvalidArgument;
    *object = nullptr;
    if (iid == IInterface::IID) {
        *object = static_cast<IInterface*>(static_cast<First*>(self));
        return kResultOk;
    }
    if (iid == First::IID) {
        *object = static_cast<First*>(self);
        return kResultOk;
    }
    bool found = ((iid == Others::IID ? (*object = static_cast<Others*>(self), true) : false) || ...);
    return found ? kResultOk : kResultNoInterface;
}

// A module object implementing the listed interfaces. It is owned by its library, so AddRef and
// Release return -1 and change nothing, as for the shell's own service objects:
//     class TTradeModule final : public TModuleObject<IModule, IModuleFrame, ITCP_RecvNotify> { ... };
// Refused at compile time: an interface without an identifier of its own (IIMPubInter), and
// ITCP_RecvNotify together with ITCP_PacketCache (see tcp.h).
template <class... Interfaces>
class TModuleObject : public Interfaces... {
    static_assert(detail::CheckInterfaceList<Interfaces...>());

public:
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        int32_t result = QueryInterfaceOf<Interfaces...>(this, iid, object);
        if (result == kResultNoInterface && QueryOther(iid, object)) return kResultOk;
        return result;
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    // The object as a plain IInterface, for RegisterModule and the links.
    IInterface* AsInterface() { return static_cast<First*>(this); }

protected:
    ~TModuleObject() = default;

    // Answers further identifiers; the default answers none.
    virtual bool QueryOther(const TGuid&, void**) { return false; }

private:
    template <class T, class...>
    struct TFirst {
        using Type = T;
    };
    using First = typename TFirst<Interfaces...>::Type;
};

// Asks an object for an interface; nullptr when it has none.
template <class Interface>
Interface* QueryAs(IInterface* object)
{
    static_assert(detail::kDeclaresOwnIID<Interface>, "an interface without an IID of its own cannot be asked for");
    void* result = nullptr;
    if (!object || object->QueryInterface(Interface::IID, &result) != kResultOk) return nullptr;
    return static_cast<Interface*>(result);
}

// Reads an out-string into a std::string: Read([&](IStringSink* s) { frame->GetName(s); }).
template <class Call>
std::string Read(Call&& call)
{
    TStringSink sink;
    call(&sink);
    return sink.text;
}

namespace sdk {

// Where a library reports failures: set once in its initialiser with UseService(service). Hidden,
// so that each library keeps its own (a visible inline static would be one object shared by every
// library and would keep libraries from being unloaded).
__attribute__((visibility("hidden"))) inline IModuleFailure*& FailureSink()
{
    static IModuleFailure* sink = nullptr;
    return sink;
}

inline void UseService(IModuleService* service)
{
    FailureSink() = QueryAs<IModuleFailure>(service);
}

inline void ReportFailure(const char* className, const char* message) noexcept
{
    if (IModuleFailure* sink = FailureSink()) sink->ReportFailure(className, message);
}

#if defined(__cpp_exceptions)
inline std::string ExceptionClassName([[maybe_unused]] const std::exception& e)
{
#if defined(__GXX_RTTI)
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return result;
#else
    return "std::exception";
#endif
}
#endif

} // namespace sdk

// Runs a module's handler and keeps every exception inside the module: a failure is reported to
// the shell (which logs it as it logs an exception from that call) and the fallback returned. The
// result has the fallback's type, or with nullptr as the fallback the call's (a pointer):
//     bool Check() override { return Guard(false, [&] { return DoCheck(); }); }
//     IFormClass* FormClass() override { return Guard(nullptr, [&] { return MakeFormClass(); }); }
template <class Fallback, class Call,
          class Result = std::conditional_t<std::is_null_pointer_v<Fallback>, std::invoke_result_t<Call&>, Fallback>>
Result Guard(Fallback fallback, Call&& call) noexcept
{
#if defined(__cpp_exceptions)
    try {
        return call();
    } catch (const std::exception& e) {
        try {
            sdk::ReportFailure(sdk::ExceptionClassName(e).c_str(), e.what());
        } catch (...) {
            sdk::ReportFailure("std::exception", e.what()); // naming it ran out of memory
        }
    } catch (...) {
        sdk::ReportFailure("unknown", "unknown exception");
    }
    return fallback;
#else
    (void)fallback;
    return call();
#endif
}

// The same for handlers without a result.
template <class Call>
void Guard(Call&& call) noexcept
{
    Guard(0, [&] {
        call();
        return 0;
    });
}

} // namespace tradeshell
