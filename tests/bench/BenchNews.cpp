// A news module for the benchmark's copy of the sample installation: two items whose captions keep
// the news ticker scrolling. Built against the SDK alone, as a module from outside would be.
#include <tradeshell/tradeshell.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace tradeshell;

class TBenchNewsModule final : public TModuleObject<IModule, IModuleNews> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("BenchNews", 9); }

    void FillNews(IStringList* news) override
    {
        news->Add("1");
        news->Add("2");
    }
    void GetNewsCaption(const char* item, IStringSink* out) override
    {
        // Once, so that the benchmark can tell the ticker really runs.
        if (!m_told) std::fputs("bench news: caption asked\n", stderr);
        m_told = true;
        const char* text = std::strcmp(item, "1") == 0 ? "示例行情快讯：今日市场平稳运行，成交活跃。"
                                                       : "示例公告：系统将于周末例行维护，请提前安排交易。";
        out->SetText(text, int32_t(std::strlen(text)));
    }
    void NewsClicked(const char*) override {}

private:
    bool m_told = false;
};

TBenchNewsModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    service->RegisterModule(g_module.AsInterface());
}
