/*
 * Tests the action that opens a messaging plug-in from the program folder. Creating the action
 * only looks at the plug-in file and its configuration; the library is loaded on first use, which
 * hands over the trade module, sets the login server, logs in with the stored data and shows the
 * window. Later uses only show it, as long as the plug-in gave its interface. The tests compare
 * the journal kept inside the plug-in with the expected calls, and find error boxes in the
 * fixture's event list.
 */
#include "GuiTestSupport.h"

#include "messages/MessageService.h"
#include "modules/gui/IMAction.h"
#include "modules/gui/MainWindowService.h"
#include "startup/DataProvider.h"

#include <QAction>
#include <QActionGroup>

#include <dlfcn.h>

#include <filesystem>

using namespace tradeshell;
using tradeshell::test::GuiServiceTest;

namespace {

class IMActionTest : public GuiServiceTest {
protected:
    IMActionTest()
    {
        // The two values the plug-in's Login call receives, in this order; the expected journals
        // below repeat them.
        m_data.SetString("Trade.FirmId", "F0001");
        m_data.SetString("Trade.PWD", "s3cret");
    }

    // Puts one of the built plug-ins where the shell looks for it.
    void InstallPlugin(const char* builtLibrary)
    {
        std::filesystem::create_directories(m_dir.PathOf("Plugins/IM"));
        // copy_file throws when the target exists, so a second plug-in can be installed only after
        // the first file is removed.
        std::filesystem::copy_file(builtLibrary, m_dir.PathOf(kIMLibraryFile));
    }
    void WriteConfig(const std::string& text) { m_dir.WriteGbk(kIMConfigFile, text); }

    // Answers null when there is to be no action. Tests keep the result in a local variable, so it
    // is destroyed before the main window service and the data it was given.
    std::unique_ptr<TIMAction> Create() { return CreateIMAction(m_mainWindow, m_dir.Dir(), m_data, nullptr); }

