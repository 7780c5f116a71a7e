// Modules/Hello/Hello.so: a listed module without a page. Its one object answers IModule and
// IModuleCommand, so other modules can run
//     service->ExecuteModuleCommand("Hello", "Greet", 0);
// which shows a greeting for the logged-in trader in the status line.
#include <tradeshell/tradeshell.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace {

using namespace tradeshell;

IModuleService* g_service = nullptr;

class THelloModule final : public TModuleObject<IModule, IModuleCommand> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("Hello", 5); }

    bool Execute(const char* command, int32_t) override
    {
        // Guard keeps a std::bad_alloc (or any exception of our own) from crossing into the shell.
        return Guard(false, [&] {
            if (!command || std::string_view(command) != "Greet") return false;
            std::string trader = Read([](IStringSink* s) { g_service->GetString("Trade.TraderID", s); });
            std::string text = "你好, <BLUE>" + trader + "</C>!";
            g_service->ShowStatusText(text.c_str(), 0);
            return true;
        });
    }
};

THelloModule g_hello; // owned by the library; lives as long as it is loaded

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t* /*reserved*/)
{
    tradeshell::sdk::UseService(service); // failures reported by Guard go to the shell's log
    g_service = service;
    service->RegisterModule(g_hello.AsInterface());
}

// The shell calls the exports through these types; a wrong signature would still link.
static_assert(std::is_same_v<decltype(&InitModule), tradeshell::TInitModuleFunction>);
static_assert(std::is_same_v<decltype(&InterfaceVersion), tradeshell::TInterfaceVersionFunction>);
