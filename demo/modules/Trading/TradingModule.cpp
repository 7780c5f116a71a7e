// Modules/Trading/Trading.so, the module "Trading": order entry, positions and orders on the demo
// trade server.
//
// Requests (order entry 0x1101, positions 0x1102, orders list 0x1103) go out with SendAndWait on
// the module's one worker thread, so the GUI never waits for the server and only one answer is
// awaited at a time; the results come back to the GUI thread as queued calls. Positions and orders
// are split answers: the link joins their parts, cut to whole records by the record sizes this
// module's framing provider gives. Order and fill notices (0x1201, 0x1202) are pushed; each shows a
// pop-up notice whose text comes from Message.ini ("#Msg<id>") and a line in the status bar.
//
// The ticket follows the current security of the notice 0xE515 ("WareID=..."), which the quotes
// page sends when a row is picked; at the first activation it starts from "Quotes.Contract".
#include "LinkWorker.h"
#include "OrderTicket.h"
#include "TradingPage.h"

#include "common/ModuleSupport.h"
#include "common/Prices.h"

#include <tradeshell/tradeshell.h>

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using namespace tradeshell;
using namespace tradeshell::demo;

IModuleService* g_service = nullptr;

std::string SideText(char side) { return side == kBuy ? "买" : "卖"; }

// The trade link's framing; the parts of positions and the orders list hold whole records.
class TTradeFraming final : public TModuleObject<ITCP_PacketSize> {
public:
    int32_t HeaderSize() override { return kPacketHeaderSize; }
    int32_t RecordSize(uint16_t id) override
    {
        return id == kPositions ? int32_t(kPositionRecordSize) : id == kOrders ? int32_t(kOrderRecordSize) : -1;
    }
};

// One request and its answer: the answer's plain body, or the link's reason for the failure.
struct TAnswer {
    bool Ok = false;
    std::string Body;
    std::string Error;
};

class TTradingModule final : public TModuleObject<IModule, IModuleFrame, ICustomMenuButtons, IModuleLockNotify,
                                                  ITCP_RecvNotify, IMessageReceiver> {
public:
    void Start()
    {
        // Results of the worker come back through queued calls on this object of the GUI thread;
        // like the module, it lives until the process ends.
        m_gui = new QObject;
        m_link = g_service->GetLink("Trade");
        if (!m_link) {
            g_service->LogError("交易模块: Network.xml 中没有 Kind=\"Trade\" 的交易服务器");
            return;
        }
        m_link->AddModule(m_framing.AsInterface());
        const uint16_t ids[] = {kOrderNotice, kFillNotice};
        m_link->RegisterProtocols(AsInterface(), ids, int32_t(std::size(ids)));
        // Never deleted: at the end of the process a request may still be waiting on the link.
        m_worker = new TLinkWorker([link = m_link] { link->CancelWait(); });
        if (auto* mailbox = QueryAs<IMailboxService>(g_service); mailbox && g_service->GetMessageService()) {
            const intptr_t handle = mailbox->RegisterReceiver(this);
            g_service->GetMessageService()->AddListener(handle, kNoticeWareChange);
        }
    }

    // IModule
    void ModuleName(IStringSink* out) override { SetText(out, "Trading"); }

    // IModuleFrame
    IFormClass* FormClass() override { return &m_form; }
    void Activate() override { Guard([&] { Refresh(); }); }
    void Deactivate() override {}
    void Resize() override {}
    void GetStatusText(IStringSink* out) override
    {
        Guard([&] {
            if (!m_locked && m_hasLists)
                SetText(out, "持仓 " + std::to_string(m_positionCount) + " 个, 委托 " + std::to_string(m_orderCount) + " 笔");
        });
    }
    void GetNewsText(IStringSink*) override {}
    void GetName(IStringSink* out) override { SetText(out, "交易"); }
    bool Enabled() override { return true; }
    bool ButtonVisible() override { return true; }
    void GetTradeTypeID(IStringSink* out) override { SetText(out, "Trading"); }

    // ICustomMenuButtons: two more title-bar buttons that open this page on its lists.
    int32_t ItemCount() override { return int32_t(std::size(kItems)); }
    const TCustomButtonItem* GetItem(int32_t index) override
    {
        return index >= 0 && index < ItemCount() ? &kItems[index] : nullptr;
    }
    void ItemClicked(const char* itemName) override
    {
        Guard([&] {
            const std::string name = itemName ? itemName : "";
            if (name == kItems[0].Name) ShowTab(TTradingPage::kPositionsTab);
            else if (name == kItems[1].Name) ShowTab(TTradingPage::kOrdersTab);
        });
    }

    // IModuleLockNotify: nothing of the account shows behind the lock screen.
    void ScreenLocked(bool locked) override
    {
        Guard([&] {
            m_locked = locked;
            if (m_page) m_page->SetLocked(locked);
        });
    }

    // ITCP_RecvNotify: the pushed notices, GUI thread.
    void Receive(ISocketPacket* packet) override
    {
        Guard([&] {
            std::optional<std::string> body = PlainBody(packet);
            if (!body) return;
            if (packet->GetProtocolID() == kOrderNotice) {
                if (std::optional<TOrderRecord> order = UnpackOrderRecord(*body)) OrderNotice(*order);
            } else if (packet->GetProtocolID() == kFillNotice) {
                if (std::optional<TFill> fill = UnpackFill(*body)) FillNotice(*fill);
            }
        });
    }

    // IMessageReceiver: the current security.
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t) override
    {
        return Guard(intptr_t(0), [&]() -> intptr_t {
            if (message != kNoticeWareChange || !wParam) return 0;
            if (std::optional<TWareChange> security = ParseWareChange(reinterpret_cast<const char*>(wParam))) {
                m_security = *security;
                if (m_page) m_page->SetSecurity(m_security);
            }
            return 0;
        });
    }

    QWidget* CreatePage()
    {
        auto* page = new TTradingPage([this](const TTicketInput& input) { Guard([&] { SendOrder(input); }); },
                                      [this] { Guard([&] { Refresh(); }); });
        m_page = page;
        if (m_security.Contract.empty())
            m_security.Contract = Read([](IStringSink* s) { g_service->GetString("Quotes.Contract", s); });
        page->SetSecurity(m_security);
        page->SetLocked(m_locked);
        return page;
    }

