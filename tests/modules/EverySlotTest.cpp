// A module built apart from the shell calls through every slot of IModuleService; what it saw
// comes back through the data store, what it caused through the boxes and the main window.
#include "ModuleTestSupport.h"

#include "messages/Utilities.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "skins/SkinService.h"

#include <dlfcn.h>

#include <chrono>

namespace tradeshell::test {
namespace {

// Loads one real module into a service that has a skin, a network list and recorders for boxes and
// the main window, then checks what went in both directions. The module calls many slots while it
// is being loaded and leaves the answers in the data store under keys that start with "Slot.";
// calls that show boxes or send messages run later, when a test passes it a command. The
// configuration must therefore be complete before LoadModule. Posted messages wait in the mailbox
// until a test pumps it, so the order of Command, ProcessPending and the expectations matters.
std::string Address(const void* pointer) { return std::to_string(reinterpret_cast<uintptr_t>(pointer)); }

class EverySlotTest : public ModuleServiceTest {
protected:
    // Whatever the module asks about while loading has to be in place before the LoadModule at the
    // end. A fatal failure there makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        dir.WriteGbk("Config.ini", "[System]\r\nAppTitle=演示客户端\r\n");
        // The module gets five values out of these six, "1,甲,Trade,12,六": the "p2=" prefix is cut
        // off, the empty entry is left out and the blanks around 六 are trimmed.
        Start({"1", "p2=甲", "", "Trade", "12", " 六 "});
        // The two addresses serve as pointer values to compare with. They point to plain ints, so
        // code reached from these tests must pass them on without dereferencing them.
        service->SetApplication(reinterpret_cast<QApplication*>(&applicationStandIn));
        service->SetScreen(reinterpret_cast<QScreen*>(&screenStandIn));
        dir.WriteGbk("Skins/Skin.xml", "<Skins><scheme id=\"default\" desc=\"默认\">"
                                       "<color id=\"UI_COLOR_RED\" rgb=\"253,97,85\"/>"
                                       "<style id=\"main.title.menu.button.hot.bold\" value=\"0\"/>"
                                       "<style id=\"MenuBtn_Up\" value=\"上.bmp\"/>"
                                       "</scheme></Skins>");
        skins = std::make_unique<TSkinService>(dir.PathOf("Skins/"), dir.PathOf("Users/"));
        service->SetSkinService(skins.get());
        // Links are made on demand and never connect here: no module offers a packet size.
        dir.WriteGbk("Network.xml", "<Network>"
                                    "<T Kind=\"Trade\" Name=\"交易\"><Host WAY=\"甲\" IP=\"127.0.0.1\" Port=\"7001\"/>"
                                    "<Host WAY=\"乙\" IP=\"127.0.0.2\" Port=\"7002\"/></T>"
                                    "<M Kind=\"Market\" Name=\"行情\"><Host WAY=\"丙\" IP=\"127.0.0.1\" Port=\"7101\"/></M>"
                                    "</Network>");
        network = std::make_unique<TNetworkService>(&pool);
        network->Load(dir.PathOf("Network.xml"), service->ConfigHolder(), service->DataStore());
        service->SetNetworkService(network.get());
        Install(FIXTURE_EVERY_SLOT, "Modules/EverySlot/EverySlot.so");
        ASSERT_TRUE(service->LoadModule(dir.PathOf("Modules/EverySlot/EverySlot.so"), "Dll", false))
            << service->LastError();
    }

    // The module writes its results under this prefix, which keeps them apart from entries such as
    // "Trade.TraderID" in the same store.
    std::string Slot(const std::string& name) const { return Store("Slot." + name); }
    bool Command(const char* command) { return service->ExecuteModuleCommand("EverySlot", command, 0); }

    void TearDown() override
    {
        // The service may already be gone, as in the last test. Otherwise it has to let go of the
        // network first, or it would be left holding a pointer to a destroyed object.
        if (service) service->SetNetworkService(nullptr);
        network.reset(); // its links stop before the mailbox goes
    }

