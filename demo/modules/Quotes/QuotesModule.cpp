// Modules/Quotes/Quotes.so, the module "Quotes": the demo market's quote table.
//
// The market link delivers the snapshot (0x2001, asked for at every connect) and the updates
// (0x2002) on the GUI thread. Receiving only unpacks an update and queues it in the quote book;
// the page's timer applies what was queued every 100 ms and redraws the rows that changed, so a
// fast market costs one small call per packet and ten redraws a second.
//
// Picking a row publishes the current security: the data-store key "Quotes.Contract" and the
// notice 0xE515 with "WareID=<contract>", followed by the bid and ask as the shell's own price
// notice carries them.
#include "QuoteBook.h"
#include "QuotesPage.h"

#include "common/ModuleSupport.h"
#include "common/Prices.h"

#include <tradeshell/tradeshell.h>

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using namespace tradeshell;
using namespace tradeshell::demo;

IModuleService* g_service = nullptr;

// A skin colour (0x00BBGGRR) as a QColor.
QColor SkinColor(const char* id, uint32_t fallback)
{
    ISkinService* skins = g_service ? g_service->GetSkinService() : nullptr;
    const uint32_t value = skins ? skins->GetColor(id, fallback) : fallback;
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

bool Succeeded(ISocketPacket* packet) { return std::memcmp(packet->HeaderPtr() + kHdrReturnCode, "00000", 5) == 0; }

// The market link's framing, and its "login": the market needs none, so the packet sent after
// every connect is the snapshot request, which also starts the updates.
class TMarketProviders final : public TModuleObject<ITCP_PacketSize, ITCP_LoginPacket> {
public:
    int32_t HeaderSize() override { return kPacketHeaderSize; }
    int32_t RecordSize(uint16_t) override { return -1; } // the market sends no split answers
    bool BuildLoginPacket(ISocketPacket* packet) override
    {
        packet->SetSize(0);
        packet->SetProtocolID(kQuoteSnapshot);
        return true;
    }
};

class TQuotesModule final
    : public TModuleObject<IModule, IModuleFrame, IModuleMenuButtons, ITCP_RecvNotify> {
public:
    void Start()
    {
        m_link = g_service->GetLink("Market");
        if (!m_link) {
            g_service->LogError("行情模块: Network.xml 中没有 Kind=\"Market\" 的行情服务器");
            return;
        }
        const uint16_t ids[] = {kQuoteSnapshot, kQuoteUpdate};
        m_link->AddModule(m_providers.AsInterface());
        m_link->RegisterProtocols(AsInterface(), ids, int32_t(std::size(ids)));
        m_link->Connect(false);
    }

    // IModule
    void ModuleName(IStringSink* out) override { SetText(out, "Quotes"); }

    // IModuleFrame
    IFormClass* FormClass() override { return &m_form; }
    void Activate() override
    {
        Guard([&] {
            if (!m_book.HasSnapshot()) RequestSnapshot();
        });
    }
    void Deactivate() override {}
    void Resize() override {}
    void GetStatusText(IStringSink* out) override
    {
        Guard([&] {
            SetText(out, m_book.HasSnapshot() ? "行情第 " + std::to_string(m_book.AppliedStep()) + " 步" : "等待行情");
        });
    }
    // The ticker's page text: the three contracts that moved most against their previous close.
    void GetNewsText(IStringSink* out) override { Guard([&] { SetText(out, BiggestMoves(3)); }); }
    void GetName(IStringSink* out) override { SetText(out, "行情"); }
    bool Enabled() override { return true; }
    bool ButtonVisible() override { return true; }
    void GetTradeTypeID(IStringSink* out) override { SetText(out, "Quotes"); }

    // IModuleMenuButtons: one button; a click on it asks again when the table is still empty.
    int32_t ButtonCount() override { return 1; }
    void ButtonCaption(int32_t, IStringSink* out) override { SetText(out, "行情报价"); }
    void ButtonKey(int32_t, IStringSink* out) override { SetText(out, "Quotes"); }
    void ButtonClicked(const char*) override { Activate(); }

    // ITCP_RecvNotify, GUI thread.
    void Receive(ISocketPacket* packet) override
    {
        Guard([&] {
            if (packet->GetProtocolID() == kQuoteSnapshot) ReceiveSnapshot(packet);
            else if (packet->GetProtocolID() == kQuoteUpdate) ReceiveUpdate(packet);
        });
    }

    QWidget* CreatePage()
    {
        TTrendColors colors{SkinColor("UI_COLOR_RED", 0x5561FD), SkinColor("UI_COLOR_GREEN", 0x119E37), QColor()};
        auto* page = new TQuotesPage(
            colors, [this] { Guard([&] { Refresh(); }); },
            [this](const std::string& contract) { Guard([&] { Select(contract); }); });
        m_page = page;
        page->ShowAll(m_book);
        page->ShowState(QStringLiteral("等待行情快照"));
        return page;
    }

private:
    void ReceiveSnapshot(ISocketPacket* packet)
    {
        if (!Succeeded(packet)) {
            g_service->ShowStatusText("行情快照请求失败", 1);
            return;
        }
        std::optional<std::string> body = PlainBody(packet);
        std::optional<TQuoteSnapshot> snapshot = body ? UnpackQuoteSnapshot(*body) : std::nullopt;
        if (!snapshot) {
            g_service->LogError("行情模块: 行情快照格式错误,已忽略");
            return;
        }
        // At every connect, and after a missed step: the log shows when quotes came (the demo's run
        // script waits for this line).
        g_service->LogInfo(("行情模块: 收到行情快照, " + std::to_string(snapshot->Quotes.size()) + " 个合约").c_str());
        // The market has no login that would switch this on, so a lost connection would stay lost.
        // Switched on once the market has answered: before its first connection the link would
        // wait a whole reconnection interval.
        if (!m_link->GetAutoReconnect()) m_link->SetAutoReconnect(true);
        m_book.Reset(*snapshot);
        if (m_page) m_page->ShowAll(m_book);
        Publish();
    }

    void ReceiveUpdate(ISocketPacket* packet)
    {
        std::optional<std::string> body = PlainBody(packet);
        std::optional<TQuoteUpdate> update = body ? UnpackQuoteUpdate(*body) : std::nullopt;
        if (!update) {
            g_service->LogError("行情模块: 行情更新格式错误,已忽略");
            return;
        }
        if (!m_book.Queue(*update)) RequestSnapshot(); // a step was missed
        if (m_page) m_page->ScheduleRefresh();
    }

    // At most one request a second: a snapshot takes a moment, and updates keep coming meanwhile.
    void RequestSnapshot()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_link || !m_link->Connected() || now - m_lastRequest < std::chrono::seconds(1)) return;
        m_lastRequest = now;
        ISocketPacket* request = m_link->GetPacket(0);
        request->SetProtocolID(kQuoteSnapshot);
        m_link->Send(request);
        request->Release();
    }

    void Refresh()
    {
        if (!m_book.QueuedRows() && m_book.AppliedStep() == m_book.QueuedStep()) return;
        const std::vector<size_t> changed = m_book.ApplyQueued();
        if (m_page) m_page->ShowRows(m_book, changed);
        Publish();
    }

    // What other modules may read: the step shown and how many quotes have been taken in.
    void Publish()
    {
        TDataInfoValue step = TDataInfoValue::FromInt(int32_t(m_book.AppliedStep()));
        g_service->SetData("Quotes.Step", &step.Get());
        TDataInfoValue quotes = TDataInfoValue::FromInt(int32_t(m_book.AppliedQuotes() & 0x7FFF'FFFF));
        g_service->SetData("Quotes.Received", &quotes.Get());
        if (m_page)
            m_page->ShowState(QStringLiteral("%1 个合约, 第 %2 步").arg(m_book.Rows().size()).arg(m_book.AppliedStep()));
    }

    void Select(const std::string& contract)
    {
        std::optional<size_t> row = m_book.Find(contract);
        if (!row) return;
        const TQuote& quote = m_book.Rows()[*row].Quote;
        g_service->SetString("Quotes.Contract", contract.c_str());
        const std::string notice = "WareID=" + contract + "\x01" "BuyPrice=" + FormatPrice(quote.Bid) +
                                   "\x01" "SalePrice=" + FormatPrice(quote.Ask);
        if (IMessageService* messages = g_service->GetMessageService())
            messages->SendNotify(kNoticeWareChange, reinterpret_cast<intptr_t>(notice.c_str()), 0);
    }

    std::string BiggestMoves(size_t count) const
    {
        std::vector<const TQuoteRow*> rows;
        for (const TQuoteRow& row : m_book.Rows())
            if (row.PreClose > 0) rows.push_back(&row);
        const auto move = [](const TQuoteRow* row) { return std::abs(double(row->Quote.Change) / row->PreClose); };
        std::sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return move(a) > move(b); });
        std::string text;
        for (size_t i = 0; i < rows.size() && i < count; ++i) {
            if (!text.empty()) text += "    ";
            text += FromGbk(rows[i]->Name).toStdString() + " " + FormatPrice(rows[i]->Quote.Last) + " " +
                    FormatPrice(rows[i]->Quote.Change, true);
        }
        return text;
    }

    TQuoteBook m_book;
    TMarketProviders m_providers;
    TPageForm<TQuotesModule> m_form{*this};
    QPointer<TQuotesPage> m_page; // owned by the shell once created
    ITCP_Service* m_link = nullptr;
    std::chrono::steady_clock::time_point m_lastRequest{};
};

TQuotesModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    if (service->RegisterModule(g_module.AsInterface())) g_module.Start();
}

static_assert(std::is_same_v<decltype(&InitModule), tradeshell::TInitModuleFunction>);
