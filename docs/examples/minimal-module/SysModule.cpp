// SysModule.so: the system module. Its Check decides whether the run may start; a real one shows a
// log-in window here and writes the trader's keys into the data store. This one lets every run
// start and every page open.
#include <tradeshell/tradeshell.h>

#include <type_traits>

namespace {

using namespace tradeshell;

IModuleService* g_service = nullptr;

class TSystemModule final : public TModuleObject<IModule, ISysModule> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("SysModule", 9); }

    bool Check() override
    {
        g_service->SetString("Trade.TraderID", "guest");
        return true;
    }
    // Shown in the error box when Check returns false; Check never does here.
    void GetMessage(IStringSink*) override {}
    bool CanActivate(const char* /*tradeTypeID*/) override { return true; }
};

TSystemModule g_system;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitSysModule(tradeshell::IModuleService* service, int32_t* /*reserved*/)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    service->RegisterModule(g_system.AsInterface());
}

static_assert(std::is_same_v<decltype(&InitSysModule), tradeshell::TInitModuleFunction>);