    int applicationStandIn = 0, screenStandIn = 0;
    std::unique_ptr<TSkinService> skins;
    // Declared before the network, which keeps working with its address; members are destroyed in
    // reverse order, so the pool outlives it.
    TPacketPool pool;
    std::unique_ptr<TNetworkService> network;
};

// No command is given here: the answers compared below were stored while SetUp loaded the module.
TEST_F(EverySlotTest, SlotsWithoutWindows)
{
    const std::string program = dir.Dir();
    // Some values need a word. 0x80004002 read as a signed number is -2147467262. The colour
    // 253,97,85 is 0xFD, 0x61, 0x55 with red in the lowest byte, which gives 0x5561FD. AddRef and
    // Release answer -1 because the service is not counted. The bad trader's folder is the single
    // name ".._..", without a separator, so it stays directly below Users.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"QueryModuleService", "0,same"},
        {"QueryMailbox", "0"},
        {"QueryFailure", "0"},
        {"QueryOther", std::to_string(int32_t(0x80004002u)) + ",null"},
        {"AddRef", "-1"},
        {"Release", "-1"},
        {"Register", "1"},
        {"RegisterTemp", "1"},
        {"FindTemp", "found"},
        {"Deregister", "1"},
        {"FindTempAfter", "missing"},
        {"DeregisterAgain", "1"},
        {"Find", "found"},
        {"FindNull", "missing"},
        {"RegisterFormClass", "1"},
        {"FindFormClass", "found"},
        {"FindFormClassMissing", "missing"},
        {"GetLink", "Trade"},
        {"GetLinkSame", "same"},
        {"GetLinkMissing", "null"},
        {"GetServerHost", "127.0.0.1:7001"},
        {"GetServerHostSingle", "丙"},
        {"Execute", "1"},
        {"ExecuteMissing", "0"},
        {"GetString", "文本"},
        {"GetStringOfNumber", "-5"},
        {"GetData", "1,2,模块的文本"},
        {"GetDataMissing", "0,42"},
        {"ProgramDir", program},
        {"ModulesDir", program + "Modules/"},
        {"PluginsDir", program + "Plugins/"},
        {"UserDir", program + "Users/"},
        {"UserDirOfTrader", program + "Users/T001/"},
        {"UserDirOfBadTrader", program + "Users/.._../"},
        {"ResourceDir", program + "Resource/"},
        {"NewsDir", program + "News/"},
        {"DataDir", program + "Data/"},
        {"VersionText", GetVersionText()},
        {"Reserved37", "null"},
        {"Application", Address(&applicationStandIn)},
        {"Screen", Address(&screenStandIn)},
        {"Reserved41", "null"},
        {"SkinService", Address(static_cast<ISkinService*>(skins.get()))},
        {"SkinColor", std::to_string(0x5561FD)}, // RGB(253,97,85)
        {"SkinColorMissing", "2"},
        {"SkinStyleInt", "0"},
        {"SkinStyleText", "上.bmp"},
        {"SkinStyleTextMissing", "WS_Close.bmp"},
        {"MessageService", "0"},
        {"MainWindowService", "0"},
        {"HostService", "null"},
        {"CertAgent", "SHA-1,1"},
        {"TradeTime", "running"},
        {"UserTextFirst", ""},
        {"UserText", "用户文本"},
        {"Config", "演示客户端"},
        {"ConfigReplaced", "副本"},
        {"RunParams", "1,甲,Trade,12,六"},
        {"RunParamsSet", "99,新参数,copied"},
    };
    // The expectations are not fatal, so one run reports each slot that differs, by name.
    for (const auto& [slot, value] : expected) EXPECT_EQ(Slot(slot), value) << slot;

    for (const char* folder : {"Modules", "Plugins", "Users/T001", "Resource", "News", "Data"})
        EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf(folder))) << folder;
    // The trader's folder belongs under Users, not directly in the program folder.
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("T001")));
    EXPECT_TRUE(log.Contains("EverySlot info"));
    EXPECT_TRUE(log.Contains("EverySlot error"));
    EXPECT_TRUE(log.Contains("EverySlot debug"));
    // Command-line mode 1 switched single mode on; the configuration record is the service's own again.
    EXPECT_TRUE(service->Config()->SingleModeFlag);
    EXPECT_EQ(service->GetConfig(), &service->ConfigHolder().Record());
}

// Single market mode wins over the trader: with the flag and the trader "T001" both set, the
// answer is Users/Market/ and not Users/T001/.
TEST_F(EverySlotTest, UserFolderInSingleMarketMode)
{
    // The flag is set after the service has started, so the folder has to be worked out at the
    // time of the call.
    service->Config()->SingleMarketFlag = true;
    service->SetString("Trade.TraderID", "T001");
    TStringSink sink;
    service->GetUserDir(&sink);
    EXPECT_EQ(sink.text, dir.PathOf("Users/Market/"));
}