private:
    static constexpr TCustomButtonItem kItems[] = {
        {"Trading.Positions", "持仓", 20, "交易"},
        {"Trading.Orders", "委托", 21, "交易"},
    };

    void ShowTab(TTradingPage::TTab tab)
    {
        if (m_page) m_page->ShowTab(tab);
        Refresh();
    }

    void SendOrder(const TTicketInput& input)
    {
        TTicketCheck check = CheckTicket(input, ++m_clientOrderID);
        if (!check.Entry) {
            m_page->ShowResult(QString::fromStdString(check.Error), true);
            g_service->ShowStatusText(check.Error.c_str(), 1);
            return;
        }
        if (!m_worker) {
            m_page->ShowResult(QStringLiteral("没有交易服务器"), true);
            return;
        }
        m_page->SetSending(true);
        const TOrderEntry entry = *check.Entry;
        m_worker->Post([this, entry] {
            TAnswer answer = Request(kOrderEntry, Pack(entry));
            std::string text;
            if (!answer.Ok) text = "委托失败: " + answer.Error;
            else if (std::optional<TOrderAccepted> accepted = UnpackOrderAccepted(answer.Body))
                text = "委托已受理, 委托号 " + std::to_string(accepted->OrderID) + ": " + entry.Contract + " " +
                       SideText(entry.Side) + " " + std::to_string(entry.Quantity) + " 手 @ " + FormatPrice(entry.Price);
            else text = "委托应答格式错误";
            const bool ok = answer.Ok;
            OnGui([this, text, ok] {
                if (m_page) {
                    m_page->SetSending(false);
                    m_page->ShowResult(QString::fromStdString(text), !ok);
                }
                g_service->ShowStatusText(text.c_str(), ok ? 0 : 1);
            });
            if (ok) FetchLists();
        });
    }

    // Asks for positions and orders again, unless such a request is already waiting in the queue.
    void Refresh()
    {
        if (!m_worker || m_refreshQueued.exchange(true)) return;
        m_worker->Post([this] { FetchLists(); });
    }

    // On the worker thread.
    void FetchLists()
    {
        m_refreshQueued = false;
        TAnswer positions = Request(kPositions, {});
        TAnswer orders = Request(kOrders, {});
        std::optional<std::vector<TPosition>> positionList = positions.Ok ? UnpackPositions(positions.Body) : std::nullopt;
        std::optional<std::vector<TOrderRecord>> orderList = orders.Ok ? UnpackOrders(orders.Body) : std::nullopt;
        OnGui([this, positionList, orderList, positions, orders] {
            if (positionList) {
                m_positionCount = positionList->size();
                if (m_page) m_page->ShowPositions(*positionList);
            }
            if (orderList) {
                m_orderCount = orderList->size();
                if (m_page) m_page->ShowOrders(*orderList);
            }
            m_hasLists = positionList && orderList;
            if (!positions.Ok || !orders.Ok)
                g_service->ShowStatusText(("查询持仓和委托失败: " + (positions.Ok ? orders.Error : positions.Error)).c_str(), 1);
            else if (!m_hasLists)
                g_service->LogError("交易模块: 持仓或委托应答格式错误");
        });
    }

    // On the worker thread: one request and its answer.
    TAnswer Request(uint16_t id, const std::string& body)
    {
        TAnswer result;
        ISocketPacket* request = m_link->GetPacket(0);
        ISocketPacket* answer = m_link->GetPacket(0);
        request->SetProtocolID(id);
        request->Write(body.data(), int32_t(body.size()));
        result.Ok = m_link->SendAndWait(request, answer);
        if (result.Ok) {
            std::optional<std::string> plain = PlainBody(answer);
            result.Ok = plain.has_value();
            if (plain) result.Body = std::move(*plain);
            else result.Error = "应答无法解压";
        } else {
            result.Error = Read([&](IStringSink* s) { m_link->GetLastErrorText(s); });
        }
        answer->Release();
        request->Release();
        return result;
    }

    void OrderNotice(const TOrderRecord& order)
    {
        const char* id = order.State == kOrderFilled ? "#MsgOrderFilled"
                         : order.State == kOrderPartlyFilled ? "#MsgOrderPartlyFilled"
                                                             : "#MsgOrderAccepted";
        g_service->ShowPopup(id, "", nullptr, false);
        const std::string text = "委托 " + std::to_string(order.OrderID) + ": " + order.Contract + " " +
                                 SideText(order.Side) + " " + std::to_string(order.Quantity) + " 手 @ " +
                                 FormatPrice(order.Price) + ", 已成交 " + std::to_string(order.Filled) + " 手";
        g_service->ShowStatusText(text.c_str(), 0);
        Refresh();
    }

    void FillNotice(const TFill& fill)
    {
        g_service->ShowPopup("#MsgFill", "", nullptr, false);
        const std::string text = "成交: " + fill.Contract + " " + SideText(fill.Side) + " " +
                                 std::to_string(fill.Quantity) + " 手 @ " + FormatPrice(fill.Price) + " (委托 " +
                                 std::to_string(fill.OrderID) + ")";
        g_service->ShowStatusText(text.c_str(), 0);
    }

    template <class Call>
    void OnGui(Call call)
    {
        QMetaObject::invokeMethod(m_gui, [call = std::move(call)] { Guard([&] { call(); }); }, Qt::QueuedConnection);
    }

    TPageForm<TTradingModule> m_form{*this};
    TTradeFraming m_framing;
    ITCP_Service* m_link = nullptr;
    TLinkWorker* m_worker = nullptr;
    QObject* m_gui = nullptr;
    QPointer<TTradingPage> m_page; // owned by the shell once created
    TWareChange m_security;
    std::atomic<bool> m_refreshQueued{false};
    uint32_t m_clientOrderID = 0;
    size_t m_positionCount = 0, m_orderCount = 0;
    bool m_hasLists = false;
    bool m_locked = false;
};

TTradingModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t*)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    if (service->RegisterModule(g_module.AsInterface())) g_module.Start();
}

static_assert(std::is_same_v<decltype(&InitModule), tradeshell::TInitModuleFunction>);
