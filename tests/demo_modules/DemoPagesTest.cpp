// The quotes and trading modules as the shell runs them: the real libraries of build/demo/ loaded by
// the module service, their links to tradeshell-sim --demo, their pages on the offscreen platform.
#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "sim/SimHarness.h"
#include "skins/SkinService.h"
#include "support/RecordingBoxes.h"
#include "support/TempDir.h"

#include <DemoProtocol.h>
#include <tradeshell/helpers.h>
#include <tradeshell/module.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tradeshell::test {
namespace {

// The main window's side of the module service: the status line's texts.
class TStatusLine final : public IMailReceiver {
public:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        if (message == kMainStatusText && wParam) texts.push_back({*reinterpret_cast<const char* const*>(wParam), lParam});
        return 0;
    }
    std::vector<std::pair<std::string, intptr_t>> texts; // text, 1 for an error
};

// Sees on which thread each request leaves: FilterOutgoing runs on the sending thread.
class TSendThreads final : public TModuleObject<ITCP_PacketFilter> {
public:
    bool FilterOutgoing(ISocketPacket* packet) override
    {
        std::lock_guard guard(m_mutex);
        m_sent.emplace_back(packet->GetProtocolID(), std::this_thread::get_id());
        return true;
    }
    bool FilterIncoming(ISocketPacket*) override { return true; }
    std::vector<std::thread::id> ThreadsOf(uint16_t id)
    {
        std::lock_guard guard(m_mutex);
        std::vector<std::thread::id> threads;
        for (const auto& [sentId, thread] : m_sent)
            if (sentId == id) threads.push_back(thread);
        return threads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<uint16_t, std::thread::id>> m_sent;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One program folder, one simulator and one module service for the whole suite: a module library
// is loaded once per process, like in the shell.
struct TDemoRun {
    TSimProcess sim{{"--demo", "--trade", "0", "--market", "0", "--seed", "7", "--tick-ms", "20", "--news-ms", "600000"}};
    TTempDir dir;
    TQtMailbox mailbox;
    TRecordingBoxes boxes;
    TStatusLine statusLine;
    TSendThreads sendThreads;
    std::unique_ptr<TMessageService> messages;
    std::unique_ptr<TModuleService> modules;
    std::unique_ptr<TSkinService> skins;
    TPacketPool pool;
    std::unique_ptr<TNetworkService> network;
    QWidget* quotesPage = nullptr;
    QWidget* tradingPage = nullptr;

    TDemoRun()
    {
        SetMailbox(&mailbox);
        SetMessageBoxes(&boxes);
        const auto entry = [](const char* kind, uint16_t port) {
            return std::string("<S Kind=\"") + kind + "\" Name=\"" + kind + "\" ShortName=\"" + kind +
                   "\" ReadTimeOut=\"10000\"><Host IP=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\"/></S>";
        };
        dir.WriteGbk("Network.xml", "<Network>" + entry("Trade", sim.Port(0)) + entry("Market", sim.Port(1)) + "</Network>");
        messages = std::make_unique<TMessageService>(&mailbox);
        modules = std::make_unique<TModuleService>(dir.Dir(), std::vector<std::string>{});
        skins = std::make_unique<TSkinService>(dir.PathOf("Skins/"), dir.PathOf("Users/"));
        modules->SetSkinService(skins.get());
        modules->SetMessageService(messages.get());
        modules->SetMainWindow(mailbox.Register(&statusLine));
        network = std::make_unique<TNetworkService>(&pool);
        network->SetConfig(&modules->ConfigHolder());
        network->Load(dir.PathOf("Network.xml"), modules->ConfigHolder(), modules->DataStore());
        modules->SetNetworkService(network.get());
    }
    ~TDemoRun()
    {
        delete quotesPage; // their timers call into the modules
        delete tradingPage;
        QApplication::processEvents();
        network->CloseAll();
        QApplication::processEvents();
        modules->SetNetworkService(nullptr);
        network.reset();
        modules.reset();
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    template <class Interface>
    Interface* Module(const char* name)
    {
        return QueryAs<Interface>(modules->FindModule(name));
    }
};

class DemoPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        run = new TDemoRun;
        ASSERT_TRUE(run->sim.Started());
        ASSERT_TRUE(run->modules->LoadModule(TRADESHELL_DEMO_DIR "Modules/Quotes/Quotes.so", "Dll", false));
        ASSERT_TRUE(run->modules->LoadModule(TRADESHELL_DEMO_DIR "Modules/Trading/Trading.so", "Dll", false));
        // What the login module does: log T001 in on the trade link.
        TTCPService* trade = run->network->GetLink("Trade");
        ASSERT_TRUE(trade && trade->Connect(true)) << (trade ? trade->LastErrorText() : "no link");
        trade->AddModule(run->sendThreads.AsInterface());
        ISocketPacket* login = trade->GetPacket(0);
        login->SetProtocolID(demo::kLogin);
        const std::string body = demo::Pack(demo::TLoginRequest{"T001", "21218CCA77804D2BA1922C33E0151105"});
        login->Write(body.data(), int32_t(body.size()));
        const bool loggedIn = trade->SendAndWait(login, nullptr);
        login->Release();
        ASSERT_TRUE(loggedIn) << trade->LastErrorText();

        run->quotesPage = run->Module<IModuleFrame>("Quotes")->FormClass()->CreateForm();
        run->tradingPage = run->Module<IModuleFrame>("Trading")->FormClass()->CreateForm();
        run->quotesPage->show();
        run->tradingPage->show();
    }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    void SetUp() override
    {
        if (!run || !run->quotesPage) GTEST_SKIP() << "the demo run did not start";
    }

    static TDemoRun* run;
};

TDemoRun* DemoPages::run = nullptr;

template <class Widget>
Widget* Find(QWidget* page, const char* name)
{
    Widget* widget = page->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST_F(DemoPages, QuoteTableFillsFromTheSnapshotAndColoursMovesInTheSkinsColours)
{
    auto* table = Find<QTableWidget>(run->quotesPage, "tb_Quotes");
    ASSERT_TRUE(WaitFor([&] { return table->rowCount() == 20; }));
    EXPECT_EQ(table->item(0, 0)->text(), "cu2603");
    EXPECT_EQ(table->item(0, 1)->text(), "沪铜2603");

    // The market moves every 20 ms; within a few seconds some contracts stand above their previous
    // close and some below. Without a skin the colours are the defaults of UI_COLOR_RED and _GREEN.
    const QColor red(253, 97, 85), green(55, 158, 17);
    bool sawRising = false, sawFalling = false;
    ASSERT_TRUE(WaitFor([&] {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString change = table->item(row, 3)->text();
            const QVariant colour = table->item(row, 2)->data(Qt::ForegroundRole);
            if (change.startsWith('+')) sawRising = sawRising || colour.value<QBrush>().color() == red;
            else if (change.startsWith('-')) sawFalling = sawFalling || colour.value<QBrush>().color() == green;
            else EXPECT_FALSE(colour.isValid()) << "an unchanged price keeps the table's colour";
        }
        return sawRising && sawFalling;
    }));

    // Updates are applied: the step shown keeps growing, and the page publishes it.
    const int32_t step = int32_t(std::stol(run->modules->DataStore().GetString("Quotes.Step")));
    ASSERT_TRUE(WaitFor([&] { return std::stol(run->modules->DataStore().GetString("Quotes.Step")) > step + 10; }));
}

TEST_F(DemoPages, PickingAQuoteSetsTheTicketsContractAndPrice)
{
    auto* table = Find<QTableWidget>(run->quotesPage, "tb_Quotes");
    ASSERT_TRUE(WaitFor([&] { return table->rowCount() == 20; }));
    table->setCurrentCell(4, 0);
    const QString contract = table->item(4, 0)->text();
    const QString bid = table->item(4, 4)->text(), ask = table->item(4, 5)->text();

    EXPECT_EQ(run->modules->DataStore().GetString("Quotes.Contract"), contract.toStdString());
    EXPECT_EQ(Find<QLineEdit>(run->tradingPage, "le_Contract")->text(), contract);
    // A buyer starts at the ask, a seller at the bid.
    EXPECT_EQ(Find<QLineEdit>(run->tradingPage, "le_Price")->text(), ask);
    Find<QAbstractButton>(run->tradingPage, "rb_Sell")->click();
    EXPECT_EQ(Find<QLineEdit>(run->tradingPage, "le_Price")->text(), bid);
    Find<QAbstractButton>(run->tradingPage, "rb_Buy")->click();
}

TEST_F(DemoPages, PositionsArriveInTwoPartsAndShowAsOneList)
{
    run->Module<IModuleFrame>("Trading")->Activate();
    auto* positions = Find<QTableWidget>(run->tradingPage, "tb_Positions");
    ASSERT_TRUE(WaitFor([&] { return positions->rowCount() == 6; })) << positions->rowCount();
    QStringList contracts;
    for (int row = 0; row < 6; ++row) contracts << positions->item(row, 0)->text();
    contracts.sort();
    EXPECT_EQ(contracts, QStringList({"SR605", "au2606", "cu2603", "i2605", "m2605", "rb2605"}));
}

TEST_F(DemoPages, OrdersGoOutOffTheGuiThreadWithAnswerOrRefusalInTheStatusLine)
{
    auto* contract = Find<QLineEdit>(run->tradingPage, "le_Contract");
    auto* price = Find<QLineEdit>(run->tradingPage, "le_Price");
    auto* quantity = Find<QLineEdit>(run->tradingPage, "le_Quantity");
    auto* send = Find<QPushButton>(run->tradingPage, "bt_Send");
    auto* result = Find<QLabel>(run->tradingPage, "lb_Result");
    const auto statusHas = [&](const std::string& part, intptr_t kind) {
        for (const auto& [text, error] : run->statusLine.texts)
            if (error == kind && text.find(part) != std::string::npos) return true;
        return false;
    };

    // Refused by the ticket itself: nothing goes out.
    contract->setText("cu2603");
    price->setText("72450");
    quantity->setText("0");
    send->click();
    EXPECT_EQ(result->text(), "委托数量无效(1 至 1000 手)");
    EXPECT_TRUE(statusHas("委托数量无效", 1));

    // Refused by the server: its text in the status line. The button is off while the order waits.
    price->setText("1");
    quantity->setText("1");
    send->click();
    EXPECT_FALSE(send->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return send->isEnabled(); }));
    EXPECT_TRUE(result->text().contains("委托价格超出涨跌停板")) << result->text().toStdString();
    EXPECT_TRUE(statusHas("委托价格超出涨跌停板", 1));

    // Accepted at a price that fills at once (cu2603 stays within 72450 +- a tenth): the answer, then
    // the fill and order notices as pop-ups with their Message.ini ids, and the order in the list.
    price->setText("79000");
    send->click();
    ASSERT_TRUE(WaitFor([&] { return send->isEnabled(); }));
    EXPECT_TRUE(result->text().startsWith("委托已受理")) << result->text().toStdString();
    EXPECT_TRUE(statusHas("委托已受理", 0));
    const auto popped = [&](const std::string& id) {
        for (const std::string& shown : run->boxes.shown)
            if (shown == "popup:|" + id) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return popped("#MsgFill") && popped("#MsgOrderFilled"); }));
    EXPECT_TRUE(statusHas("成交: cu2603 买 1 手", 0));
    auto* orders = Find<QTableWidget>(run->tradingPage, "tb_Orders");
    ASSERT_TRUE(WaitFor([&] { return orders->rowCount() == 1 && orders->item(0, 6)->text() == "全部成交"; }));

    // Both orders that went out left from a thread other than the GUI's.
    const std::vector<std::thread::id> threads = run->sendThreads.ThreadsOf(demo::kOrderEntry);
    ASSERT_EQ(threads.size(), 2u);
    for (std::thread::id thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(DemoPages, TheListsHideWhileTheScreenIsLocked)
{
    auto* positions = Find<QTableWidget>(run->tradingPage, "tb_Positions");
    auto* orders = Find<QTableWidget>(run->tradingPage, "tb_Orders");
    auto* lock = run->Module<IModuleLockNotify>("Trading");
    ASSERT_NE(lock, nullptr);
    run->Module<IModuleFrame>("Trading")->Activate(); // asks for the lists
    const auto statusText = [] { return Read([&](IStringSink* s) { run->Module<IModuleFrame>("Trading")->GetStatusText(s); }); };
    ASSERT_TRUE(WaitFor([&] { return statusText().starts_with("持仓 6 个, 委托 "); })) << statusText();
    lock->ScreenLocked(true);
    // The lists sit on tabs that may be in the background: what counts is that they are hidden.
    EXPECT_TRUE(positions->isHidden());
    EXPECT_TRUE(orders->isHidden());
    EXPECT_EQ(statusText(), "") << "the status text tells of the account too";
    lock->ScreenLocked(false);
    EXPECT_FALSE(positions->isHidden());
    EXPECT_FALSE(orders->isHidden());
}

} // namespace
} // namespace tradeshell::test
