// The sample installation's system module: every run may start and every page may open. In place
// of a log-in it writes the keys a log-in leaves behind: the trader and today's trade date.
#include <tradeshell/tradeshell.h>

#include <ctime>

namespace {

using namespace tradeshell;

IModuleService* g_service = nullptr;

// Today's local date as yyyymmdd, the form the status bar expects of "Trade.TDate".
void TodayAsDigits(char (&text)[9])
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y%m%d", &local) != 8) text[0] = '\0';
}

class TDemoSysModule final : public TModuleObject<IModule, ISysModule> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("SysModule", 9); }

    bool Check() override
    {
        char today[9];
        TodayAsDigits(today);
        g_service->SetString("Trade.TraderID", "demo");
        g_service->SetString("Trade.TDate", today);
        return true;
    }
    void GetMessage(IStringSink*) override {} // Check never fails
    bool CanActivate(const char*) override { return true; }
};

TDemoSysModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitSysModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    service->RegisterModule(g_module.AsInterface());
}
