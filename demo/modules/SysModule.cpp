// The sample installation's system module: every run may start and every page may open. In place
// of a log-in it writes the keys a log-in leaves behind: the trader, today's trade date and the
// digest of the trader's password, against which the lock screen checks what is typed to unlock.
#include <tradeshell/tradeshell.h>

#include <ctime>

namespace {

using namespace tradeshell;

IModuleService* g_service = nullptr;

// For the sample installation only: the uppercase MD5 digest of the sample password "123456". A
// real system module stores the digest of the password the trader logged in with.
constexpr char kSamplePasswordDigest[] = "E10ADC3949BA59ABBE56E057F20F883E";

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
        g_service->SetString("Trade.Password", kSamplePasswordDigest);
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
