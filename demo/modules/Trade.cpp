// The sample installation's one listed module, "Trade" in Modules.xml: an object with a name and
// nothing else yet, enough for the shell to count a trading mode.
#include <tradeshell/tradeshell.h>

namespace {

using namespace tradeshell;

class TDemoTradeModule final : public TModuleObject<IModule> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("Trade", 5); }
};

TDemoTradeModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    service->RegisterModule(g_module.AsInterface());
}
