// The sample installation's one listed module, "Trade" in Modules.xml: the trading page. For now
// the page only says what the sample installation is; it is the smallest module that gives the
// main window a page and a title-bar button, and the shell a trading mode.
#include <tradeshell/tradeshell.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace {

using namespace tradeshell;

void SetText(IStringSink* out, const char* text) { out->SetText(text, int32_t(std::strlen(text))); }

// Makes the page's widget; the shell owns the widget, the form class stays here.
class TTradePage final : public TModuleObject<IFormClass> {
public:
    QWidget* CreateForm() override
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("frm_DemoTrade"));
        auto* layout = new QVBoxLayout(page);
        auto* text = new QLabel(QStringLiteral("示例交易页面\n\n这是示例安装的交易模块。"), page);
        text->setObjectName(QStringLiteral("lb_DemoTrade"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        return page;
    }
};

class TDemoTradeModule final : public TModuleObject<IModule, IModuleFrame> {
public:
    void ModuleName(IStringSink* out) override { SetText(out, "Trade"); }

    IFormClass* FormClass() override { return &m_page; }
    void Activate() override {}
    void Deactivate() override {}
    void Resize() override {}
    void GetStatusText(IStringSink*) override {}
    void GetNewsText(IStringSink*) override {}
    void GetName(IStringSink* out) override { SetText(out, "交易"); }
    bool Enabled() override { return true; }
    bool ButtonVisible() override { return true; }
    void GetTradeTypeID(IStringSink* out) override { SetText(out, "Trade"); }

private:
    TTradePage m_page;
};

TDemoTradeModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    service->RegisterModule(g_module.AsInterface());
}