    // The calls the installed plug-in received so far.
    std::string Journal()
    {
        // NOLOAD gives a handle only if the library is already in the process, so asking for the
        // journal never loads the plug-in itself. The answers differ: "(not loaded)" before first
        // use, "(no journal)" without the export, and an empty text when it is loaded but was not
        // called.
        void* library = dlopen(m_dir.PathOf(kIMLibraryFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library) return "(not loaded)";
        auto journal = reinterpret_cast<const char* (*)()>(dlsym(library, "IMFixtureJournal"));
        // Copied into a string before the handle is given back, because the text belongs to the
        // library.
        std::string text = journal ? journal() : "(no journal)";
        dlclose(library); // only the reference NOLOAD added
        return text;
    }

    TMessageService m_messages{&m_mailbox};
    TMainWindowService m_mainWindow{m_messages};
    TDataProvider m_data;
};

// The line the plug-in writes when it is handed the trade module. It is part of each expected
// first use, between getting the interface and setting the login server.
const std::string kTradeModuleSeen =
    "SetTradeModule(commands=0 panels=0 [cmd_pick|下单|60] [||60] queried)\n";

} // namespace

TEST_F(IMActionTest, ThereIsNoActionWithoutThePluginOrWhenItsConfigHidesIt)
{
    // The plug-in file is needed in every case, and even Visible=1 does not replace it. With the
    // file there, only Visible=0 hides the action; a missing file or key counts as visible.
    // Section and key names are found in either case.
    const struct {
        const char* name;
        bool plugin;
        const char* config; // nullptr: no Config.ini
        bool action;
    } cases[] = {
        {"no plug-in", false, nullptr, false},
        {"no plug-in, visible", false, "[System]\r\nVisible=1\r\n", false},
        {"Visible=0", true, "[System]\r\nVisible=0\r\n", false},
        {"no Config.ini", true, nullptr, true},
        {"Visible=1", true, "[system]\r\nvisible=1\r\n", true},
        {"no Visible key", true, "[system]\r\nloginserver=10.0.0.1\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the last round's plug-in, so that the cases without one really have none and the
        // next copy finds no old file.
        std::filesystem::remove_all(m_dir.PathOf("Plugins"));
        if (c.plugin) InstallPlugin(IM_FIXTURE_GOOD);
        if (c.config) WriteConfig(c.config);
        std::unique_ptr<TIMAction> im = Create();
        EXPECT_EQ(im != nullptr, c.action);
        // The action of the round before went with its owner at the end of the loop body, so the
        // list holds at most this round's action.
        EXPECT_EQ(m_mainWindow.GetActionList()->actions().size(), c.action ? 1 : 0);
    }
}

TEST_F(IMActionTest, IsATitleBarSystemAction)
{
    InstallPlugin(IM_FIXTURE_GOOD);
    std::unique_ptr<TIMAction> im = Create();
    ASSERT_NE(im, nullptr);
    QAction* action = im->Action();
    EXPECT_EQ(action->objectName(), "Custom_IM");
    EXPECT_EQ(action->text(), "IM");
    EXPECT_EQ(action->property("category").toString(), QString::fromUtf8("系统"));
    EXPECT_TRUE(action->property("helpKeyword").toString().isEmpty());
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(m_mainWindow.GetActionList()->actions(), QList<QAction*>{action});
    EXPECT_EQ(Journal(), "(not loaded)") << "loaded on first use only";
}

TEST_F(IMActionTest, TheFirstUseLogsInAndShowsTheSecondOnlyShows)
{
    InstallPlugin(IM_FIXTURE_GOOD);
    WriteConfig("[System]\r\nVisible=1\r\nloginserver=im.example.cn:8000\r\n");
    std::unique_ptr<TIMAction> im = Create();
    ASSERT_NE(im, nullptr);

    im->Action()->trigger();
    // The order matters: the server is set before the login, and the window is shown last.
    const std::string firstUse = "GetIMPubInter\n" + kTradeModuleSeen +
                                 "SetLoginServer(\"im.example.cn:8000\")\n"
                                 "Login(\"F0001\",\"s3cret\")\n"
                                 "ShowIM\n";
    EXPECT_EQ(Journal(), firstUse);
    EXPECT_NE(im->IM(), nullptr);

    im->Action()->trigger();
    // The journal keeps growing, so the second use shows up as exactly one more line, with no
    // second login.
    EXPECT_EQ(Journal(), firstUse + "ShowIM\n");
    EXPECT_TRUE(m_events.empty()) << "no box";
}

TEST_F(IMActionTest, AnEmptyLoginServerIsPassedAsAnEmptyText)
{
    InstallPlugin(IM_FIXTURE_GOOD);
    // An empty firm id does not stop the login either; it is passed on as it is.
    m_data.SetString("Trade.FirmId", "");
    std::unique_ptr<TIMAction> im = Create(); // no Config.ini at all
    im->Execute();
    EXPECT_EQ(Journal(), "GetIMPubInter\n" + kTradeModuleSeen +
                             "SetLoginServer(\"\")\n"
                             "Login(\"\",\"s3cret\")\n"
                             "ShowIM\n");
}

TEST_F(IMActionTest, APluginWithoutItsExportFailsEachTimeAndStaysUsable)
{
    InstallPlugin(IM_FIXTURE_NO_ENTRY);
    std::unique_ptr<TIMAction> im = Create();
    im->Execute();
    // The first failure leaves no interface behind, so the second use tries again and reports
    // again instead of doing nothing.
    im->Execute();
    ASSERT_EQ(m_events.size(), 2u);
    for (const std::string& shown : m_events) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The reason after the prefix is not fixed here, only that there is one.
        EXPECT_EQ(shown.rfind("error:打开失败:", 0), 0u) << shown;
        EXPECT_GT(shown.size(), std::string("error:打开失败:").size()) << "with a reason";
    }
    EXPECT_EQ(im->IM(), nullptr);
    // Empty rather than "(not loaded)": the library itself did load and stays loaded, but none of
    // its recorded calls was made.
    EXPECT_EQ(Journal(), "");
}

TEST_F(IMActionTest, AFileThatIsNoLibraryCannotBeLoaded)
{
    m_dir.WriteBytes(kIMLibraryFile, "MZ this is not an ELF file");
    std::unique_ptr<TIMAction> im = Create();
    // Creation checks only that the file is there, so a file that is no library still gets its
    // action and fails at first use.
    ASSERT_NE(im, nullptr);
    im->Execute();
    EXPECT_EQ(m_events, std::vector<std::string>{"error:打开失败:加载IMDll.dll失败!"});
    EXPECT_EQ(im->IM(), nullptr);
}

// The plug-in's exception is kept inside the shell; the interface it gave stays, so the next use
// only shows.
TEST_F(IMActionTest, AnErrorRaisedByThePluginIsShownAndTheInterfaceKept)
{
    InstallPlugin(IM_FIXTURE_LOGIN_THROWS);
    std::unique_ptr<TIMAction> im = Create();
    im->Execute();
    EXPECT_EQ(m_events, std::vector<std::string>{"error:打开失败:服务器无响应"});
    ASSERT_NE(im->IM(), nullptr);
    const std::string firstUse = Journal();
    // The exception cut the first use short before the window was shown.
    EXPECT_EQ(firstUse.find("ShowIM"), std::string::npos);

    m_events.clear();
    im->Execute();
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(Journal(), firstUse + "ShowIM\n");
}
