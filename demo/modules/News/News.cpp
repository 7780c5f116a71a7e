// Modules/News/News.so: the news ticker of the demo installation. It registers for the news items
// the trade server pushes (0x1301), keeps the latest ones and hands them to the status bar's
// ticker; a click on the ticker opens the item's text.
#include "NewsBoard.h"
#include "NewsWindow.h"

#include "DemoPackets.h"

#include <tradeshell/tradeshell.h>

#include <type_traits>

namespace {

using namespace tradeshell;
using namespace demonews;

IModuleService* g_service = nullptr;
TNewsBoard g_board;

// Receives the pushed items. A separate object from the module: the link registers receivers by
// interface, and the module object is the ticker's.
class TNewsFeed final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        Guard([&] {
            std::optional<std::string> body = demo::PlainBody(packet);
            std::optional<TNews> news = body ? NewsFromBody(*body) : std::nullopt;
            if (!news) {
                g_service->LogError("资讯模块:收到一条格式错误的资讯,已忽略");
                return;
            }
            g_board.Add(std::move(*news));
        });
    }
};

class TNewsModule final : public TModuleObject<IModule, IModuleNews> {
public:
    void ModuleName(IStringSink* out) override { out->SetText("News", 4); }

    // Called when the ticker has shown every item: the list is refilled with the latest ones.
    void FillNews(IStringList* news) override
    {
        Guard([&] {
            news->Clear();
            for (const std::string& item : g_board.Items()) news->Add(item.c_str());
        });
    }
    void GetNewsCaption(const char* item, IStringSink* out) override
    {
        Guard([&] {
            const std::string caption = g_board.Caption(item ? item : "");
            if (!caption.empty()) out->SetText(caption.c_str(), int32_t(caption.size()));
        });
    }
    void NewsClicked(const char* item) override
    {
        Guard([&] {
            if (const TNews* news = g_board.Find(item ? item : "")) ShowNewsWindow(*news);
        });
    }
};

TNewsFeed g_feed;
TNewsModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t* /*reserved*/)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    tradeshell::Guard([&] {
        service->RegisterModule(g_module.AsInterface());
        if (tradeshell::ITCP_Service* link = service->GetLink("Trade"))
            link->RegisterProtocol(g_feed.AsInterface(), tradeshell::demo::kNewsItem);
    });
}

static_assert(std::is_same_v<decltype(&InitModule), tradeshell::TInitModuleFunction>);