TEST_F(EverySlotTest, WindowSlotsOnTheGuiThread)
{
    ASSERT_TRUE(Command("window"));
    // The complete list is compared, so a box too many or a changed order fails as well.
    EXPECT_EQ(boxes.shown, (std::vector<TShown>{
                               {"info", "信息"},
                               {"success", "成功"},
                               {"warning", "警告"},
                               {"error", "错误"},
                               {"confirm", "确认<RED>吗</C>?|0"},
                               {"wait", "等待|-1"},
                               {"hide", "all"},
                               {"popup", "标题|通知|stay"},
                               {"popup", "|通知二|go"},
                               {"popup", "|通知三|go"},
                           }));
    // This is what the recording boxes answer when a test leaves confirmAnswer alone. It passes
    // through the service to the module, which stores it.
    EXPECT_EQ(Slot("Confirm"), "6");

    // Sent messages ran at once; the posted ones (0x800 after the staying pop-up, 0x900) wait.
    mailbox.ProcessPending();
    using M = TRecordingMainWindow::TMessage;
    // Gives message, wParam, lParam and text; without a text the entry ends in a comma, as in
    // "1792,100,40,".
    auto summary = [](const M& m) {
        return std::to_string(m.message) + "," + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + "," +
               m.text;
    };
    std::vector<std::string> seen;
    // Three kinds of message carry a text, and for these wParam is left out and the text compared
    // instead. So 0xB00 with lParam 2012 becomes "2816,2012,按钮", while 0xB00 with 300 and 2 goes
    // through summary and becomes "2816,300,2,".
    for (const M& m : mainWindow.messages)
        seen.push_back(m.message == kMainStatusText || m.message == kMainExecuteAction ||
                               (m.message == kMainFrame && m.lParam == 2012)
                           ? std::to_string(m.message) + "," + std::to_string(m.lParam) + "," + m.text
                           : summary(m));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "1536,1,状态",            // 0x600
                        "1792,100,40,",           // 0x700
                        "2560,0,1,",              // 0xA00 enter
                        "2560,0,0,",              // 0xA00 leave
                        "2816,300,2,",            // 0xB00 for message 0
                        "3072,1,2,",              // any other number as given
                        "2816,2012,按钮",         // 0xB00 with a caption
                        "2048,0,0,",              // 0x800 after the staying pop-up
                        "2304,0,LockScreen",      // 0x900
                    }));
    // Results of sent messages come back (the recording window answers message + 1).
    EXPECT_EQ(Slot("SetProgress"), std::to_string(0x701));
    // Entering and leaving send the same message and differ in lParam, 1 or 0, so both get the
    // answer 0xA00 + 1.
    EXPECT_EQ(Slot("EnterFullScreen"), std::to_string(0xA01));
    EXPECT_EQ(Slot("LeaveFullScreen"), std::to_string(0xA01));
    EXPECT_EQ(Slot("SendMainMessage"), std::to_string(0xB01));
    EXPECT_EQ(Slot("SendMainMessageOther"), std::to_string(0xC01));

    // The pop-up's detail action reaches the module.
    ASSERT_TRUE(boxes.lastDetail);
    // The action runs after the slot call that handed it over has returned, so it has to be kept
    // beyond that call.
    boxes.lastDetail();
    EXPECT_EQ(Slot("DetailClicked"), "1");
}

// Each request posts its own message, but the name is looked up when the message is handled. Both
// requests are made before the mailbox runs, so both messages show the second name. The longer
// text makes sure the first message does not depend on the storage of the old one.
TEST_F(EverySlotTest, ActionNameIsKeptAndALaterRequestReplacesIt)
{
    service->ExecuteAction("LockScreen");
    service->ExecuteAction("A much longer action name that needs a new buffer");
    mailbox.ProcessPending();
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(mainWindow.messages.size(), 2u);
    EXPECT_EQ(mainWindow.messages[0].text, "A much longer action name that needs a new buffer");
    EXPECT_EQ(mainWindow.messages[1].text, "A much longer action name that needs a new buffer");
}

TEST_F(EverySlotTest, WithoutAMainWindowNothingIsSent)
{
    // A zero handle means there is no main window.
    service->SetMainWindow(0);
    ASSERT_TRUE(Command("window"));
    mailbox.ProcessPending();
    EXPECT_TRUE(mainWindow.messages.empty());
    // Zero instead of the 0x701 that the recording window would have answered.
    EXPECT_EQ(Slot("SetProgress"), "0");
    // The same ten entries as in the test on the GUI thread: the boxes do not depend on the main
    // window.
    EXPECT_EQ(boxes.shown.size(), 10u);
}

// This test's thread plays the GUI thread. The module's own thread makes the calls, and they take
// effect while the mailbox is pumped here.
TEST_F(EverySlotTest, WindowSlotsFromAnotherThreadAreQueuedAndConfirmWaits)
{
    boxes.confirmAnswer = 1;
    ASSERT_TRUE(Command("thread"));
    // Pumping has to come before the join: the module's thread waits in its confirm until this
    // thread has answered, so joining first would block both. The error box is the last one the
    // thread asks for and marks the end.
    ASSERT_TRUE(mailbox.RunUntil([&] { return !boxes.Errors().empty(); }, std::chrono::seconds(30)));
    // The thread may still be running after its last box was shown, so it is joined before its
    // results are read.
    ASSERT_TRUE(Command("join"));

    // Run in the order the thread made them, on the GUI thread, with the texts as they were.
    EXPECT_EQ(boxes.shown, (std::vector<TShown>{
                               {"info", "线程信息"},
                               {"confirm", "线程确认?|0"},
                               {"error", "线程结束"},
                           }));
    EXPECT_EQ(Slot("ThreadStatus"), "0"); // SetProgress returned at once
    EXPECT_EQ(Slot("ThreadConfirm"), "1");
    // The sends keep their order; the posted 0x900 comes whenever the queue reaches it.
    mailbox.ProcessPending();
    std::vector<std::string> sent, posted;
    // Splitting by message keeps the test independent of where the posted action lands among the
    // sends.
    for (const auto& m : mainWindow.messages)
        (m.message == kMainExecuteAction ? posted : sent).push_back(std::to_string(m.message) + "," + m.text);
    EXPECT_EQ(sent, (std::vector<std::string>{"1792,", "1536,线程状态", "2816,线程按钮"}));
    EXPECT_EQ(posted, std::vector<std::string>{"2304,ReLogin"});
}

// The system module has to be loaded before the command, because its check is the one that runs.
// The single entry in "Checks" shows that it ran once.
TEST_F(EverySlotTest, ReCheckThroughTheModule)
{
    Install(FIXTURE_SYS_PASS, "SysModule.so");
    service->LoadSystemModule(dir.PathOf("SysModule.so"), "Dll");
    EXPECT_TRUE(Command("recheck"));
    EXPECT_EQ(Store("Login.Flag"), "1");
    EXPECT_EQ(Store("Checks"), "SysModule;");
}

// The module posts 0x1234 and sends 0x1235. The send is handled at once and returns the receiver's
// 7; the post arrives with the pumping, so the stored text grows from "4661,3,4;" to
// "4661,3,4;4660,1,2;".
TEST_F(EverySlotTest, AModuleReceiverGetsAHandleAndItsMessages)
{
    ASSERT_TRUE(Command("mailbox"));
    EXPECT_EQ(Slot("ReceiverHandle"), "set");
    EXPECT_EQ(Slot("SendToReceiver"), "7");
    EXPECT_EQ(Slot("Received"), std::to_string(0x1235) + ",3,4;");
    mailbox.ProcessPending();
    EXPECT_EQ(Slot("Received"), std::to_string(0x1235) + ",3,4;" + std::to_string(0x1234) + ",1,2;");

    ASSERT_TRUE(Command("unregister"));
    service->UnregisterReceiver(mainWindowHandle); // not one of the module service's: ignored
    // The main window still answers message + 1, which shows that its registration was left in
    // place.
    EXPECT_EQ(service->SendMessage(mainWindowHandle, kMainProgress, 0, 0), intptr_t(kMainProgress) + 1);
}

TEST_F(EverySlotTest, TheStoreIsEmptiedWhileTheModuleThatFilledItIsStillLoaded)
{
    // The store holds a counted string the module made; releasing it runs the module's code.
    const std::string path = dir.PathOf("Modules/EverySlot/EverySlot.so");
    // If the libraries were closed before the store was emptied, this line would call into
    // unmapped code and crash before any expectation is reached.
    service.reset();
    // RTLD_NOLOAD yields a handle just when the library is still mapped and never loads it. Such a
    // handle adds a reference, hence the dlclose below.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr);
    if (handle) dlclose(handle);
}

} // namespace
} // namespace tradeshell::test
